/*
 * Renders a code documentation mark as an HTML fieldset. The signature is matched by RE_CODE_DOC.
 * Its parameter list has angle-bracketed and quoted texts hidden behind placeholder marks, is
 * split at the commas that remain, and each piece is matched by RE_CODE_DOC_ARGUMENTS. AddArgument
 * adds one description span and one table row per piece into a shared Arguments value, which
 * ModuleCodeDoc joins with the signature's own spans. RestoreMarks must be given the same
 * fragments list that ProtectFragments filled, or the marks stay in the output.
 */
#include "nuvel/code_doc.hpp"

#include "nuvel/choices.hpp"
#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text.hpp"

namespace zel::nuvel {

namespace {

// Used twice, as the table's head and as its foot.
constexpr std::string_view kHeaderRow =
    "<tr><th data-i18n=\"name\" title=\"Name\">Name</th><th data-i18n=\"required\" "
    "title=\"Required\">Required</th><th data-i18n=\"nullable\" title=\"Nullable\">Nullable</th>"
    "<th data-i18n=\"typed\" title=\"Typed\">Typed</th><th data-i18n=\"default_value\" "
    "title=\"Default value\">Default value</th></tr>";

// A span of the description line: class, translation key, title, content.
std::string Described(std::string_view css_class, std::string_view i18n, std::string_view title,
                      std::string_view content) {
  return "<span class=\"" + std::string(css_class) + "\" data-i18n=\"" + std::string(i18n) +
         "\" data-i18n-without=\"true\" title=\"" + std::string(title) + "\">" +
         std::string(content) + "</span>";
}

// A cell of an argument's table row.
std::string Cell(std::string_view i18n, std::string_view title, std::string_view content) {
  return "<td data-i18n=\"" + std::string(i18n) + "\" data-i18n-without=\"true\" title=\"" +
         std::string(title) + "\">" + std::string(content) + "</td>";
}

// What AddArgument gathers across the pieces of one list; count becomes the fieldset's
// data-arguments-l attribute.
struct Arguments {
  std::string spans;
  std::string rows;
  int count = 0;
};

// One piece of a parameter list, whose protected fragments stand behind
// placeholder marks.
void AddArgument(std::string_view piece, const util::Strings& fragments, Arguments& arguments) {
  const std::string trimmed = Trim(piece);
  const PatternMatch argument = Patterns.Match(trimmed, Patterns.RE_CODE_DOC_ARGUMENTS);
  // A piece the pattern rejects adds no span or row and is not counted.
  if (!argument.Ok) return;
  const std::string_view marks = argument.Groups[1];
  const bool required = marks.find('!') != std::string_view::npos;
  const bool nullable = marks.find('?') != std::string_view::npos;
  const std::string reference = IsReference(marks);
  // Restored before formatting, so a hidden "<K,V>" still gets its ", " spacing and escaping; the
  // name is used as matched, neither restored nor escaped.
  const std::string type = doc_type_format(RestoreMarks(argument.Groups[2], fragments));
  const std::string name = Trim(argument.Groups[3]);
  const std::string fallback =
      FilterHTMLSpecialCharacters(RestoreMarks(Trim(argument.Groups[5]), fragments));

  arguments.spans += "<span class=\"argument\">";
  if (required) {
    arguments.spans +=
        "<span class=\"required\" data-i18n=\"required\" title=\"Required\">Required</span>";
  }
  if (nullable) {
    arguments.spans +=
        "<span class=\"nullish\" data-i18n=\"nullish\" title=\"Nullish\">Nullish</span>";
  }
  if (!reference.empty()) {
    arguments.spans += Described("reference", "reference", "Reference", reference);
  }
  arguments.spans += Described("typed", "typed", "Typed", type);
  arguments.spans += Described("name", "name", "Name", name);
  if (!fallback.empty()) {
    arguments.spans +=
        "<span class=\"default_value\" data-i18n=\"default_value\" "
        "title=\"Default value\">" +
        fallback + "</span>";
  }
  arguments.spans += "</span>";

  // The cells follow the header's five columns; an argument without a default leaves the last cell
  // empty.
  arguments.rows += "<tr>" + Cell("name", "Name", name) +
                    Cell("required", "Required", required ? "True" : "False") +
                    Cell("nullish", "Nullish", nullable ? "True" : "False") +
                    Cell("typed", "Typed", type) +
                    Cell("default_value", "Default value", fallback) + "</tr>";
  ++arguments.count;
}

}  // namespace

// For example, "Map< K ,V >" loses its spaces to "Map<K,V>", gains "Map<K, V>", and is escaped to
// "Map&lt;K, V&gt;".
std::string doc_type_format(std::string_view typed) {
  std::string formatted;
  formatted.reserve(typed.size());
  for (const char c : typed) {
    if (c == ' ') continue;
    formatted += c;
    if (c == ',') formatted += ' ';
  }
  return FilterHTMLSpecialCharacters(formatted);
}

std::string IsReference(std::string_view scope) {
  if (scope.find('&') != std::string_view::npos) return "reference";
  if (scope.find('*') != std::string_view::npos) return "pointer";
  return "";
}

std::string ProtectFragments(std::string_view parameters, util::Strings& fragments) {
  // The repeated search always replaces the leftmost match. A "<" matches
  // when the next bracket after it is a ">" with text between; a quote when
  // the same quote follows anywhere. A replaced text leaves a mark without
  // brackets or quotes, so an earlier "<" whose next bracket it held may
  // match again: those "<" wait on a stack.
  const std::size_t size = parameters.size();
  // Tables of the next bracket and the next quote of each kind at or after each place, so every
  // lookup below is one read and the pass stays linear.
  std::vector<std::size_t> next_bracket(size + 1, size);
  std::vector<std::size_t> next_double(size + 1, size);
  std::vector<std::size_t> next_single(size + 1, size);
  for (std::size_t i = size; i-- > 0;) {
    const char c = parameters[i];
    next_bracket[i] = c == '<' || c == '>' ? i : next_bracket[i + 1];
    next_double[i] = c == '"' ? i : next_double[i + 1];
    next_single[i] = c == '\'' ? i : next_single[i + 1];
  }
  std::string output;
  std::vector<std::size_t> open;  // places in output of "<" that may still match
  auto protect = [&](std::size_t from, std::string_view rest) {
    fragments.push_back(output.substr(from) + std::string(rest));
    output.resize(from);
    // The mark's number is the fragment's index in fragments.
    output += NVL.item_mark.from + std::to_string(fragments.size() - 1) + NVL.item_mark.to;
  };
  for (std::size_t i = 0; i < size; ++i) {
    const char c = parameters[i];
    if (c == '<') {
      open.push_back(output.size());
      output += c;
    } else if (c == '>') {
      // A ">" closes the innermost open "<" only when at least one character of output lies
      // between them.
      if (!open.empty() && output.size() > open.back() + 1) {
        protect(open.back(), ">");
        open.pop_back();
      } else {
        // "<>" can never match, nor can any "<" before it.
        open.clear();
        output += c;
      }
    } else if (c == '"' || c == '\'') {
      // Inside an open "<" whose next bracket is ">", the quote and everything up to that ">" join
      // the bracket's fragment, so in "<'a,b'>" both commas stay hidden.
      const std::size_t bracket = next_bracket[i + 1];
      if (!open.empty() && bracket < size && parameters[bracket] == '>') {
        protect(open.back(), parameters.substr(i, bracket + 1 - i));
        open.pop_back();
        i = bracket;
        continue;
      }
      // Otherwise a quote is hidden up to the next same quote; one with no partner stays as plain
      // text.
      const std::size_t closing = (c == '"' ? next_double : next_single)[i + 1];
      if (closing < size) {
        const std::size_t from = output.size();
        output.append(parameters.substr(i, closing + 1 - i));
        protect(from, "");
        i = closing;
      } else {
        output += c;
      }
    } else {
      output += c;
    }
  }
  // Worked trace: for the input Map<K,V> m, s = "a,b", fragment 0 is "<K,V>" and fragment 1 is
  // "\"a,b\"". Only the comma after m is left in the output to split on.
  return output;
}

// Without the HTML bit of language, it writes "".
std::string Nuvel::ModuleCodeDoc(Conversion&, const PatternMatch& matches, int language,
                                 std::string_view) const {
  if ((language & NVL.HTML) == 0) return "";
  const std::string text = Trim(matches.Groups[1]);
  const PatternMatch signature = Patterns.Match(text, Patterns.RE_CODE_DOC);
  if (!signature.Ok) {
    // The choice decides whether an unreadable signature stays as written or disappears.
    return NVL_CHOICES.unreadable_code_doc_as_written ? std::string(matches.Groups[0]) : "";
  }
  // Missing groups fall back to "void" and "public". "public" holds none of the mark characters,
  // so the result is global, not a reference, and not constant.
  const std::string return_type = doc_type_format(signature.GetByGroup({2}, "void"));
  const std::string_view marks = signature.GetByGroup({3}, "public");
  const std::string_view separator = signature.GetByGroup({6}, "");
  const std::string_view owner = signature.Groups[5];
  const std::string member = Trim(signature.Groups[7]);
  std::string parameters(signature.Groups[9]);
  const std::string_view fallback = signature.Groups[11];

  const std::string reference = IsReference(marks);
  // '?' is tested before '!', so marks holding both give protected.
  const bool constant = marks.find('=') != std::string_view::npos;
  std::string_view access = "global";
  if (marks.find('?') != std::string_view::npos) {
    access = "protected";
  } else if (marks.find('!') != std::string_view::npos) {
    access = "private";
  }
  // Only "." gives object; any other separator, or none, gives static.
  const std::string_view environment = separator == "." ? "object" : "static";
  // For example, owner "List" and member "add" make "List.add", whichever separator was matched.
  const std::string full_name = owner.empty() ? member : std::string(owner) + "." + member;

  // Angle-bracketed and quoted texts may hold commas of their own: they
  // stand behind marks while the list is split.
  util::Strings fragments;
  parameters = ProtectFragments(parameters, fragments);
  Arguments arguments;
  // Every piece is passed, including the one after a final comma. An empty list yields one empty
  // piece.
  for (std::string_view rest = parameters;;) {
    const std::size_t comma = rest.find(',');
    AddArgument(rest.substr(0, comma), fragments, arguments);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }

  std::string html = "<fieldset class=\"nvl-code-doc\" data-arguments-l=\"" +
                     std::to_string(arguments.count) + "\"><legend>" + full_name +
                     "</legend><div class=\"description\">";
  if (!reference.empty()) html += Described("reference", "reference", "Reference", reference);
  html += Described("return-type", "return", "Return", return_type);
  if (constant) html += Described("constant", "constant", "Constant", "constant");
  html += Described("environment", "environment", "Environment", environment);
  html += Described("access", "access", "Access", access);
  html += Described("full-method", "method", "Method", full_name);
  // An empty list shows no arguments span.
  if (!parameters.empty())
    html += Described("arguments", "arguments", "Arguments", arguments.spans);
  // The signature's own default shows only when the group matched text.
  if (!fallback.empty())
    html += Described("default-value", "default_value", "Default value", fallback);
  html += "</div><div class=\"nvl-table definition\"><table><thead>";
  html += kHeaderRow;
  html += "</thead><tbody>" + arguments.rows + "</tbody><tfoot>";
  html += kHeaderRow;
  html += "</tfoot></table></div></fieldset>";
  return html;
}

}  // namespace zel::nuvel
