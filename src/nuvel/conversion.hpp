// The state of one page's conversion: the element ids handed out so far, how
// deep the conversion has nested, what its includes read and may not read.
// Each top-level `Nuvel::Process` makes one, and included documents share
// their page's, so ids are unique within a page, the bounds on includes hold
// for the page as a whole, and pages convert in parallel without a lock.
//
//   Conversion conversion;
//   conversion.Id("Hello World");   // "Hello-World"
//   conversion.Id("Hello World");   // "Hello-World-2"
//
// One conversion belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "util/value.hpp"

namespace zel::nuvel {

// Whether the file at path may not be read by an include.
using FileRefusal = std::function<bool(std::string_view path)>;

class Nuvel;
class TriggerPlaces;

class Conversion {
 public:
  // A unique element id made from text: every run of characters other than
  // ASCII letters and digits becomes "-", one leading (else one trailing)
  // "-" goes, and a taken id gets the first free suffix "-2", "-3", ...
  std::string Id(std::string_view _string);
  // Forgets every id handed out.
  void ResetIds();
  const util::Strings& ids_cache() const { return ids_cache_; }

  // Nesting of inline `Analyse` calls; see Nuvel::kMaxInlineNesting.
  int inline_depth = 0;
  // The files whose content is being included, outermost first, headed by
  // the page itself ("" when it is no file): an include that comes back to
  // one of them, or goes too deep, would never end.
  util::Strings includes;
  // Every file an include read or looked for, as the include named it: the
  // converted page stays right only while none of them changes.
  util::Strings files;
  // The includes of the page that read a file, and the bytes they read;
  // NVL_CHOICES bounds both.
  std::size_t includes_read = 0;
  std::size_t included_bytes = 0;
  // The files, named as an include names them, that includes may not read
  // (the server's own settings and secrets): such an include is given
  // nothing, as for a missing file. Empty: every file may be read.
  FileRefusal refuses;

  // Where this conversion's analyses run instead of the engine's search,
  // when set: the tests compare the engine with a literal reading of its
  // rules, which must see the nested analyses too.
  using Analyser = void (*)(const Nuvel& nuvel, Conversion& conversion, std::string_view data,
                            int language, int mode, std::string_view path, std::string& output);
  Analyser analyser = nullptr;

  // The trigger places of the text whose analysis is running, when it has
  // them: the texts within it are views of it, and read them instead of
  // seeking their triggers again.
  TriggerPlaces* trigger_places = nullptr;

 private:
  util::Strings ids_cache_;
  // The same ids, for a lookup that does not grow with the page, and the
  // next suffix to try for each base: ids are never taken back, so every
  // suffix below it stays taken.
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, int> next_suffix_;
};

}  // namespace zel::nuvel
