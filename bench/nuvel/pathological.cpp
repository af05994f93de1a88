#include "pathological.hpp"

namespace zel::bench {

std::span<const Pathological> PathologicalInputs() {
  static constexpr Pathological kInputs[] = {
      {"stars", "*", "", ""},
      {"brackets", "[", "", ""},
      {"bars", "|", "", ""},
      {"media_openers", "((!image ", "", ""},
      {"list_lines", "- item\n", "", ""},
      {"unclosed_bold", "word ", "**", ""},
      {"unclosed_bold_lines", "**word\n", "", ""},
      {"bold_pairs", "** ", "", ""},
      // Each bold mark that wins overlaps the italic mark that runs to the
      // end of the paragraph.
      {"bold_in_one_paragraph", "x **x **", "text ", ""},
      {"spaced_bold", " **", "text", ""},
      {"table_rows_unclosed", "|a|b\n", "[|\n", ""},
      {"table_apostrophes", "|it's\n", "[|\n", "|]"},
      {"code_fence_unclosed", "line\n", "'''sh\n", ""},
      {"quote_lines", "> [!! x] text\n", "", ""},
      {"code_doc_fragments", "<a>, \"b\", ", "[[@A.f(", "int x)]]"},
      {"code_doc_nested", "<", "[[@A.f(", "int x)]]"},
      {"sample_openers", "<code-sample-block>", "", ""},
      {"presentation_links_unclosed", "name\n  *a.png\n", "[[\"\"\"\n", ""},
      // Each underline overlaps the excluded text that runs to the last "]]".
      {"underlines_over_excluded", "__[[!x__", "", "]]"},
      {"links_ending_in_backslashes", "abc://**\\ ", "text ", ""},
      // A link that starts after marks that open none and runs to the last
      // "]" or "))", overlapped by the underline that comes first.
      {"links_after_parentheses", "(( __[a __", "text ", "]"},
      {"links_after_brackets", "[ __[a __", "text ", "]"},
      {"media_after_no_media", "((!x __((!image a __", "text ", "))"},
      {"targets_to_the_end", "~~[", "", ""},
      {"e_mails_after_brackets", "[[!a@b.co=", "", ""},
      {"letters_past_ascii_before_links", "\xC3\xA9**[[\"\"\"a@b.co", "``", ""},
      {"lead_to_a_far_parenthesis", "\xC3\xA9__x", "", "("},
      {"lines_ending_in_cr", "a\r- b\r", "", ""},
      {"escapes_between_cr_lines", "\\\\\r\\*\n", "", ""},
      {"quote_headers_unclosed", "> [!x \n\n", "", ""},
      {"quotes_before_cr", "> \r\\a@b.co-\n", "", ""},
      {"fences_between_cr", "' ' '\r\\\\*\r'''|[[!#\n", "", ""},
      {"lists_quotes_titles_cr", "1. \n>\r# ", "", ""},
      // Paragraphs never start after "\r": a far link or paragraph is sought
      // past every line that opens with one.
      {"media_between_cr_in_a_link", "\r((!x \r\n", "[", "](/u t)"},
      {"radio_between_cr_in_a_link", "\r(x)\n\n", "[", "](/u t)"},
      {"marks_between_cr_in_a_link", "\ra@b.co{v}|\"\n\n", "[", "](/u t)"},
      {"code_docs_before_cr", "[[@\n\n\rxhttps://e.org/p", "", "\n\n="},
  };
  return kInputs;
}

std::string PathologicalDocument(const Pathological& input, std::size_t size) {
  std::string document = "```nvl\n";
  document.reserve(size + input.piece.size() + input.head.size() + input.tail.size() + 16);
  document += input.head;
  for (std::size_t body = 0; body < size; body += input.piece.size()) document += input.piece;
  document += input.tail;
  document += "\n```";
  return document;
}

}  // namespace zel::bench
