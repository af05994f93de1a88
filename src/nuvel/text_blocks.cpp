#include "nuvel/text_blocks.hpp"

#include <boost/container/small_vector.hpp>
#include <vector>

#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text.hpp"
#include "nuvel/text_pieces.hpp"
#include "util/ascii.hpp"

namespace zel::nuvel {

namespace {

// One list line read with RE_LIST_LINE.
struct ListItem {
  std::string_view mark;     // with its "." when ordered
  std::string_view letters;  // digits or letters before the "."
  bool unordered = false;
  int separator = 0;
};

// Written at the end of output, which grows in place.
void AppendOpeningTag(std::string& output, const NVLListLevel& level, const ListItem& item,
                      std::string_view deployed) {
  output += "<";
  output += level._type;
  output += "l class=\"nvl-list\"";
  output += list_start(item.unordered, item.mark);
  output += deployed;
  if (!item.unordered && !item.letters.empty() &&
      LIST_LATIN_MARKS.find(item.letters.front()) != std::string_view::npos) {
    output += " type=\"";
    output += item.letters.front();
    output += "\"";
  }
  output += ">";
}

void AppendClosingTags(std::string& output, const NVLListLevel& level) {
  output += "</li></";
  output += level._type;
  output += "l>";
}

// Trims what was written to output from begin on, as Trim would.
void TrimFrom(std::string& output, std::size_t begin) {
  const std::string_view written = std::string_view(output).substr(begin);
  const std::string_view trimmed = TrimView(written);
  const auto first = static_cast<std::size_t>(trimmed.data() - written.data());
  output.resize(begin + first + trimmed.size());
  output.erase(begin, first);
}

}  // namespace

NVLListLevel NewNVLListLevel(int separator, char _type, std::string subtype) {
  return NVLListLevel{separator, _type, std::move(subtype)};
}

// The match of RE_LIST_LINE always
// starts the line: the blanks, the longest run of marks or the longest run
// of digits or letters when a "." follows it, then the rest. A line whose
// letters meet a byte past ASCII is read by the engine, because a
// case-insensitive letter class also holds letters outside ASCII.
PatternMatch ReadListLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && util::IsBlank(line[at])) ++at;
  const std::string_view blanks = line.substr(0, at);
  std::string_view mark;
  std::string_view marks;
  std::string_view letters;
  std::size_t end = at;
  const auto run = [&](auto in_run) {
    while (end < line.size() && in_run(line[end])) ++end;
  };
  if (at < line.size() && IsListMark(line[at])) {
    run(IsListMark);
    marks = mark = line.substr(at, end - at);
  } else if (at < line.size() && util::IsASCIIAlphanumeric(line[at])) {
    if (util::IsASCIIDigit(line[at])) {
      run(util::IsASCIIDigit);
    } else {
      run(util::IsASCIILetter);
      if (end < line.size() && !util::IsASCII(line[end])) {
        return Patterns.Match(line, Patterns.RE_LIST_LINE);
      }
    }
    if (end < line.size() && line[end] == '.') {
      letters = line.substr(at, end - at);
      mark = line.substr(at, ++end - at);
    } else {
      end = at;
    }
  } else if (at < line.size() && !util::IsASCII(line[at])) {
    return Patterns.Match(line, Patterns.RE_LIST_LINE);
  }
  PatternMatch read;
  read.Ok = true;
  read.String = line;
  read.Groups = {line, blanks, mark, marks, letters, line.substr(end)};
  read.Span = {0, line.size()};
  return read;
}

std::string list_start(bool unordered, std::string_view _type) {
  if (unordered || _type.empty()) return "";
  const std::string_view number = _type.substr(0, _type.size() - 1);
  if (!Patterns.Holds(number, Patterns.RE_INTEGER, FindInteger)) {
    return "";
  }
  return " start=\"" + std::string(number) + "\"";
}

std::string_view list_deployed(const NVLListLevel& level, std::string_view last_mark,
                               std::size_t l) {
  const std::string_view subtype = level.subtype;
  const bool deployable =
      l != 0 && (subtype.empty() || subtype == "+" || subtype == "-" || subtype == "+-");
  if (!deployable) return " data-deployed=\"null\"";
  const std::string_view deciding = !last_mark.empty() ? last_mark : subtype;
  if (deciding == "-") return " data-deployed=\"false\" data-list-unprocessed=\"true\"";
  return " data-deployed=\"true\" data-list-unprocessed=\"true\"";
}

void Nuvel::ModuleTitle(Conversion& conversion, const PatternMatch& matches, int language,
                        std::string_view path, std::string& output) const {
  if (!WantsHTML(language)) return;
  const std::string level = std::to_string(matches.GetByGroup({1, 3}, "").size());
  const std::string_view text = matches.GetByGroup({2, 4}, "");
  const std::string id = conversion.Id(text);
  Append(output, "<h", level, " class=\"nvl-title\" id=\"", id, "\" title=\"", text,
         "\" data-test=\"mimo\"><span>");
  AnalyseInto(conversion, text, language, NVL.SUBITEM, path, output);
  Append(output, "</span></h", level, ">");
}

void Nuvel::ModuleParagraph(Conversion& conversion, const PatternMatch& matches, int language,
                            std::string_view path, std::string& output) const {
  if (!WantsHTML(language)) return;
  output += "<p>";
  AnalyseInto(conversion, TrimView(matches.Groups[0]), language, NVL.SUBITEM, path, output);
  output += "</p>";
}

void Nuvel::ModuleList(Conversion& conversion, const PatternMatch& matches, int language,
                       std::string_view path, std::string& output) const {
  if (!WantsHTML(language)) return;
  // Lists nest a few levels deep: their records kept in place.
  boost::container::small_vector<NVLListLevel, 4> levels{NewNVLListLevel(0, 'u', "")};
  // Every item writes something, so the list is empty until the first.
  const std::size_t begin = output.size();
  std::string last_mark;
  std::string_view line;
  for (std::size_t rest = 0; NextNonEmptyLine(matches.Groups[0], rest, line);) {
    const PatternMatch read = ReadListLine(line);
    if (!read.Ok) continue;
    ListItem item;
    item.mark = read.Groups[2];
    item.letters = read.Groups[4];
    item.unordered =
        !item.mark.empty() && LIST_MARKS.find(item.mark.back()) != std::string_view::npos;
    // A repeated mark such as "--" sets the depth by its length.
    item.separator = static_cast<int>(read.Groups[3].size() >= 2 ? read.Groups[3].size()
                                                                 : read.Groups[1].size());
    // The item's text, converted and trimmed, closes each case below. Inline
    // text touches nothing of the conversion that the tags depend on, so it
    // may be converted after them.
    const auto text = [&] {
      const std::size_t at = output.size();
      AnalyseInto(conversion, read.Groups[5], language, NVL.SUBITEM, path, output);
      TrimFrom(output, at);
    };
    const bool first = output.size() == begin;
    if (first && !item.unordered) levels.front()._type = 'o';
    std::size_t l = levels.size() - 1;
    NVLListLevel& current = levels.back();
    if (item.separator == current.separator) {
      current.subtype = std::string(item.mark);
      if (first) {
        AppendOpeningTag(output, current, item, list_deployed(current, last_mark, l));
      } else {
        output += "</li>";
      }
      output += "<li>";
      text();
    } else if (item.separator > current.separator) {
      if (first) {
        // The first item is already nested: the outermost list opens first
        // so that the tags balance.
        AppendOpeningTag(output, current, item, list_deployed(current, last_mark, l));
        output += "<li>";
      }
      const std::string_view deployed = list_deployed(current, last_mark, l + 1);
      levels.push_back(
          NewNVLListLevel(item.separator, item.unordered ? 'u' : 'o', std::string(item.mark)));
      AppendOpeningTag(output, levels.back(), item, deployed);
      output += "<li>";
      text();
    } else {
      while (levels.size() > 1 && levels.back().separator > item.separator) {
        AppendClosingTags(output, levels.back());
        levels.pop_back();
      }
      output += "</li><li>";
      text();
    }
    last_mark = std::string(item.mark);
  }
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    AppendClosingTags(output, *level);
  }
}

}  // namespace zel::nuvel
