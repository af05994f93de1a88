// Block quotes: a ">" line with an optional "[!type label]" header, and the
// non-empty lines after it.
#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text_pieces.hpp"

namespace zel::nuvel {

void Nuvel::ModuleQuote(Conversion& conversion, const PatternMatch& matches, int language,
                        std::string_view path, std::string& output) const {
  // Output other than HTML gets nothing appended.
  if ((language & NVL.HTML) == 0) return;
  std::string type(matches.Groups[2]);
  // quote_special renames known header types; others are kept as written.
  if (const auto special = NVL.quote_special.find(type); special != NVL.quote_special.end()) {
    type = special->second;
  }
  const std::string_view label = matches.Groups[4];

  std::string& html = output;
  html += "<blockquote class=\"nvl-quote\"";
  if (!type.empty()) {
    html += " data-quote-type=\"" + type + "\"><div class=\"quote-type\">";
    // A type starting with "@" shows an avatar and the lowercased name after the "@", and the
    // label is not shown.
    if (type.starts_with('@')) {
      const std::string user = LowerCase(std::string_view(type).substr(1));
      html += "<span data-avatar=\"" + user + "\"></span><span class=\"user\">" + user + "</span>";
    } else {
      html += "<span data-icon=\"" + type + "\"></span>";
      if (!label.empty()) {
        html += "<span class=\"quote-type-name\">" + std::string(label) + "</span>";
      }
    }
    html += "</div>";
  } else {
    html += ">";
  }
  html += "<div class=\"text\">";
  // Group 5 holds the quote's lines, converted as a subitem straight into the same output.
  AnalyseInto(conversion, matches.Groups[5], language, NVL.SUBITEM, path, html);
  html += "</div></blockquote>";
}

}  // namespace zel::nuvel
