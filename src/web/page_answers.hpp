// The answer of a page: a Nuvel document converted, placed into the
// application's template with the page variables (the URL's, "contents",
// "version", "request_domain", the application's attributes, the document's
// options), and sent from one kept copy for as long as it comes out the same.
// A page asked for again from the same converted document and template is
// not made again: only the template's places other than the document are
// filled once more, and compared with what they gave before.
//
//   PageAnswers pages(files);
//   pages.Answer(routes, "/site/Public/a.md", template_path, variables, "alpha",
//                attributes, response);
//
// Safe on many request threads at once.
#pragma once

#include <memory>
#include <string>

#include "util/value.hpp"
#include "web/file_contents.hpp"
#include "web/kept_entries.hpp"
#include "web/page_conversion.hpp"

namespace zel::web {

class RoutesManager;

class PageAnswers {
 public:
  // files: where the template is read from, kept like any served file; its
  // clock settles the converted pages too.
  explicit PageAnswers(std::shared_ptr<FileContents> files);

  // Writes the page of the document at full, made with the routes table's
  // converter, translations and domains, into response in place of what an
  // earlier route answered. domain: the request's.
  void Answer(const RoutesManager& routes, const std::string& full,
              const std::string& template_path, const util::Dictionary& variables,
              const std::string& domain, const util::Dictionary& settings,
              util::Dictionary& response);

 private:
  PageConverter converter_;
  std::shared_ptr<FileContents> files_;
  // The last page made from each document, and what it was made from.
  struct MadePage;
  // A page that comes out the same again is sent from there, so the answers
  // waiting for slow clients hold one copy of it instead of one each.
  KeptEntries<MadePage> made_pages_;
};

}  // namespace zel::web
