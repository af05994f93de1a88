/*
 * Turns fenced code blocks into HTML for the page script. GetCodeBlockData takes the fence's type
 * and body from whichever groups matched, and CodeBlockLines counts the body's lines.
 * ModuleCodeBlock then writes a data list, one empty numbered item per line, and the filtered
 * body. ModuleCodeSampleBlock finds each code block inside a sample and writes a language tab and
 * a block for each, in order. The module methods and code_block_data give nothing for a language
 * without NVL.HTML.
 */
#include "nuvel/code_blocks.hpp"

#include "nuvel/choices.hpp"
#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text.hpp"
#include "nuvel/text_pieces.hpp"
#include "util/ascii.hpp"

namespace zel::nuvel {

CodeBlockData GetCodeBlockData(const PatternMatch& matches) {
  // Only one fence's groups take part in a match; the others are "".
  const std::string_view info = matches.GetByGroup({1, 3, 6, 8, 11, 13}, "");
  const std::string_view body = matches.GetByGroup({2, 4, 7, 9, 12, 14}, "");
  // A fence with an info string gives that string lowercased as its type. One with only a body
  // gets "unamed". With neither, the type stays empty and ModuleCodeBlock writes UNKNOWN_BLOCK.
  if (!info.empty()) return {LowerCase(info), body};
  if (!body.empty()) return {"unamed", body};
  return {};
}

namespace {

// code_block_data's item written at the end of output.
void AppendCodeBlockData(std::string& output, std::string_view key, std::string_view value) {
  Append(output, "<li data-i18n=\"", key, "\" data-i18n-without=\"true\" title=\"", key,
         "\"><span data-icon=\"", key, "\"></span><span data-i18n=\"", key, "\">", key,
         "</span><span class=\"value\">", value, "</span></li>");
}

}  // namespace

std::string code_block_data(std::string_view key, std::string_view value, int language) {
  if ((language & NVL.HTML) == 0) return "";
  std::string item;
  // Five copies of key plus value, with 160 bytes for the fixed markup (about 135 are written), so
  // the single reserve covers the whole item.
  item.reserve(160 + 5 * key.size() + value.size());
  AppendCodeBlockData(item, key, value);
  return item;
}

// Counts line breaks, with a "\r\n" pair counted once, and gives one fewer: "\nint x;\n" has 2
// breaks and gives 1.
int CodeBlockLines(std::string_view body) {
  int breaks = 0;
  for (std::size_t at = 0; at < body.size(); ++at) {
    if (util::IsLineBreak(body[at])) {
      ++breaks;
      if (body[at] == '\r' && at + 1 < body.size() && body[at + 1] == '\n') ++at;
    }
  }
  if (breaks == 0) return NVL_CHOICES.lines_without_line_break;
  return breaks - 1;
}

void Nuvel::ModuleCodeBlock(Conversion&, const PatternMatch& matches, int language,
                            std::string_view, std::string& output) const {
  if ((language & NVL.HTML) == 0) return;
  const CodeBlockData data = GetCodeBlockData(matches);
  if (data.type.empty()) {
    output += "UNKNOWN_BLOCK";
    return;
  }
  const int lines = CodeBlockLines(data.body);
  // Written straight into the output, without a string for each part.
  std::string& html = output;
  Append(html, "<div class=\"nvl-code-block\" data-type=\"", data.type,
         "\" data-processed=\"false\"><ul class=\"data\"><li><span data-icon=\"", data.type,
         "\"></span></li>");
  AppendCodeBlockData(html, "type", data.type);
  AppendCodeBlockData(html, "characters", std::to_string(data.body.size()));
  AppendCodeBlockData(html, "lines", std::to_string(lines));
  html += "</ul><div class=\"code\"><ol class=\"lines\">";
  // One empty item per line; the ordered list numbers them itself.
  for (int line = 0; line < lines; ++line) html += "<li></li>";
  html += "</ol><pre class=\"content\">";
  AppendFilteredHTML(html, data.body);
  html += "</pre></div></div>";
}

std::string Nuvel::ModuleCodeSampleBlock(Conversion& conversion, const PatternMatch& matches,
                                         int language, std::string_view path) const {
  if ((language & NVL.HTML) == 0) return "";
  const std::string_view attributes = matches.Groups[1];
  std::vector<std::string_view> classes;
  std::string class_value;
  const PatternMatch class_attribute = Patterns.Match(attributes, Patterns.RE_CLASS_ATTRIBUTE);
  if (class_attribute.Ok) {
    class_value = Trim(class_attribute.Groups[3]);
    classes = SplitAt(class_value, Patterns.RE_WHITE_SPACES);
  }

  // Blocks inside a sample are found with the first pattern of the converter's own code_block
  // module, so each reads as a standalone block would.
  const RE2& code_block = *modules.at("code_block").patterns.front();
  std::string languages;
  std::string blocks;
  std::string_view inner = matches.Groups[2];
  while (true) {
    const PatternMatch block = Patterns.Match(inner, code_block);
    if (!block.Ok) break;
    const std::string type = GetCodeBlockData(block).type;
    languages += "<li data-language=\"" + type + "\" data-i18n=\"" + type + "\" title=\"" + type +
                 "\" data-selected=\"true\">" + type + "</li>";
    ModuleCodeBlock(conversion, block, language, path, blocks);
    // Matching resumes after this block's end, so each block is taken once and in the order
    // written.
    inner.remove_prefix(block.Span[1]);
  }

  std::string joined;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += classes[i];
  }
  // Without a class attribute, the sample gets the default class.
  if (classes.empty()) joined = "nvl-code-sample-block";
  return "<div class=\"" + joined + "\"" + std::string(attributes) +
         " data-processed=\"false\"><nav class=\"languages\"><ul>" + languages +
         "</ul></nav><div class=\"content\">" + blocks + "</div></div>";
}

}  // namespace zel::nuvel
