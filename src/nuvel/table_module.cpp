// Tables: a "[|" line, bar-separated rows sorted into head, body and foot by
// the mark after their first bar, and a "|]" line.
#include <algorithm>

#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"

namespace zel::nuvel {

namespace {

// A cell's text without the quotes that let it hold bars or line breaks.
std::string Unquoted(std::string text) {
  if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

std::string Nuvel::ModuleTable(Conversion& conversion, const PatternMatch& matches, int language,
                               std::string_view path) const {
  if ((language & NVL.HTML) == 0) return "";
  const std::string attributes = Trim(matches.Groups[1]);
  const std::string all_rows = Trim(matches.Groups[2]);
  std::string head;
  std::string body;
  std::string foot;
  std::string_view rows = all_rows;
  while (true) {
    // Only the text of a row and of a cell is used: their groups are not read.
    const PatternMatch row = Patterns.Find(rows, Patterns.RE_TABLE_LINE, 0, FindTableLine);
    if (!row.Ok || row.Groups[0].empty()) break;
    std::string line(row.Groups[0]);
    const char mark = line.size() > 1 ? line[1] : '\0';
    const bool header = mark != '\0' && TABLE_MARKS.find(mark) != std::string_view::npos;
    if (header) line.erase(1, 1);
    const char kind = header ? 'h' : 'd';

    std::string html = "<tr>";
    std::string_view cells = line;
    while (true) {
      const PatternMatch cell = Patterns.Find(cells, Patterns.RE_TABLE_ITEM, 0, FindTableItem);
      if (!cell.Ok || cell.Groups[0].empty()) break;
      // A cell's text cannot start with a bar: its bars are all those that
      // open the match.
      const std::string_view item = cell.Groups[0];
      const std::size_t span = std::min(item.find_first_not_of('|'), item.size());
      html += "<t";
      html += kind;
      if (span >= 2) html += " colspan=\"" + std::to_string(span) + "\"";
      html += ">";
      html += Analyse(conversion, Unquoted(Trim(item.substr(span))), language, NVL.SUBITEM, path);
      html += "</t";
      html += kind;
      html += ">";
      cells.remove_prefix(cell.Span[1]);
    }
    html += "</tr>";

    switch (header ? mark : '\0') {
      case '^':
        head += html;
        break;
      case '_':
        foot += html;
        break;
      case '=':
        // The foot mirrors the head, so its rows run the other way.
        head += html;
        foot.insert(0, html);
        break;
      default:
        body += html;
    }
    rows.remove_prefix(row.Span[1]);
  }
  return "<div class=\"nvl-table\"><table " + attributes + "><thead>" + head + "</thead><tbody>" +
         body + "</tbody><tfoot>" + foot + "</tfoot></table></div>";
}

}  // namespace zel::nuvel
