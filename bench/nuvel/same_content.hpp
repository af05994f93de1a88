// Benchmark documents that hold the same content in two markups, Nuvel and
// CommonMark, so that two converters can be compared on the same work:
// titles, paragraphs with bold, italic, inline code and links, nested and
// ordered lists, tables, code blocks and quotes. Both texts are written from
// one content model, section by section, so they cannot drift apart.
//
//   const zel::bench::SameContent texts = zel::bench::MakeSameContent(200'000);
//   Convert(texts.nuvel);                                   // one Nuvel block
//   cmark_markdown_to_html(texts.commonmark.data(), ...);   // the same content
//
// CommonMark has no tables: the table is written as a pipe table, which a
// CommonMark converter reads as a paragraph of text.
#pragma once

#include <cstddef>
#include <string>

namespace zel::bench {

struct SameContent {
  std::string nuvel;
  std::string commonmark;
};

// Sections are added until the Nuvel text holds at least size bytes.
SameContent MakeSameContent(std::size_t size);

}  // namespace zel::bench
