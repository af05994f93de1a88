#include "nuvel/check.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "nuvel/choices.hpp"
#include "nuvel/constants.hpp"
#include "nuvel/engine.hpp"
#include "nuvel/include_media.hpp"
#include "nuvel/matchers.hpp"
#include "nuvel/text.hpp"
#include "nuvel/text_blocks.hpp"
#include "nuvel/utf8.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

namespace fs = std::filesystem;

// How much of a document's text a message quotes: its first line, cut.
constexpr std::size_t kQuotedBytes = 40;

// ---------------------------------------------------------------------------
// Where the bytes the converter reads come from. The converter reads texts
// made from a file's text: made valid UTF-8, without its options block,
// without a block's common indentation, a table head row without its mark.
// Warnings name places in the file as it is written.

struct Source {
  std::string name;
  std::string key;  // the same for a file however it is named
  std::string text;
  std::vector<std::size_t> line_starts;
};

// The name under which the converter's includes know a file.
std::string FileKey(std::string_view name) {
  const fs::path file{std::string(name)};
  std::error_code error;
  fs::path key = fs::weakly_canonical(file, error);
  if (error) key = fs::absolute(file, error).lexically_normal();
  return key.string();
}

// Lines end where the converter's line breaks do: "\n", "\r\n" or "\r".
std::vector<std::size_t> LineStarts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
      starts.push_back(at + 1);
    }
  }
  return starts;
}

using Anchor = std::pair<std::size_t, std::size_t>;  // {place in a text, place in its source}

bool AnchorBefore(std::size_t at, const Anchor& anchor) {
  return at < anchor.first;
}

// A text the converter reads. From each anchor on, the text and its source
// run side by side, byte for byte.
struct Layer {
  const Source* source = nullptr;
  std::string_view text;
  std::vector<Anchor> anchors;  // ascending

  std::size_t SourceOffset(std::size_t at) const {
    const auto next = std::upper_bound(anchors.begin(), anchors.end(), at, AnchorBefore);
    if (next == anchors.begin()) return at;
    const auto& [in_text, in_source] = *std::prev(next);
    return in_source + (at - in_text);
  }
  // Where part, a view into text, starts in text.
  std::size_t Offset(std::string_view part) const {
    return static_cast<std::size_t>(part.data() - text.data());
  }
};

// {where a piece starts in a new text, where it starts in the text it was
// copied from}; each piece runs to the next one.
using Piece = std::pair<std::size_t, std::size_t>;

Layer Derived(const Layer& from, std::string_view text, const std::vector<Piece>& pieces) {
  Layer layer{from.source, text, {}};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto [at, old] = pieces[i];
    const std::size_t end = i + 1 < pieces.size() ? pieces[i + 1].first : text.size();
    layer.anchors.emplace_back(at, from.SourceOffset(old));
    for (auto anchor =
             std::upper_bound(from.anchors.begin(), from.anchors.end(), old, AnchorBefore);
         anchor != from.anchors.end() && anchor->first < old + (end - at); ++anchor) {
      layer.anchors.emplace_back(at + (anchor->first - old), anchor->second);
    }
  }
  return layer;
}

// The source's text as the converter reads it: each byte that is no part of
// a valid UTF-8 sequence is U+FFFD's three bytes.
Layer ReadLayer(const Source& source, std::deque<std::string>& owned) {
  const Layer identity{&source, source.text, {{0, 0}}};
  std::optional<std::string> valid = ToValidUTF8(source.text);
  if (!valid) return identity;
  const std::string& text = owned.emplace_back(std::move(*valid));
  const std::string_view original = source.text;
  std::vector<Piece> pieces{{0, 0}};
  std::size_t in_text = 0;
  for (std::size_t at = 0; at < original.size();) {
    const std::size_t length = util::WellFormedUTF8Length(original, at);
    if (length != 0) {
      at += length;
      in_text += length;
      continue;
    }
    pieces.emplace_back(in_text, at);
    pieces.emplace_back(in_text + 3, at + 1);
    at += 1;
    in_text += 3;
  }
  // Places stay near where they belong should the two readings ever differ.
  if (in_text != text.size()) pieces = {{0, 0}};
  return Derived(identity, text, pieces);
}

// ---------------------------------------------------------------------------
// Text helpers.

// text as a message quotes it: its first line, at most kQuotedBytes (cut
// between characters), in double quotes.
std::string Quoted(std::string_view text) {
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text.size() <= kQuotedBytes) return "\"" + std::string(text) + "\"";
  const std::size_t end = util::CharacterStart(text, kQuotedBytes);
  return "\"" + std::string(text.substr(0, end)) + "...\"";
}

// A file name in double quotes, whole.
std::string InQuotes(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

// Letters, digits and "_", and every byte of a character past ASCII.
bool IsWordByte(char c) {
  return !util::IsASCII(c) || c == '_' || util::IsASCIIAlphanumeric(c);
}

// The code block fences, each as it opens and closes a code block.
constexpr std::string_view kCodeFences[] = {"\"\"\"", "\" \" \"", "'''", "' ' '", "```", "` ` `"};

// The code block fence that starts line, or "".
std::string_view CodeFenceAt(std::string_view line) {
  for (const std::string_view fence : kCodeFences) {
    if (line.starts_with(fence)) return fence;
  }
  return "";
}

// The fences that a code block inside a block fenced with fence can have.
std::string OtherFences(std::string_view fence) {
  std::string others;
  for (const std::string_view kind : {"'''", "\"\"\"", "```"}) {
    if (!fence.empty() && kind.front() == fence.front()) continue;
    if (!others.empty()) others += " or ";
    others += kind;
  }
  return others;
}

// Whether line starts a list item as Markdown writes one: one "-", "*" or
// "+", a number and ".", or one letter and ".", then a blank. Prose lines
// often start otherwise with what Nuvel reads as a list mark ("e.g.", "--").
bool MarkdownListItem(std::string_view line) {
  std::size_t at = 0;
  if (!line.empty() && LIST_MARKS.find(line.front()) != std::string_view::npos) {
    at = 1;
  } else {
    while (at < line.size() && util::IsASCIIDigit(line[at])) ++at;
    if (at == 0 && !line.empty() && util::IsASCIILetter(line.front())) {
      at = 1;
    }
    if (at == 0 || at >= line.size() || line[at] != '.') return false;
    ++at;
  }
  return at < line.size() && util::IsBlank(line[at]);
}

// The length of the match of module's pattern that starts text, if one does.
std::optional<std::size_t> MatchAtStart(const NVLModule& module, std::string_view text) {
  re2::StringPiece whole;
  if (!module.patterns.front()->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                                      RE2::ANCHOR_START, &whole, 1)) {
    return std::nullopt;
  }
  return whole.size();
}

// ---------------------------------------------------------------------------
// The walk: a document read as Process reads it, each construct found as
// Analyse finds it, and the checks on what each construct does.

struct Finding {
  const Source* source = nullptr;
  std::size_t offset = 0;  // in source->text
  std::string message;
};

// What an Analyse call converts: the text a module's inner text comes from
// ("block", or "file" for a ".md" file included whole), and the path that
// includes are found from.
struct Scope {
  std::string_view path;
  std::string_view unit;
};

class Walker {
 public:
  Walker(const Nuvel& nuvel, std::deque<Source>& sources, std::vector<Finding>& findings,
         std::set<std::string>& included_as_text)
      : nuvel_(nuvel),
        sources_(sources),
        findings_(findings),
        included_as_text_(included_as_text),
        title_(nuvel.modules.at("title")),
        list_(nuvel.modules.at("list")),
        code_block_(nuvel.modules.at("code_block")),
        table_(nuvel.modules.at("table")),
        quote_(nuvel.modules.at("quote")),
        include_(nuvel.modules.at("include")),
        code_doc_(nuvel.modules.at("code_doc")),
        presentation_links_(nuvel.modules.at("presentation_links")) {
    for (const std::string& key : nuvel.keys) keys_.emplace(&nuvel.modules.at(key), key);
  }

  // One page, with a conversion of its own.
  void Page(const Source& page) {
    chain_.clear();
    chain_names_.clear();
    includes_read_ = 0;
    included_bytes_ = 0;
    inline_depth_ = 0;
    Process(page, page.name);
  }

 private:
  void Warn(const Layer& layer, std::size_t at, std::string message) {
    findings_.push_back({layer.source, layer.SourceOffset(at), std::move(message)});
  }

  // As Nuvel::Process: the options block left out, each block converted,
  // the rest copied.
  void Process(const Source& source, std::string_view path) {
    const Layer read = ReadLayer(source, owned_);
    Layer document = read;
    const PatternMatch options = Patterns.Match(read.text, Patterns.RE_OPTIONS);
    if (options.Ok) {
      const std::string& without =
          owned_.emplace_back(std::string(read.text.substr(0, options.Span[0]))
                                  .append(read.text.substr(options.Span[1])));
      document = Derived(read, without, {{0, 0}, {options.Span[0], options.Span[1]}});
    }
    std::string_view remainder = document.text;
    bool blocks = false;
    while (true) {
      const PatternMatch mark = Patterns.Match(remainder, Patterns.RE_BLOCK_MARK);
      if (!mark.Ok) break;
      blocks = true;
      const std::size_t opener = document.Offset(remainder) + mark.Span[0];
      const std::string_view fence = mark.Groups[1];
      const RE2& closer = nuvel_.BlockCloser(fence);
      remainder.remove_prefix(mark.Span[1]);
      const PatternMatch close = Patterns.Match(remainder, closer);
      if (!close.Ok) {
        Warn(document, opener, Unclosed(fence));
        Block(document, remainder, path);
        break;
      }
      Block(document, remainder.substr(0, close.Span[0]), path);
      if (!fence.empty()) CheckClosingLine(document, opener, fence, remainder, close);
      remainder.remove_prefix(close.Span[1]);
    }
    if (!blocks) {
      findings_.push_back({&source, 0,
                           "no Nuvel block: the whole file is copied to the page unconverted (put "
                           "the Nuvel text between a line \"```nvl\" and a line \"```\")"});
    }
  }

  static std::string Unclosed(std::string_view fence) {
    std::string message =
        "the Nuvel block opened here is never closed, so it runs to the end of the file (close it "
        "with a line ";
    if (fence.empty()) return message + "\"<!-- [[nvl]] -->\")";
    if (fence.back() == ' ') {
      return message + "that starts with \"" + std::string(fence) +
             "\": the fence as this line writes it, its space included)";
    }
    return message + "\"" + std::string(fence) + "\")";
  }

  // The line that closed a fenced block. A code block's opening fence
  // closes it when written with the block's own fence, and a block's
  // opener closes the block before it when that one was left open.
  void CheckClosingLine(const Layer& document, std::size_t opener, std::string_view fence,
                        std::string_view remainder, const PatternMatch& close) {
    const std::size_t fence_at = document.Offset(remainder) + close.Span[1] - fence.size();
    std::string_view after = remainder.substr(close.Span[1]);
    const std::string_view rest_of_line = after.substr(0, after.find_first_of("\r\n"));
    const std::string opened = std::to_string(LineOf(document, opener));
    const std::string line(document.text.substr(fence_at, fence.size() + rest_of_line.size()));
    if (!TrimView(rest_of_line).empty()) {
      if (Patterns.Match(line, Patterns.RE_BLOCK_MARK).Ok) {
        Warn(document, fence_at,
             Quoted(line) + " opens no block: it closes the Nuvel block opened at line " + opened +
                 ", and the lines after it are copied to the page unconverted (close the block "
                 "above with a line \"" +
                 std::string(fence) + "\" first)");
        return;
      }
      Warn(document, fence_at,
           Quoted(line) + " closes the Nuvel block opened at line " + opened +
               ", so the code and the lines after it are copied to the page unconverted (fence "
               "code blocks inside this block with " +
               OtherFences(fence) + ")");
      return;
    }
    // A bare fence: the code block's own closing fence stands outside the
    // block, among the lines copied as they are.
    const PatternMatch next = Patterns.Match(after, Patterns.RE_BLOCK_MARK);
    const std::string_view outside = next.Ok ? after.substr(0, next.Span[0]) : after;
    const PatternMatch stray = Patterns.Match(outside, nuvel_.BlockCloser(fence));
    if (!stray.Ok) return;
    const std::size_t stray_at = document.Offset(outside) + stray.Span[1] - fence.size();
    Warn(document, fence_at,
         Quoted(line) + " closes the Nuvel block opened at line " + opened +
             ", and the lines after it, with the " + Quoted(fence) + " at line " +
             std::to_string(LineOf(document, stray_at)) +
             ", are copied to the page unconverted (fence code blocks inside this block with " +
             OtherFences(fence) + ")");
  }

  static std::size_t LineOf(const Layer& layer, std::size_t at) {
    const std::vector<std::size_t>& starts = layer.source->line_starts;
    return static_cast<std::size_t>(
        std::upper_bound(starts.begin(), starts.end(), layer.SourceOffset(at)) - starts.begin());
  }

  // As Nuvel::BuildInto: the block without its common indentation.
  void Block(const Layer& layer, std::string_view data, std::string_view path) {
    const Scope scope{path, "block"};
    const std::size_t spaces = DefaultTabulation(data);
    if (spaces == 0) {
      Analyse(layer, data, NVL.RAW, scope);
      return;
    }
    const std::string& text = owned_.emplace_back(NVLRemoveDefaultTabulations(data));
    const std::size_t start = layer.Offset(data);
    std::vector<Piece> pieces{{0, start}};
    std::size_t removed = 0;
    for (std::size_t at = 0; at < data.size();) {
      if (util::IsLineBreak(data[at])) {
        ++at;
        continue;
      }
      pieces.emplace_back(at - removed, start + at + spaces);
      removed += spaces;
      while (at < data.size() && !util::IsLineBreak(data[at])) ++at;
    }
    const Layer block = Derived(layer, text, pieces);
    Analyse(block, block.text, NVL.RAW, scope);
  }

  // As Nuvel::AnalyseInto, with the converter's own engine: each construct
  // the converter converts, in order.
  void Analyse(const Layer& layer, std::string_view data, int mode, const Scope& scope) {
    const int level = mode == NVL.RAW ? 0 : 1;
    if (data.empty() || inline_depth_ + level > Nuvel::kMaxInlineNesting) return;
    inline_depth_ += level;
    ChooseMatches(nuvel_.AdmittedBy(mode), data,
                  [&](const NVLModule& module, const PatternMatch& matches, std::size_t from,
                      std::size_t to) {
                    Construct(keys_.at(&module), matches, layer, data, from, to, mode, scope);
                  });
    inline_depth_ -= level;
  }

  // What the converter does with one construct: the checks, then its inner
  // text, converted as the module converts it.
  void Construct(std::string_view key, const PatternMatch& matches, const Layer& layer,
                 std::string_view data, std::size_t from, std::size_t to, int mode,
                 const Scope& scope) {
    const bool top = mode == NVL.RAW;
    if (key == "title") {
      Analyse(layer, matches.GetByGroup({2, 4}, ""), NVL.SUBITEM, scope);
    } else if (key == "list") {
      if (top) CheckList(layer, data, matches.Groups[0], scope);
      for (const std::string_view line : NonEmptyLines(matches.Groups[0])) {
        const PatternMatch read = ReadListLine(line);
        if (read.Ok) Analyse(layer, read.Groups[5], NVL.SUBITEM, scope);
      }
    } else if (key == "table") {
      Table(layer, matches, scope);
    } else if (key == "quote") {
      if (top) CheckFollowingLines(layer, data, matches.Groups[0], "quote");
      Analyse(layer, matches.Groups[5], NVL.SUBITEM, scope);
    } else if (key == "include") {
      Include(layer, layer.Offset(data) + from, matches.Groups[1], scope);
    } else if (key == "paragraph") {
      if (top) CheckParagraph(layer, data, matches.Groups[0], scope);
      Analyse(layer, TrimView(matches.Groups[0]), NVL.SUBITEM, scope);
    } else if (key == "bold" || key == "italic" || key == "underline" || key == "strike" ||
               key == "code_item") {
      if (key == "underline") CheckUnderline(layer, data, from, to);
      Analyse(layer, matches.Groups[1], NVL.SUBITEM, scope);
    } else if (key == "link") {
      CheckLink(layer, data, from, to, matches);
      const std::string_view text = TrimView(matches.GetByGroup({2, 13}, ""));
      Analyse(layer, text.empty() ? TrimView(matches.GetByGroup({4, 11, 14}, "")) : text,
              NVL.SUBITEM | NVL.LINKED, scope);
    }
  }

  // As Nuvel::ModuleTable: each row, a head or foot row without its mark,
  // each cell without the quotes around it.
  void Table(const Layer& layer, const PatternMatch& matches, const Scope& scope) {
    std::string_view rows = TrimView(matches.Groups[2]);
    std::array<std::size_t, 2> row{};
    std::array<std::size_t, 2> cell{};
    while (Patterns.FindSpan(rows, Patterns.RE_TABLE_LINE, FindTableLine, row) && row[1] > row[0]) {
      const std::string_view line = rows.substr(row[0], row[1] - row[0]);
      const bool header = line.size() > 1 && TABLE_MARKS.find(line[1]) != std::string_view::npos;
      Layer row_layer = layer;
      std::string_view cells = line;
      if (header) {
        std::string& without_mark = owned_.emplace_back(line);
        without_mark.erase(1, 1);
        row_layer =
            Derived(layer, without_mark, {{0, layer.Offset(line)}, {1, layer.Offset(line) + 2}});
        cells = row_layer.text;
      }
      while (Patterns.FindSpan(cells, Patterns.RE_TABLE_ITEM, FindTableItem, cell) &&
             cell[1] > cell[0]) {
        const std::string_view item = cells.substr(cell[0], cell[1] - cell[0]);
        const std::size_t span = std::min(item.find_first_not_of('|'), item.size());
        std::string_view text = TrimView(item.substr(span));
        if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') &&
            text.back() == text.front()) {
          text = text.substr(1, text.size() - 2);
        }
        Analyse(row_layer, text, NVL.SUBITEM, scope);
        cells.remove_prefix(cell[1]);
      }
      rows.remove_prefix(row[1]);
    }
  }

  // The text from part to the end of data (part lies in data).
  static std::string_view From(const Layer& layer, std::string_view data, std::string_view part) {
    return data.substr(layer.Offset(part) - layer.Offset(data));
  }

  // Whether line would be a title if an empty line followed it.
  bool TitleLike(std::string_view line) const {
    const std::string probe = std::string(line) + "\n\n";
    return MatchAtStart(title_, probe) == probe.size();
  }

  // Whether nothing but white space follows line in data.
  static bool EndsText(const Layer& layer, std::string_view data, std::string_view line) {
    return TrimView(From(layer, data, line).substr(line.size())).empty();
  }

  std::string TitleWithoutEmptyLine(const Layer& layer, std::string_view data,
                                    std::string_view line, std::string_view becomes,
                                    const Scope& scope) const {
    if (EndsText(layer, data, line)) {
      return Quoted(line) + " is the last line of its " + std::string(scope.unit) +
             ", so it becomes " + std::string(becomes) +
             ", not a title (a title needs an empty line after it within its " +
             std::string(scope.unit) + ": put the text that follows it in the same " +
             std::string(scope.unit) + ")";
    }
    return Quoted(line) + " becomes " + std::string(becomes) +
           ", not a title, because no empty line follows it (leave an empty line after it)";
  }

  // A list at the top of a block: a title without its empty line, and
  // items whose mark is not followed by a blank (Markdown's bold or italic
  // at the start of a line, "1.5", "e.g.").
  void CheckList(const Layer& layer, std::string_view data, std::string_view list,
                 const Scope& scope) {
    const std::vector<std::string_view> lines = NonEmptyLines(list);
    if (lines.empty()) return;
    bool first_is_title = false;
    if (TitleLike(lines[0])) {
      // "# one\n# two\n" is a list written on purpose.
      const PatternMatch first = ReadListLine(lines[0]);
      first_is_title =
          lines.size() < 2 || !first.Ok || ReadListLine(lines[1]).Groups[2] != first.Groups[2];
      if (first_is_title) {
        Warn(layer, layer.Offset(lines[0]),
             TitleWithoutEmptyLine(layer, data, lines[0], "an item of a numbered list", scope));
      }
    }
    for (std::size_t i = first_is_title ? 1 : 0; i < lines.size(); ++i) {
      const PatternMatch read = ReadListLine(lines[i]);
      if (!read.Ok) continue;
      const std::string_view mark = read.Groups[2];
      const std::string_view text = read.Groups[5];
      if (mark.empty() || text.empty() || util::IsBlank(text.front())) continue;
      const bool unordered = LIST_MARKS.find(mark.back()) != std::string_view::npos;
      Warn(layer, layer.Offset(lines[i]),
           "the line " + Quoted(TrimView(lines[i])) + " becomes " +
               (unordered ? "a list item" : "an item of a numbered list") + " reading " +
               Quoted(TrimView(text)) +
               (i == 0 ? " (start the line with a space)"
                       : " (leave an empty line before it, and start it with a space)"));
    }
  }

  // A paragraph at the top of a block: a title without its empty line on
  // its first line, and what the lines after it would start.
  void CheckParagraph(const Layer& layer, std::string_view data, std::string_view paragraph,
                      const Scope& scope) {
    const std::vector<std::string_view> lines = NonEmptyLines(paragraph);
    if (!lines.empty() && TitleLike(lines[0])) {
      Warn(layer, layer.Offset(lines[0]),
           TitleWithoutEmptyLine(layer, data, lines[0], "a line of a paragraph", scope));
    }
    CheckFollowingLines(layer, data, paragraph, "paragraph");
  }

  // The lines of a paragraph or a quote: all of them are its text, so a
  // construct written on a line of their own after the first one is not
  // converted; a code fence that never closes is text too.
  void CheckFollowingLines(const Layer& layer, std::string_view data, std::string_view whole,
                           std::string_view holder) {
    const std::vector<std::string_view> lines = NonEmptyLines(whole);
    const std::string above = "is read as part of the " + std::string(holder) + " above";
    const std::string fix = " (leave an empty line before it)";
    std::size_t skip_to = 0;  // the end of a construct already reported
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      const std::size_t at = layer.Offset(line);
      if (at < skip_to) continue;
      const std::string_view rest = From(layer, data, line);
      const auto swallowed = [&](std::optional<std::size_t> length, const std::string& message) {
        Warn(layer, at, message);
        skip_to = at + length.value_or(line.size());
      };
      if (const std::string_view fence = CodeFenceAt(line); !fence.empty()) {
        const std::optional<std::size_t> code = MatchAtStart(code_block_, rest);
        if (!code) {
          Warn(layer, at,
               "this " + Quoted(fence) +
                   " fence is never closed, so the code block is read as ordinary text (close it "
                   "with a line that starts with " +
                   Quoted(fence) + ")");
        } else if (i > 0) {
          swallowed(code,
                    "this code block " + above + ": its fences and code become text of it" + fix);
        }
        continue;
      }
      if (i == 0) continue;
      if (holder == "quote" && line.starts_with('>')) {
        Warn(layer, at,
             "the \">\" that starts this line stays in the quote's text (write the quote's "
             "further lines without \">\")");
        continue;
      }
      if (TitleLike(line)) {
        swallowed(std::nullopt, Quoted(line) + " " + above + ", not as a title" + fix);
      } else if (const auto list = MatchAtStart(list_, rest); list && MarkdownListItem(line)) {
        swallowed(list, "this list " + above + ", not as a list" + fix);
      } else if (const auto table = MatchAtStart(table_, rest)) {
        swallowed(table, "this table " + above + ", not as a table" + fix);
      } else if (const auto quote = MatchAtStart(quote_, rest)) {
        swallowed(quote, "this quote " + above + ", not as a quote" + fix);
      } else if (const auto include = MatchAtStart(include_, rest)) {
        swallowed(include,
                  Quoted(line.substr(0, *include)) + " " + above + ", not as an include" + fix);
      } else if (const auto code_doc = MatchAtStart(code_doc_, rest)) {
        swallowed(code_doc, "this code documentation " + above + fix);
      } else if (const auto links = MatchAtStart(presentation_links_, rest)) {
        swallowed(links, "these presentation links are " + above.substr(3) + fix);
      }
    }
  }

  // "__" inside a word: Markdown leaves it, the converter underlines what
  // stands between two of them.
  void CheckUnderline(const Layer& layer, std::string_view data, std::size_t from, std::size_t to) {
    const bool inside =
        (from > 0 && IsWordByte(data[from - 1])) || (to < data.size() && IsWordByte(data[to]));
    if (!inside) return;
    std::size_t start = from;
    while (start > 0 && IsWordByte(data[start - 1])) --start;
    std::size_t end = to;
    while (end < data.size() && IsWordByte(data[end])) ++end;
    const std::string_view word = data.substr(start, end - start);
    const std::string_view marked = data.substr(from, to - from);
    Warn(layer, layer.Offset(data) + start,
         "in " + Quoted(word) + ", " + Quoted(marked) + " becomes an underlined " +
             Quoted(marked.substr(2, marked.size() - 4)) + " (write [[!" + std::string(word) +
             "]] to keep it as written)");
  }

  // Markdown's "[text](address)": the converter needs a blank after the
  // address, and without it reads "[text]" as "[target text]".
  void CheckLink(const Layer& layer, std::string_view data, std::size_t from, std::size_t to,
                 const PatternMatch& matches) {
    const std::string_view target = TrimView(matches.GetByGroup({11}, ""));
    if (target.empty()) return;
    const std::string_view after = data.substr(to);
    const std::size_t close = after.find_first_of("() \t\r\n", 1);
    if (!after.starts_with('(') || close == std::string_view::npos || close < 2 ||
        after[close] != ')') {
      return;
    }
    const std::string_view address = after.substr(1, close - 1);
    const std::string_view bracketed = data.substr(from + 1, to - from - 2);
    const std::string_view shown = TrimView(matches.GetByGroup({13}, ""));
    const std::string written(data.substr(from, to - from + close + 1));
    const std::string links =
        "links to " + Quoted(target) + (shown.empty() ? "" : " with the text " + Quoted(shown));
    if (from > 0 && data[from - 1] == '!') {
      Warn(layer, layer.Offset(data) + from - 1,
           Quoted("!" + written) + " is no image: it " + links + " (write ((!image " +
               std::string(address) + " \"" + std::string(bracketed) + "\")))");
      return;
    }
    Warn(layer, layer.Offset(data) + from,
         Quoted(written) + " " + links + ", and " + Quoted(after.substr(0, close + 1)) +
             " is not part of the link (write \"[" + std::string(address) + " " +
             std::string(bracketed) + "]\")");
  }

  // As Nuvel::ModuleInclude: the file is found from the including
  // document's folder; a cycle, a chain too deep or a page past its totals
  // gives the include no content.
  void Include(const Layer& layer, std::size_t at, std::string_view relative, const Scope& scope) {
    const std::string shown = Quoted("[[include " + std::string(relative) + "]]");
    const std::string new_path = GetDirectory(scope.path) + "/" + std::string(relative);
    const PatternMatch extension = Patterns.Match(new_path, Patterns.RE_EXTENSION);
    const std::string part_a(extension.Ok ? extension.Groups[1] : "");
    const std::string part_b(extension.Ok ? extension.Groups[2] : "");
    const bool outermost = chain_.empty();
    if (outermost) {
      std::error_code error;
      const bool file = fs::is_regular_file(fs::path(std::string(scope.path)), error);
      chain_.push_back(file ? FileKey(scope.path) : "");
      chain_names_.emplace_back(scope.path);
    }
    const std::string key = FileKey(new_path);
    // The file as warnings name it.
    const std::string name = fs::path(new_path).lexically_normal().string();
    const std::string none = ", so the include shows only its link";
    std::optional<std::string> content;
    if (std::find(chain_.begin(), chain_.end(), key) != chain_.end()) {
      std::string circle;
      for (std::size_t i = static_cast<std::size_t>(std::find(chain_.begin(), chain_.end(), key) -
                                                    chain_.begin());
           i < chain_.size(); ++i) {
        circle += chain_names_[i] + " -> ";
      }
      Warn(layer, at,
           shown + " comes back to a file that is already being included (" + circle + name + ")" +
               none + " (remove the include that closes the circle)");
    } else if (chain_.size() > NVL_CHOICES.max_include_depth) {
      Warn(layer, at,
           shown + " is nested more than " + std::to_string(NVL_CHOICES.max_include_depth) +
               " includes deep" + none + " (include it from a shallower file)");
    } else if (includes_read_ >= NVL_CHOICES.max_includes_per_page) {
      Warn(layer, at,
           shown + " comes after " + std::to_string(NVL_CHOICES.max_includes_per_page) +
               " includes in one page" + none + " (split the page)");
    } else {
      ++includes_read_;
      content = LoadFileUpTo(new_path, NVL_CHOICES.max_included_bytes_per_page - included_bytes_);
      std::error_code error;
      if (!PathExists(new_path)) {
        Warn(layer, at,
             shown + " names no file (" + InQuotes(name) + " does not exist)" + none +
                 " (correct the path: it is taken from the folder of the including file)");
      } else if (fs::is_directory(fs::path(new_path), error)) {
        Warn(layer, at,
             shown + " names a folder (" + InQuotes(name) + ")" + none + " (name a file)");
      } else if (!content) {
        Warn(layer, at,
             shown + " passes the " +
                 std::to_string(NVL_CHOICES.max_included_bytes_per_page >> 20) +
                 " MiB that the includes of one page may read" + none + " (split the page)");
      } else {
        included_bytes_ += content->size();
      }
    }
    if (content && !content->empty()) {
      Source included{name, key, std::move(*content), {}};
      included.line_starts = LineStarts(included.text);
      const Source& source = sources_.emplace_back(std::move(included));
      chain_.push_back(key);
      chain_names_.push_back(name);
      const std::string directory = GetDirectory(new_path);
      if (part_a + "." + part_b == "n.md") {
        Process(source, directory);
      } else if (part_b == "md") {
        included_as_text_.insert(key);
        const Layer read = ReadLayer(source, owned_);
        Analyse(read, read.text, NVL.RAW, Scope{directory, "file"});
      }
      chain_.pop_back();
      chain_names_.pop_back();
    }
    if (outermost) {
      chain_.clear();
      chain_names_.clear();
    }
  }

  const Nuvel& nuvel_;
  std::deque<Source>& sources_;
  std::vector<Finding>& findings_;
  std::set<std::string>& included_as_text_;
  const NVLModule& title_;
  const NVLModule& list_;
  const NVLModule& code_block_;
  const NVLModule& table_;
  const NVLModule& quote_;
  const NVLModule& include_;
  const NVLModule& code_doc_;
  const NVLModule& presentation_links_;
  // The key of each module, which tells Construct what it converts.
  std::map<const NVLModule*, std::string_view> keys_;
  // Texts made while reading, kept while their views are in use.
  std::deque<std::string> owned_;
  // As Conversion: the files being included, page first, with their
  // names; the includes that read a file, and their bytes; the nesting.
  util::Strings chain_;
  util::Strings chain_names_;
  std::size_t includes_read_ = 0;
  std::size_t included_bytes_ = 0;
  int inline_depth_ = 0;
};

void WalkFolder(const fs::path& folder, std::vector<std::string>& files,
                std::vector<std::string>& errors) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    entries.push_back(*entry);
  }
  if (error) {
    errors.push_back("cannot read " + folder.string() + ": " + error.message());
    return;
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  for (const fs::directory_entry& entry : entries) {
    if (entry.symlink_status(error).type() == fs::file_type::directory) {
      WalkFolder(entry.path(), files, errors);
    } else if (entry.path().filename().string().ends_with(".md") && entry.is_regular_file(error)) {
      files.push_back(entry.path().lexically_normal().string());
    }
  }
}

}  // namespace

std::string CheckWarning::Text() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": warning: " + message;
}

std::vector<CheckWarning> CheckDocuments(const Nuvel& nuvel,
                                         const std::vector<CheckedDocument>& documents) {
  std::deque<Source> sources;
  std::vector<Finding> findings;
  std::set<std::string> included_as_text;
  Walker walker(nuvel, sources, findings, included_as_text);
  // Each page's findings, to be left out when another page includes it as
  // text.
  std::vector<std::tuple<const Source*, std::size_t, std::size_t>> pages;
  for (const CheckedDocument& document : documents) {
    Source& page =
        sources.emplace_back(Source{document.file, FileKey(document.file), document.text, {}});
    page.line_starts = LineStarts(page.text);
    const std::size_t first = findings.size();
    walker.Page(page);
    pages.emplace_back(&page, first, findings.size());
  }
  std::vector<bool> kept(findings.size(), true);
  for (const auto& [page, first, last] : pages) {
    if (!included_as_text.contains(page->key)) continue;
    std::fill(kept.begin() + static_cast<std::ptrdiff_t>(first),
              kept.begin() + static_cast<std::ptrdiff_t>(last), false);
  }

  struct Placed {
    std::size_t file_order;
    std::size_t line;
    std::size_t column;
    const Finding* finding;
  };
  std::map<std::string, std::size_t> file_order;
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (!kept[i]) continue;
    const Finding& finding = findings[i];
    const Source& source = *finding.source;
    const std::size_t order = file_order.try_emplace(source.key, file_order.size()).first->second;
    const auto next =
        std::upper_bound(source.line_starts.begin(), source.line_starts.end(), finding.offset);
    const std::size_t line = static_cast<std::size_t>(next - source.line_starts.begin());
    placed.push_back({order, line, finding.offset - source.line_starts[line - 1] + 1, &finding});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.file_order, a.line, a.column) < std::tie(b.file_order, b.line, b.column);
  });
  std::vector<CheckWarning> warnings;
  std::set<std::tuple<std::size_t, std::size_t, std::size_t, std::string_view>> given;
  for (const Placed& place : placed) {
    if (!given.emplace(place.file_order, place.line, place.column, place.finding->message).second) {
      continue;
    }
    warnings.push_back(
        {place.finding->source->name, place.line, place.column, place.finding->message});
  }
  return warnings;
}

std::vector<std::string> DocumentsIn(const std::vector<std::string>& arguments,
                                     std::vector<std::string>& errors) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    std::error_code error;
    if (!fs::is_directory(fs::path(argument), error)) {
      // Read as a document, which says why when it cannot be.
      files.push_back(argument);
      continue;
    }
    const std::size_t before = files.size();
    const std::size_t errors_before = errors.size();
    WalkFolder(argument, files, errors);
    if (files.size() == before && errors.size() == errors_before) {
      errors.push_back(argument + " holds no .md file");
    }
  }
  return files;
}

}  // namespace zel::nuvel
