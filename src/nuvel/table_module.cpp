// Tables: a "[|" line, bar-separated rows sorted into head, body and foot by
// the mark after their first bar, and a "|]" line.
#include <algorithm>
#include <array>

#include "nuvel/constants.hpp"
#include "nuvel/nuvel.hpp"
#include "nuvel/text_pieces.hpp"

namespace zel::nuvel {

namespace {

// A cell's text without the quotes that let it hold bars or line breaks.
std::string_view Unquoted(std::string_view text) {
  if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace

void Nuvel::ModuleTable(Conversion& conversion, const PatternMatch& matches, int language,
                        std::string_view path, std::string& output) const {
  if ((language & NVL.HTML) == 0) return;
  const std::string_view attributes = TrimView(matches.Groups[1]);
  std::string head;
  std::string body;
  std::string foot;
  std::string_view rows = TrimView(matches.Groups[2]);
  // Most rows are body rows, whose tags take about as many bytes again as
  // their text: the body grows at once instead of through each doubling.
  body.reserve(2 * rows.size());
  std::string header_line;
  std::array<std::size_t, 2> row{};
  std::array<std::size_t, 2> cell{};
  // Only the text of a row and of a cell is used: their groups are not read.
  while (Patterns.FindSpan(rows, Patterns.RE_TABLE_LINE, FindTableLine, row) && row[1] > row[0]) {
    std::string_view line = rows.substr(row[0], row[1] - row[0]);
    const char mark = line.size() > 1 ? line[1] : '\0';
    const bool header = mark != '\0' && TABLE_MARKS.find(mark) != std::string_view::npos;
    if (header) {
      header_line.assign(line);
      header_line.erase(1, 1);
      line = header_line;
    }
    const char kind = header ? 'h' : 'd';
    // The row is written where it goes, at the end of its part; a row of
    // both head and foot is copied to the foot after.
    const char part = header ? mark : '\0';
    std::string& html = part == '^' || part == '=' ? head : part == '_' ? foot : body;
    const std::size_t row_start = html.size();
    html += "<tr>";
    std::string_view cells = line;
    while (Patterns.FindSpan(cells, Patterns.RE_TABLE_ITEM, FindTableItem, cell) &&
           cell[1] > cell[0]) {
      // A cell's text cannot start with a bar: its bars are all those that
      // open the match.
      const std::string_view item = cells.substr(cell[0], cell[1] - cell[0]);
      const std::size_t span = std::min(item.find_first_not_of('|'), item.size());
      // Each tag written whole: a table writes tens of thousands.
      if (span >= 2) {
        Append(html, "<t", kind, " colspan=\"", std::to_string(span), "\">");
      } else {
        html += header ? "<th>" : "<td>";
      }
      AnalyseInto(conversion, Unquoted(TrimView(item.substr(span))), language, NVL.SUBITEM, path,
                  html);
      html += header ? "</th>" : "</td>";
      cells.remove_prefix(cell[1]);
    }
    html += "</tr>";
    // The foot mirrors the head, so its rows run the other way.
    if (part == '=') foot.insert(0, std::string_view(head).substr(row_start));
    rows.remove_prefix(row[1]);
  }
  Append(output, "<div class=\"nvl-table\"><table ", attributes, "><thead>", head,
         "</thead><tbody>", body, "</tbody><tfoot>", foot, "</tfoot></table></div>");
}

}  // namespace zel::nuvel
