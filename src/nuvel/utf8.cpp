#include "nuvel/utf8.hpp"

#include <cstdint>
#include <cstring>

#include "util/utf8.hpp"

namespace zel::nuvel {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

std::optional<std::string> ToValidUTF8(std::string_view text) {
  std::size_t at = 0;
  // Most text is ASCII: read thirty-two bytes a step, one test for four
  // words, up to the first byte past ASCII.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  for (std::uint64_t words[4]; at + sizeof words <= text.size(); at += sizeof words) {
    std::memcpy(words, text.data() + at, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0) break;
  }
  while (at < text.size()) {
    // Eight ASCII bytes at a time.
    std::uint64_t word = 0;
    if (at + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & kHighBits) == 0) {
        at += sizeof word;
        continue;
      }
    }
    const std::size_t length = util::WellFormedUTF8Length(text, at);
    if (length == 0) break;
    at += length;
  }
  if (at == text.size()) return std::nullopt;
  std::string valid(text.substr(0, at));
  valid.reserve(text.size() + 16);
  while (at < text.size()) {
    const std::size_t length = util::WellFormedUTF8Length(text, at);
    if (length == 0) {
      valid += kReplacementCharacter;
      ++at;
    } else {
      valid.append(text.substr(at, length));
      at += length;
    }
  }
  return valid;
}

}  // namespace zel::nuvel
