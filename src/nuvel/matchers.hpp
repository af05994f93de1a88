// Hand-written matchers for the converter's most searched patterns. The
// pattern stays the one definition: a matcher finds exactly the match the
// engine would (the leftmost one, its end as leftmost-first sets it) in one
// pass without the engine's per-search cost, and says so when it meets a
// case it does not analyse, which the engine then searches.
//
//   std::size_t start = 0, end = 0;
//   if (FindList(text, from, start, end) == Found::kMatch) use(text.substr(start, end - start));
//
// Text is valid UTF-8, as all converted text is. Pure functions, safe on any
// thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zel::nuvel {

// kLater: no match, nor an earlier occurrence of a match's text (where a
// match is placed), starts before the limit the matcher was given; one may
// start at `start` or after it.
enum class Found { kMatch, kNone, kUnknown, kLater };

// Where runs of bytes that earlier searches of a text read ended, kept for
// the next searches of the same text: a run read from one place ends where
// it ends when it is read again from any place within it, or before it.
// A run is cleared when first used: an analysis keeps the runs of each
// module it admits, and most of them never read one.
class ReadRuns {
 public:
  struct Run {
    const char* from;  // null: none kept
    const char* end;
  };
  static constexpr std::size_t kKinds = 12;

  ReadRuns() {}  // NOLINT(modernize-use-equals-default): runs_ left unset

  Run& operator[](std::size_t kind) {
    const std::uint32_t bit = std::uint32_t{1} << kind;
    if ((used_ & bit) == 0) {
      used_ |= bit;
      runs_[kind] = Run{nullptr, nullptr};
    }
    return runs_[kind];
  }

 private:
  std::uint32_t used_ = 0;
  std::array<Run, kKinds> runs_;
};

// What a search is told besides where it begins. A match placed at or
// after `limit` is not wanted: a matcher may stop looking there (those of
// bold, italic, links, media, code sample blocks, paragraphs and quotes
// do), and the caller learns without reading such a match, which may be
// long, that none comes earlier. `runs`, when given, keeps what the search
// read for the next searches of the same text, each reaching to the same
// end.
struct SearchScope {
  std::size_t limit = std::string_view::npos;
  ReadRuns* runs = nullptr;
};

// Where needle first occurs in haystack, or npos: memchr on its first
// byte, and past a few places that hold that byte, memmem, which stays
// linear.
std::size_t FirstOccurrence(std::string_view haystack, std::string_view needle);

// Where the line that holds from ends: the first "\n" or "\r" from there,
// or the end of text. Lines of any length are read many bytes a step.
std::size_t LineEnd(std::string_view text, std::size_t from);

// Finds the first match in text that starts at or after from (text before
// from is context: "^" sees it) into [start, end).
using Matcher = Found (*)(std::string_view text, std::size_t from, const SearchScope& scope,
                          std::size_t& start, std::size_t& end);

// The list pattern: a line opened by marks ("-", "*", "#", "+") or by
// digits or letters and ".", ended by a line end, and the lines after it
// opened the same way after blanks.
Found FindList(std::string_view text, std::size_t from, const SearchScope& scope,
               std::size_t& start, std::size_t& end);

// Bold and italic: a character other than a backslash (or the start of the
// text), "**" or "*", the inner text, and the closing marks.
Found FindBold(std::string_view text, std::size_t from, const SearchScope& scope,
               std::size_t& start, std::size_t& end);
Found FindItalic(std::string_view text, std::size_t from, const SearchScope& scope,
                 std::size_t& start, std::size_t& end);

// Underline, strike and inline code: "__", "~~" or "``", text in which
// each single mark has another character after it, the marks again.
Found FindUnderline(std::string_view text, std::size_t from, const SearchScope& scope,
                    std::size_t& start, std::size_t& end);
Found FindStrike(std::string_view text, std::size_t from, const SearchScope& scope,
                 std::size_t& start, std::size_t& end);
Found FindCodeItem(std::string_view text, std::size_t from, const SearchScope& scope,
                   std::size_t& start, std::size_t& end);

// Paragraphs: the first line start from which a character other than a
// line end follows, and the non-empty lines from there, each with its line
// end.
Found FindParagraph(std::string_view text, std::size_t from, const SearchScope& scope,
                    std::size_t& start, std::size_t& end);
// Quotes: a line opened by ">", blanks, an optional "[!type label]" header,
// then non-empty lines as a paragraph has them.
Found FindQuote(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& end);

// Titles: at a line start, "#" marks and a text, or "=" marks, a text
// without "=" and "=" marks, then two line ends or more.
Found FindTitle(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& end);

// Code blocks: at a line start, three quotes, apostrophes or backticks,
// an information line, a body and the same three marks. Fences of marks
// and blanks ("' ' '") are left to the engine.
Found FindCodeBlock(std::string_view text, std::size_t from, const SearchScope& scope,
                    std::size_t& start, std::size_t& end);

// Tables: at a line start, "[|" and a line, rows opened by "|", and "|]"
// at a line start. Rows that hold quotes or "\r" line ends are left to
// the engine.
Found FindTable(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& end);

// Check marks: "[" and "-", "x" or " " and "]" (checkbox), the same in
// parentheses (radio), "{" and "w", "v" or "x" and "}" (tick); letters in
// either case.
Found FindCheckbox(std::string_view text, std::size_t from, const SearchScope& scope,
                   std::size_t& start, std::size_t& end);
Found FindRadio(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& end);
Found FindTick(std::string_view text, std::size_t from, const SearchScope& scope,
               std::size_t& start, std::size_t& end);

// A table row (RE_TABLE_LINE): a line opened by "|", its text and quoted
// strings (which may hold line ends), then the line ends after it.
Found FindTableLine(std::string_view text, std::size_t from, const SearchScope& scope,
                    std::size_t& start, std::size_t& end);
// A table cell (RE_TABLE_ITEM): a run of "|", then text and quoted strings
// up to the next "|".
Found FindTableItem(std::string_view text, std::size_t from, const SearchScope& scope,
                    std::size_t& start, std::size_t& end);

// Id breaks (RE_CHARACTERS_NO_ID): a run of characters other than letters
// and digits. Text past ASCII is left to the engine, whose case-insensitive
// letters hold two characters past it.
Found FindIdBreak(std::string_view text, std::size_t from, const SearchScope& scope,
                  std::size_t& start, std::size_t& end);

// Links (the link module's pattern): "[text](target title)" or
// "(target title)", "[target text]", an address "scheme://..." or an e-mail
// address; letters of addresses in any case, the long s and the Kelvin
// sign among them. Texts whose reading would pass a bound of work (runs of
// "[" or "(") are left to the engine; runs read far are kept in the scope's
// runs for the next searches.
Found FindLink(std::string_view text, std::size_t from, const SearchScope& scope,
               std::size_t& start, std::size_t& end);

// Media ("((!image source title))" and the other kinds): where the opening
// "((!", the kind in any case and a blank stand, the rest is left to the
// engine; without such an opening there is no match.
Found FindMedia(std::string_view text, std::size_t from, const SearchScope& scope,
                std::size_t& start, std::size_t& end);

// The opening tag of a code sample block: "<code-sample-block" in any case
// (the long s and the Kelvin sign standing for "s" and "k"), any text but
// ">", then ">".
Found FindCodeSampleOpening(std::string_view text, std::size_t from, const SearchScope& scope,
                            std::size_t& start, std::size_t& end);

// Patterns of a whole text ("^...$", or "^..." for the protocol): a match
// starts the text, so none is found from a later place.
// RE_INTEGER: digits.
Found FindInteger(std::string_view text, std::size_t from, const SearchScope& scope,
                  std::size_t& start, std::size_t& end);
// RE_PHONE_NUMBER: an optional "+", then 5 to 22 digits and spaces.
Found FindPhoneNumber(std::string_view text, std::size_t from, const SearchScope& scope,
                      std::size_t& start, std::size_t& end);
// RE_EMAIL_ADDRESS: lower-case ASCII name, "@", domain with a last dot.
Found FindEmailAddress(std::string_view text, std::size_t from, const SearchScope& scope,
                       std::size_t& start, std::size_t& end);
// RE_PROTOCOL: letters, digits, "_" and "-", then ":". Text past ASCII is
// left to the engine (its case-insensitive letters hold two characters
// past it).
Found FindProtocol(std::string_view text, std::size_t from, const SearchScope& scope,
                   std::size_t& start, std::size_t& end);

}  // namespace zel::nuvel
