/*
 * Holds the shared Patterns model and turns RE2 searches into PatternMatch records. Match runs one
 * unanchored leftmost search and hands the sub-match views to GetMatches, which builds the record.
 * Both Replace overloads and ReplaceAppending go through ReplaceMatches, which drives ReplaceEach
 * by calling Match on whatever text is left after each match and letting the caller write each
 * replacement.
 */
#include "util/patterns.hpp"

#include <cstdio>
#include <cstdlib>

#include "util/replace_each.hpp"

namespace zel::util {

// The single model every service reads, constructed before main.
const PatternsModel Patterns;

// Prints the pattern and RE2's error to stderr and aborts, so a fixed pattern that does not
// compile stops the process instead of silently matching nothing.
void CheckPattern(const RE2& pattern) {
  if (!pattern.ok()) {
    std::fprintf(stderr, "pattern %s: %s\n", pattern.pattern().c_str(), pattern.error().c_str());
    std::abort();
  }
}

namespace {

// RE2 then does not log compile errors itself; CheckPattern reports them instead.
RE2::Options PatternOptions() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// Runs the leftmost search and hands the sub-matches to GetMatches.
PatternMatch Search(const PatternsModel& model, std::string_view text, const RE2& pattern) {
  // One slot more than the capture groups, because slot 0 receives the whole match.
  const int count = pattern.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(count));
  if (!pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                     pieces.data(), count)) {
    return model.GetMatches(text, nullptr);
  }
  std::vector<std::string_view> groups;
  groups.reserve(pieces.size());
  // Each view points into text, which GetMatches relies on to place group 0; a group that took no
  // part has an empty piece and becomes "".
  for (const re2::StringPiece& piece : pieces) groups.emplace_back(piece.data(), piece.size());
  return model.GetMatches(text, &groups);
}

// The loop of ReplaceEach over the leftmost match of pattern; emit writes
// what takes the place of each.
template <class Emit>
std::string ReplaceMatches(const PatternsModel& model, std::string_view text, const RE2& pattern,
                           Emit emit) {
  // Both lambdas share this record: find stores the match it just found, and ReplaceEach calls
  // emit right after a successful find, so emit always replaces that same match.
  PatternMatch match;
  return ReplaceEach(
      text,
      [&](std::string_view rest, std::size_t& start, std::size_t& end) {
        match = model.Match(rest, pattern);
        if (!match.Ok) return false;  // Span is empty then
        // Match runs on rest, so Span holds the start within rest and the length: for rest "x12y"
        // and a digit-run pattern, start 1 and length 2 give end 3, and the remaining text becomes
        // "y".
        start = static_cast<std::size_t>(match.Span[0]);
        end = start + static_cast<std::size_t>(match.Span[1]);
        return true;
      },
      [&](std::string& out) { emit(match, out); });
}

}  // namespace

PatternsModel::PatternsModel()
    : RE_PARENT_PATH("^(.+)[\\/\\\\][^\\/\\\\]+$", PatternOptions()),
      RE_SLASH("[\\/\\\\]+", PatternOptions()),
      RE_KEY("(?i)^[a-z0-9_]+$", PatternOptions()),
      RE_PASCAL_KEY("(?i)^[a-z0-9_\\-]+$", PatternOptions()),
      RE_STRING_VARIABLES("(?i)\\{([a-z0-9_]+)\\}", PatternOptions()),
      RE_ROUTE(
          "(?i)^(?:([^\\:]+)\\:)?([^ ]+) +(?:([^ \\:]+)\\:([^ ]+)|([a-z0-9_]+)|([^ ]+))(?: "
          "+(?:\\*|([^\\s]+))(?: ([^\\s]+)))?$",
          PatternOptions()),
      RE_ROUTES_FORMAT(
          "(?i)\\{([a-z0-9_]+)\\}|([\\\\\\/\\-\\{\\[\\]\\}\\\\(\\)\\*\\^\\|\\!\\?\\+\\.\\:\\$])",
          PatternOptions()),
      RE_TRACE_STACK(
          "[\\n\\r](([^\\.\\(\\s]+|\\..)+)\\([^\\n\\r]+[\\r\\n]+\\s+([^\\:\\s]+)\\:([0-9]+)",
          PatternOptions()),
      RE_EXTENSION("\\.([^\\.\\/\\\\]+)$", PatternOptions()),
      // "{{" and "}}" are spelled out: this RE2 reads "\\{2}" as the literal
      // text "{2}" instead of a brace repeated twice.
      RE_VIEWS_STRING_VARIABLES(
          "(?i)\\{([a-z0-9_]+)\\}|\\{\\{((?:[a-z0-9_]+|\\{[a-z0-9_]+\\})+)\\}\\}",
          PatternOptions()),
      RE_ATTRIBUTE_BAD_SET_CHARACTERS("(?i)[^a-z0-9]+", PatternOptions()),
      RE_SPACES(" +", PatternOptions()) {}

PatternMatch PatternsModel::GetMatches(std::string_view text,
                                       const std::vector<std::string_view>* groups) const {
  PatternMatch match;
  // A null pointer and an empty list both mean no match and give the default record.
  if (groups == nullptr || groups->empty()) return match;
  const std::string_view whole = groups->front();
  // The start is where group 0's text first occurs, which for every pattern
  // of the system is the match itself; when group 0 lies inside text the
  // search can stop at its end.
  std::string_view searched = text;
  if (whole.data() >= text.data() && whole.data() + whole.size() <= text.data() + text.size()) {
    searched = text.substr(0, static_cast<std::size_t>(whole.data() - text.data()) + whole.size());
  }
  const std::size_t found = searched.find(whole);
  // The start is -1 when group 0's text does not occur in text at all.
  const std::int64_t start =
      found == std::string_view::npos ? -1 : static_cast<std::int64_t>(found);
  match.String = std::string(text);
  match.Span = {start, static_cast<std::int64_t>(whole.size())};
  match.Ok = true;
  match.Groups.reserve(groups->size());
  for (std::string_view group : *groups) match.Groups.emplace_back(group);
  return match;
}

PatternMatch PatternsModel::Match(std::string_view text, const RE2& pattern) const {
  return Search(*this, text, pattern);
}

std::string PatternsModel::Replace(std::string_view text, const RE2& pattern,
                                   const Replacer& to) const {
  // An empty Replacer writes nothing, so each match is removed.
  return ReplaceMatches(*this, text, pattern, [&to](const PatternMatch& match, std::string& out) {
    if (to) out += to(match);
  });
}

std::string PatternsModel::ReplaceAppending(std::string_view text, const RE2& pattern,
                                            const Appender& to) const {
  // The Appender writes into the result string itself; an empty one removes each match.
  return ReplaceMatches(*this, text, pattern, [&to](const PatternMatch& match, std::string& out) {
    if (to) to(match, out);
  });
}

std::string PatternsModel::Replace(std::string_view text, const RE2& pattern,
                                   const Value& to) const {
  // A function value is used only when it holds exactly a Replacer; any other callable falls
  // through to the fixed-text case below.
  if (const Function* function = to.get_if<Function>(); function && function->callable) {
    if (const auto* replacer = std::any_cast<Replacer>(function->callable.get())) {
      return Replace(text, pattern, *replacer);
    }
  }
  const std::string* fixed = to.get_if<std::string>();
  // fixed is null for any non-string value, and each match is then replaced by nothing:
  // Replace("a1b22c", a digit-run pattern, Value(5.0)) gives "abc".
  return ReplaceMatches(*this, text, pattern, [fixed](const PatternMatch&, std::string& out) {
    if (fixed != nullptr) out += *fixed;
  });
}

}  // namespace zel::util
