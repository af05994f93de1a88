#include "nuvel/patterns.hpp"

#include <cstring>

#include <boost/container/small_vector.hpp>

#include "nuvel/constants.hpp"
#include "nuvel/matchers.hpp"
#include "util/ascii.hpp"
#include "util/patterns.hpp"
#include "util/replace_each.hpp"
#include "util/text.hpp"

namespace zel::nuvel {

const PatternsModel Patterns;

namespace {

RE2::Options PatternOptions() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

std::string BlockMarkPattern() {
  return "(?mi)^[ \\t]*((\" ?){3}|(\\' ?){3}|(` ?){3})[ \\t]*(nvl|nuvel)|" +
         std::string(RE_BLOCK_HTML_PATTERN);
}

}  // namespace

std::string Trim(std::string_view _string) {
  return util::Trim(_string);
}

std::string_view TrimView(std::string_view _string) {
  // Compared byte by byte: find_first_not_of would search the four blanks
  // with a call per byte.
  std::size_t first = 0;
  std::size_t last = _string.size();
  while (first < last && util::IsBlankOrLineBreak(_string[first])) ++first;
  while (last > first && util::IsBlankOrLineBreak(_string[last - 1])) --last;
  return _string.substr(first, last - first);
}

std::string_view PatternMatch::GetByGroup(std::initializer_list<std::size_t> is,
                                          std::string_view _default) const {
  for (const std::size_t i : is) {
    if (i < Groups.size() && !Groups[i].empty()) return Groups[i];
  }
  return _default;
}

PatternsModel::PatternsModel()
    : RE_BLOCK_HTML("(?mi)" + std::string(RE_BLOCK_HTML_PATTERN), PatternOptions()),
      RE_BLOCK_MARK(BlockMarkPattern(), PatternOptions()),
      RE_NEW_LINES("[\\r\\n]+", PatternOptions()),
      RE_NEW_LINE("\\n|\\r\\n|\\r", PatternOptions()),
      RE_STARTED_WHITE_SPACES("^[ \\t]*", PatternOptions()),
      RE_LINES("(?m)^[^\\r\\n]+", PatternOptions()),
      RE_LIST_LINE("(?mi)^([ \\t]*)(([\\-\\*#\\+]+)|([0-9]+|[a-z]+)\\.)?(.*)$", PatternOptions()),
      RE_TABLE_LINE(
          "(?m)^\\|([^\\r\\n\"\\']+|\"([^\"\\\\\\\\]+|\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)*\"|\\'([^\\'"
          "\\\\\\\\]+|\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)*\\')*[\\r\\n]*",
          PatternOptions()),
      RE_TABLE_ITEM(
          "(\\|+)(([^\\|\\'\\\"]+|\"([^\"\\\\\\\\]+|\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)*\"|\\'([^\\'"
          "\\\\\\\\]+|\\\\\\\\(.|[\\r\\n])|[\\r\\n]+)*\\')*)",
          PatternOptions()),
      RE_OPTIONS(
          "(?im)^`{3}[ \\t]*n(?:vl|uvel)-options[ "
          "\\t]*(?:\\n|\\r\\n|\\r)((?:[^\\r\\n`]+|[\\r\\n]+|`{"
          "1,2}[^`])*)`{3}",
          PatternOptions()),
      RE_OPTION("(?m)^([^=\\r\\n]+)=([^\\r\\n]*)$", PatternOptions()),
      RE_EXTENSION("(?:([^\\.\\/\\\\\\\\]+)\\.)?([^\\.\\/\\\\\\\\]+)$", PatternOptions()),
      RE_CHARACTERS_NO_ID("(?i)[^a-z0-9]+", PatternOptions()),
      RE_PHONE_NUMBER("^\\+?[0-9 ]{5,22}$", PatternOptions()),
      RE_EMAIL_ADDRESS("^[a-z\\.0-9_\\-]+@[a-z\\.0-9_\\-]+\\.[a-z0-9]+$", PatternOptions()),
      RE_CLASS_ATTRIBUTE("(?i)([^a-z0-9_\\-]|^)(class=\")([^\"]+)(\")", PatternOptions()),
      RE_WHITE_SPACES("[ \\t]+", PatternOptions()),
      RE_LINE_MARKS("(?i)[\\*#~\\-_]+|\\[[ \\-x]\\]|\\([ \\-x]\\)", PatternOptions()),
      RE_INTEGER("^[0-9]+$", PatternOptions()),
      RE_CODE_DOC(
          "^(\\[([^\\]]+)\\][ \\t]+)?([\\!\\?=\\&\\*]{0,3})(([^\\(\\[\\]\\?\\!]+)([\\:\\.]))([^"
          "\\(\\.\\:\\[\\]\\=]+)(\\(((.+|[\\r\\n]+)*)\\)|[ \\t]*=[ \\t]*((.+|[\\r\\n]+)*))?",
          PatternOptions()),
      RE_CODE_DOC_ARGUMENTS("([\\!\\?\\&\\*]{0,2})([^=]+)[ \\t]+([^=]+)(=(.+))?", PatternOptions()),
      RE_CODE_DOC_SUBARGUMENTS("<([^<>]+)>|(\"[^\"]*\"|\\'[^\\']*\\')", PatternOptions()),
      RE_START_WITH_WHITE_SPACES("(?m)^[ \\t]", PatternOptions()),
      RE_DOMAIN("^[^\\:]+\\:\\/{2}[^\\/]+", PatternOptions()),
      RE_PROTOCOL("(?i)^([a-z0-9_\\-]+)\\:", PatternOptions()),
      RE_TRACE_STACK(
          "[\\n\\r](([^\\.\\(\\s]+|\\..)+)\\([^\\n\\r]+[\\r\\n]+\\s+([^\\:\\s]+)\\:([0-9]+)",
          PatternOptions()) {}

namespace {

// The record of a match whose text is whole, placed where that text first
// occurs in text from `from` on; not Ok when it occurs nowhere there.
PatternMatch Located(std::string_view text, std::string_view whole, std::size_t from) {
  PatternMatch match;
  std::size_t index = std::string_view::npos;
  if (from > text.size()) return match;
  if (whole.data() >= text.data() + from &&
      whole.data() + whole.size() <= text.data() + text.size()) {
    // group 0 lies inside text: an earlier occurrence of it ends before
    // the match itself ends, and without one the match is the first. No
    // search reads past what RE2 read.
    const auto at = static_cast<std::size_t>(whole.data() - text.data());
    if (whole.empty()) {
      index = from;
    } else if (at == from) {
      // Nothing before it to hold its text: mostly a search finds its
      // match where it begins.
      index = at;
    } else {
      index = FirstOccurrence(text.substr(from, at + whole.size() - 1 - from), whole);
      index = index == std::string_view::npos ? at : from + index;
    }
  } else {
    index = FirstOccurrence(text.substr(from), whole);
    if (index == std::string_view::npos) return match;
    index += from;
  }
  match.String = text;
  match.Groups.emplace_back(whole);
  match.Span = {index, index + whole.size()};
  match.Ok = true;
  return match;
}

}  // namespace

PatternMatch PatternsModel::GetMatches(std::string_view text, MatchGroups* groups,
                                       std::size_t from) const {
  if (groups == nullptr || groups->empty()) return PatternMatch();
  PatternMatch match = Located(text, groups->front(), from);
  if (match.Ok && groups->size() > 1) match.Groups = std::move(*groups);
  return match;
}

PatternMatch PatternsModel::Match(std::string_view text, const RE2& pattern,
                                  std::size_t from) const {
  const int count = pattern.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(count));
  if (from > text.size() || !pattern.Match(re2::StringPiece(text.data(), text.size()), from,
                                           text.size(), RE2::UNANCHORED, pieces.data(), count)) {
    return GetMatches(text, nullptr);
  }
  MatchGroups groups;
  for (const re2::StringPiece& piece : pieces) {
    // A group that took no part has no data; it reads as "".
    groups.emplace_back(piece.data() == nullptr ? std::string_view()
                                                : std::string_view(piece.data(), piece.size()));
  }
  return GetMatches(text, &groups, from);
}

PatternMatch PatternsModel::Find(std::string_view text, const RE2& pattern, std::size_t from,
                                 Matcher matcher, const SearchScope& scope) const {
  re2::StringPiece whole;
  std::size_t start = 0;
  std::size_t end = 0;
  const Found known = matcher == nullptr ? Found::kUnknown : matcher(text, from, scope, start, end);
  if (known == Found::kNone) return GetMatches(text, nullptr);
  if (known == Found::kLater) {
    PatternMatch later;
    later.later = true;
    later.Span = {start, start};
    return later;
  }
  if (known == Found::kMatch) {
    whole = re2::StringPiece(text.data() + start, end - start);
  } else {
    const re2::StringPiece subject(text.data(), text.size());
    // No match starts before from: one starting there is the leftmost, and
    // an anchored search finds it without the backward pass that an
    // unanchored one makes to find where its match starts.
    const bool found = from <= text.size() &&
                       (pattern.Match(subject, from, text.size(), RE2::ANCHOR_START, &whole, 1) ||
                        (from < text.size() && pattern.Match(subject, from + 1, text.size(),
                                                             RE2::UNANCHORED, &whole, 1)));
    if (!found) return GetMatches(text, nullptr);
  }
  PatternMatch match = Located(text, std::string_view(whole.data(), whole.size()), from);
  if (match.Ok && pattern.NumberOfCapturingGroups() > 0) {
    match.unread.pattern = &pattern;
    match.unread.start = static_cast<std::size_t>(whole.data() - text.data());
    match.unread.end = match.unread.start + whole.size();
  }
  return match;
}

bool PatternsModel::Holds(std::string_view text, const RE2& pattern, Matcher matcher) const {
  std::size_t start = 0;
  std::size_t end = 0;
  const Found known = matcher(text, 0, SearchScope(), start, end);
  if (known != Found::kUnknown) return known == Found::kMatch;
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern);
}

bool PatternsModel::FindSpan(std::string_view text, const RE2& pattern, Matcher matcher,
                             std::array<std::size_t, 2>& span) const {
  std::size_t start = 0;
  std::size_t end = 0;
  const Found known =
      matcher == nullptr ? Found::kUnknown : matcher(text, 0, SearchScope(), start, end);
  if (known == Found::kNone) return false;
  if (known == Found::kUnknown) {
    const PatternMatch match = Find(text, pattern, 0);
    span = match.Span;
    return match.Ok;
  }
  // As GetMatches places it: the first occurrence of the match's text,
  // which a match at the start of text is.
  std::size_t index = end > start ? start : 0;
  if (end > start && start > 0) {
    const std::size_t earlier =
        FirstOccurrence(text.substr(0, end - 1), text.substr(start, end - start));
    if (earlier != std::string_view::npos) index = earlier;
  }
  span = {index, index + (end - start)};
  return true;
}

void PatternsModel::ReadGroups(PatternMatch& match, GroupReader reader) const {
  PatternMatch::Unread unread = std::move(match.unread);
  match.unread = {};
  if (unread.pattern == nullptr || !match.Ok) return;
  const int count = unread.pattern->NumberOfCapturingGroups() + 1;
  const auto read = [&](MatchGroups& groups) {
    groups.assign(static_cast<std::size_t>(count), std::string_view());
    if (reader != nullptr && reader(match.String, unread.start, unread.end, groups)) return;
    // Room for the groups of every pattern of the converter without a heap
    // allocation.
    boost::container::small_vector<re2::StringPiece, 16> pieces(static_cast<std::size_t>(count));
    // The match found is the leftmost-first one, so among the matches of
    // exactly its bytes, read in the same text, it is the first: the same
    // groups as a full search.
    const bool found =
        unread.pattern->Match(re2::StringPiece(match.String.data(), match.String.size()),
                              unread.start, unread.end, RE2::ANCHOR_BOTH, pieces.data(), count);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const re2::StringPiece& piece = pieces[i];
      groups[i] = !found || piece.data() == nullptr ? std::string_view()
                                                    : std::string_view(piece.data(), piece.size());
    }
  };
  if (unread.keep == 0) {
    // All the groups are kept mostly: they are read straight into the
    // record, group 0 kept as it is.
    const std::string_view whole = match.Groups.empty() ? std::string_view() : match.Groups.front();
    read(match.Groups);
    match.Groups.front() = whole;
    return;
  }
  MatchGroups groups;
  read(groups);
  const std::string_view kept_group =
      unread.keep < count ? groups[static_cast<std::size_t>(unread.keep)] : std::string_view();
  match.Groups.resize(1);
  match.Groups.push_back(kept_group);
}

std::string PatternsModel::Replace(std::string_view text, const RE2& pattern,
                                   const Replacer& new_value) const {
  PatternMatch match;
  return util::ReplaceEach(
      text,
      [&](std::string_view rest, std::size_t& start, std::size_t& end) {
        match = Match(rest, pattern);
        start = match.Span[0];
        end = match.Span[1];
        return match.Ok;
      },
      [&](std::string& out) {
        if (new_value) out += new_value(match);
      });
}

std::string PatternsModel::Replace(std::string_view text, const RE2& pattern,
                                   std::string_view new_value, Matcher matcher) const {
  // Only the places of the matches are used: with a matcher they are found
  // without a match record.
  return util::ReplaceEach(
      text,
      [&](std::string_view rest, std::size_t& start, std::size_t& end) {
        std::array<std::size_t, 2> span{};
        bool found = false;
        if (matcher != nullptr) {
          found = FindSpan(rest, pattern, matcher, span);
        } else {
          const PatternMatch match = Match(rest, pattern);
          span = match.Span;
          found = match.Ok;
        }
        start = span[0];
        end = span[1];
        return found;
      },
      [new_value](std::string& out) { out += new_value; });
}

std::string PatternsModel::Replace(std::string_view text, const RE2& pattern,
                                   const util::Value& new_value) const {
  if (const util::Function* function = new_value.get_if<util::Function>();
      function != nullptr && function->callable) {
    if (const auto* replacer = std::any_cast<Replacer>(function->callable.get())) {
      return Replace(text, pattern, *replacer);
    }
  }
  if (const std::string* fixed = new_value.get_if<std::string>()) {
    return Replace(text, pattern, std::string_view(*fixed));
  }
  return Replace(text, pattern, Replacer());
}

}  // namespace zel::nuvel
