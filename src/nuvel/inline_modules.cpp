/*
 * Converts the inline marks to HTML. Check marks, escapes, colour samples and excluded text are
 * written straight from their groups. Bold, italic, underline, strike, inline code and links wrap
 * an inner text that AnalyseInto converts again as a sub-item. BoldOrItalicModelMethod finds bold
 * and italic matches and cuts the character their patterns consume before the mark, so their
 * modules see only group 0 and the inner text. The Nuvel operations append to a shared output
 * string instead of returning one.
 */
#include "nuvel/inline_modules.hpp"

#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text_pieces.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

// The label of the check-mark family: group 1 disables, group 2 checks.
std::string check_html_module(std::string_view label_class, std::string_view input,
                              std::string_view icon, const PatternMatch& matches, int language) {
  if (!WantsHTML(language)) return "";
  std::string html = "<label class=\"nvl-icon ";
  html += label_class;
  html += "\"><input type=\"";
  html += input;
  // readonly does not stop a checkbox from toggling, so the click handler cancels the click and
  // the mark shows its state without changing.
  html += "\" readonly onclick=\"return false;\"";
  // Each group adds its attribute on its own when it took part with any text.
  if (!matches.GetByGroup({1}, "").empty()) html += " disabled";
  if (!matches.GetByGroup({2}, "").empty()) html += " checked";
  html += " /><span data-icon=\"";
  html += icon;
  html += "\"></span></label>";
  return html;
}

}  // namespace

PatternMatch BoldOrItalicModelMethod(std::string_view data, const CompiledPatterns& patterns,
                                     std::size_t from, const SearchScope& scope, Matcher matcher,
                                     GroupReader reader) {
  // Only the first pattern is ever searched; with none, the empty record stands for no match.
  if (patterns.empty()) return PatternMatch();
  PatternMatch matches = Patterns.Find(data, *patterns.front(), from, matcher, scope);
  if (!matches.Ok) return matches;
  std::size_t preceding = 0;
  if (matches.unread.pattern != nullptr && matches.unread.start > 0) {
    // Past the start of the text "^" cannot match: group 1 is the one
    // character before the mark, read without reading the groups.
    preceding = util::UTF8LengthOfLead(matches.Groups[0].front());
    matches.unread.keep = 2;
  } else {
    // At the start of the text group 1 may be the empty "^" alternative, so the groups are read to
    // learn its length; afterwards the inner text, group 2, becomes group 1.
    Patterns.ReadGroups(matches, reader);
    preceding = matches.Groups[1].size();
    matches.Groups = {matches.Groups[0], matches.Groups[2]};
  }
  // For "a**b**" found at 0, group 0 becomes "**b**" and Span[0] becomes 1, leaving the "a" to the
  // surrounding text.
  matches.Groups[0].remove_prefix(preceding);
  matches.Span[0] += preceding;
  return matches;
}

std::string ModuleSpecialCharacters(const PatternMatch& matches, int language, std::string_view) {
  if (!WantsHTML(language)) return "";
  // Group 1 is written as plain text, so the escaped mark does not convert.
  return std::string(matches.Groups[1]);
}

std::string ModuleCheckbox(const PatternMatch& matches, int language, std::string_view) {
  return check_html_module("checkbox", "checkbox", "checkbox", matches, language);
}

std::string ModuleRadio(const PatternMatch& matches, int language, std::string_view) {
  return check_html_module("radio-button", "radio", "radio_button", matches, language);
}

std::string ModuleTick(const PatternMatch& matches, int language, std::string_view) {
  return check_html_module("tick", "checkbox", "tick", matches, language);
}

std::string ModuleColorSample(const PatternMatch& matches, int language, std::string_view) {
  if (!WantsHTML(language)) return "";
  // The colour from whichever of groups 2 and 3 took part goes unchanged into the style, the
  // title, the sample and the visible text.
  const std::string color(matches.GetByGroup({2, 3}, ""));
  return "<span class=\"nvl-color-sample\" style=\"background-color:" + color + "\" title=\"" +
         color + "\"><span data-sample=\"" + color + "\"></span><span class=\"color\">" + color +
         "</span></span>";
}

std::string ModuleExclude(const PatternMatch& matches, int language, std::string_view) {
  if (!WantsHTML(language)) return "";
  return "<span class=\"nvl-excluded\">" + std::string(matches.Groups[1]) + "</span>";
}

void Nuvel::Wrap(std::string_view opening, std::string_view closing, Conversion& conversion,
                 const PatternMatch& matches, int language, std::string_view path,
                 std::string& output) const {
  if (!WantsHTML(language)) return;
  output += opening;
  // Marks nested in the inner text convert inside the wrapping element.
  AnalyseInto(conversion, matches.Groups[1], language, NVL.SUBITEM, path, output);
  output += closing;
}

void Nuvel::ModuleBold(Conversion& conversion, const PatternMatch& matches, int language,
                       std::string_view path, std::string& output) const {
  Wrap("<b>", "</b>", conversion, matches, language, path, output);
}

void Nuvel::ModuleItalic(Conversion& conversion, const PatternMatch& matches, int language,
                         std::string_view path, std::string& output) const {
  Wrap("<i>", "</i>", conversion, matches, language, path, output);
}

void Nuvel::ModuleUnderline(Conversion& conversion, const PatternMatch& matches, int language,
                            std::string_view path, std::string& output) const {
  Wrap("<u>", "</u>", conversion, matches, language, path, output);
}

void Nuvel::ModuleStrike(Conversion& conversion, const PatternMatch& matches, int language,
                         std::string_view path, std::string& output) const {
  Wrap("<del>", "</del>", conversion, matches, language, path, output);
}

void Nuvel::ModuleCodeItem(Conversion& conversion, const PatternMatch& matches, int language,
                           std::string_view path, std::string& output) const {
  Wrap("<code>", "</code>", conversion, matches, language, path, output);
}

void Nuvel::ModuleLink(Conversion& conversion, const PatternMatch& matches, int language,
                       std::string_view path, std::string& output) const {
  if (!WantsHTML(language)) return;
  // Views of the matched text: only a telephone or e-mail target makes a
  // string of its own.
  const std::string_view target = TrimView(matches.GetByGroup({4, 11, 14}, ""));
  // The fallbacks stand for a part not written at all: a part written as
  // white space alone trims to "" and stays so.
  const std::string_view text_group = matches.GetByGroup({2, 13}, "");
  // The text falls back to the target, and further on the title falls back to the text.
  const std::string_view text = text_group.empty() ? target : TrimView(text_group);
  const PatternMatch protocol = Patterns.Find(target, Patterns.RE_PROTOCOL, 0, FindProtocol);
  // Must outlive the output step, since href may view it.
  std::string made_href;
  if (Patterns.Holds(target, Patterns.RE_PHONE_NUMBER, FindPhoneNumber)) {
    made_href = "tel:";
    // The phone test runs before the e-mail one; spaces are dropped, so "+33 1 23" gives
    // "tel:+33123".
    for (const char c : target) {
      if (c != ' ') made_href += c;
    }
  } else if (Patterns.Holds(target, Patterns.RE_EMAIL_ADDRESS, FindEmailAddress)) {
    Append(made_href, "mailto:", target);
  }
  const std::string_view href = made_href.empty() ? target : std::string_view(made_href);
  // Only an href holding "://" opens a new window; "tel:", "mailto:" and relative targets stay in
  // the same one.
  const std::string_view window = href.find("://") != std::string_view::npos ? "blank" : "self";
  const std::string_view title_group = matches.GetByGroup({6, 8, 10}, "");
  const std::string_view title = title_group.empty() ? text : TrimView(title_group);
  // Taken from the target before "tel:" or "mailto:": those give "http".
  // Group 1 is the match without its closing ":".
  const std::string scheme =
      protocol.Ok ? LowerCase(protocol.Groups[0].substr(0, protocol.Groups[0].size() - 1)) : "http";
  Append(output, "<a href=\"", href, "\" target=\"_", window, "\" title=\"", title,
         "\" data-protocol=\"", scheme, "\">");
  AnalyseInto(conversion, text, language, NVL.SUBITEM | NVL.LINKED, path, output);
  output += "</a>";
}

}  // namespace zel::nuvel
