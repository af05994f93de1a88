#include "nuvel/nuvel.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nuvel/engine.hpp"
#include "nuvel/module_table.hpp"
#include "nuvel/text.hpp"
#include "nuvel/utf8.hpp"
#include "util/ascii.hpp"
#include "util/patterns.hpp"

namespace zel::nuvel {

namespace {

// Every fence a block opener can have: three quotes, apostrophes or
// backticks, each optionally followed by one space.
std::vector<std::string> Fences() {
  std::vector<std::string> fences;
  for (const char mark : {'"', '\'', '`'}) {
    for (int spaces = 0; spaces < 8; ++spaces) {
      std::string fence;
      for (int i = 0; i < 3; ++i) {
        fence += mark;
        if ((spaces >> i) & 1) fence += ' ';
      }
      fences.push_back(fence);
    }
  }
  return fences;
}

// Where the closing fence of a block can be sought from in text: the
// closing pattern "(?m)^\\s*" + fence matches from a line start through
// white space to the fence, so neither it nor its text can start before
// the white space that precedes the fence's first occurrence. npos when
// the fence does not occur.
std::size_t CloserSearchStart(std::string_view text, std::string_view fence) {
  std::size_t start = text.find(fence);
  if (start == std::string_view::npos) return start;
  // "\\s" is [\t\n\f\r ].
  while (start > 0 &&
         std::string_view(" \t\n\f\r").find(text[start - 1]) != std::string_view::npos) {
    --start;
  }
  return start;
}

// Whether text may hold an options block: its opening line names
// "-options", in any case (and "s" may be written as the long s, which a
// case-insensitive pattern takes for it).
bool MayHoldOptions(std::string_view text) {
  for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
    static constexpr std::string_view kWord = "option";
    std::size_t i = 0;
    while (i < kWord.size() && at + 1 + i < text.size() &&
           util::ToASCIILower(text[at + 1 + i]) == kWord[i]) {
      ++i;
    }
    if (i < kWord.size()) continue;
    const std::string_view rest = text.substr(at + 1 + kWord.size());
    if (rest.starts_with("s") || rest.starts_with("S") || rest.starts_with("\xC5\xBF")) return true;
  }
  return false;
}

}  // namespace

Nuvel NewNuvel() {
  Nuvel nuvel;
  std::vector<const NVLModule*> ordered;
  for (KeyedModule& row : NewModuleTable()) {
    nuvel.keys.push_back(row.key);
    ordered.push_back(
        &nuvel.modules.emplace(std::move(row.key), std::move(row.module)).first->second);
  }
  nuvel.selection_ = ModuleSelection(ordered);
  for (const std::string& fence : Fences()) {
    nuvel.fence_closers_.emplace(fence,
                                 std::make_unique<const util::LazyPattern>("(?m)^\\s*" + fence));
  }
  return nuvel;
}

ProcessResult Nuvel::Process(std::string_view data, int language, std::string_view path,
                             FileRefusal refuses) const {
  Conversion conversion;
  conversion.refuses = std::move(refuses);
  ProcessResult result = Process(conversion, data, language, path);
  result.files = std::move(conversion.files);
  return result;
}

ProcessResult Nuvel::Process(Conversion& conversion, std::string_view data, int language,
                             std::string_view path) const {
  ProcessResult result;
  // The document is copied only when it changes: its invalid bytes
  // replaced or its options block removed.
  std::optional<std::string> owned = ToValidUTF8(data);
  std::string_view document = owned ? std::string_view(*owned) : data;

  const PatternMatch options =
      MayHoldOptions(document) ? Patterns.Match(document, Patterns.RE_OPTIONS) : PatternMatch();
  if (options.Ok) {
    std::string_view lines = options.Groups[1];
    while (true) {
      const PatternMatch option = Patterns.Match(lines, Patterns.RE_OPTION);
      if (!option.Ok) break;
      result.variables.insert_or_assign(Trim(option.Groups[1]),
                                        util::Value(Trim(option.Groups[2])));
      lines.remove_prefix(option.Span[1]);
    }
    std::string without(document.substr(0, options.Span[0]));
    without.append(document.substr(options.Span[1]));
    owned = std::move(without);
    document = *owned;
  }

  // The page is mostly longer than its text, about two and a half times in
  // plain prose with a few blocks: growing it by steps from nothing copies
  // it again and again, and room for only twice the text still copies the
  // whole page once, near its end.
  result.html.reserve(3 * document.size());
  std::string_view remainder = document;
  // Nothing left holds no block: an empty document never compiles the
  // block pattern.
  while (!remainder.empty()) {
    const PatternMatch mark = Patterns.Match(remainder, Patterns.RE_BLOCK_MARK);
    if (!mark.Ok) break;
    result.html.append(remainder.substr(0, mark.Span[0]));
    const std::string_view fence = mark.Groups[1];
    const RE2& closer = BlockCloser(fence);
    remainder.remove_prefix(mark.Span[1]);
    const PatternMatch close =
        Patterns.Match(remainder, closer, fence.empty() ? 0 : CloserSearchStart(remainder, fence));
    if (!close.Ok) {
      BuildInto(conversion, remainder, language, path, result.html);
      return result;
    }
    BuildInto(conversion, remainder.substr(0, close.Span[0]), language, path, result.html);
    remainder.remove_prefix(close.Span[1]);
  }
  result.html.append(remainder);
  return result;
}

const RE2& Nuvel::BlockCloser(std::string_view fence) const {
  if (fence.empty()) return Patterns.RE_BLOCK_MARK;
  return **fence_closers_.find(fence)->second;
}

std::string Nuvel::build(Conversion& conversion, std::string_view data, int language,
                         std::string_view path) const {
  std::string output;
  BuildInto(conversion, data, language, path, output);
  return output;
}

void Nuvel::BuildInto(Conversion& conversion, std::string_view data, int language,
                      std::string_view path, std::string& output) const {
  if (!WantsHTML(language)) return;
  output +=
      "<div class=\"nvl nuvel\" data-dictionary-processed=\"false\" "
      "data-menu-processed=\"false\">";
  if (DefaultTabulation(data) == 0) {
    AnalyseInto(conversion, data, language, NVL.RAW, path, output);
  } else {
    AnalyseInto(conversion, NVLRemoveDefaultTabulations(data), language, NVL.RAW, path, output);
  }
  output += "<div class=\"nvl-process-and-loaded\"></div></div>";
}

}  // namespace zel::nuvel
