// Inputs built to make a pattern engine work hard: long runs of marks, marks
// that never close, marks whose matches overlap and nest, lines that end in
// "\r" alone. Each is one piece repeated, after a head and before a tail, in
// one block; the converter must stay linear on every one.
//
//   for (const zel::bench::Pathological& input : zel::bench::PathologicalInputs()) {
//     Convert(zel::bench::PathologicalDocument(input, 1 << 20));
//   }
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zel::bench {

struct Pathological {
  std::string_view name;
  std::string_view piece;
  std::string_view head;
  std::string_view tail;
};

std::span<const Pathological> PathologicalInputs();

// "```nvl", the head, the piece repeated to at least size bytes, the tail
// and the closing fence.
std::string PathologicalDocument(const Pathological& input, std::size_t size);

}  // namespace zel::bench
