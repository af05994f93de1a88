// The values the converter settles for itself, kept in one place: the hosts
// that name video and audio services, how deep and how far includes may go,
// the public site that presentation links rewrite for local development, and
// what a few constructs give when their text leaves the result open.
//
//   if (first_source.find(NVL_CHOICES.vimeo_host) != std::string_view::npos) ...
//
// Compile-time constants, safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zel::nuvel {

struct NVLChoices {
  // A video or audio source holding one of these (anywhere, a plain
  // substring) is left to the page script as a service placeholder.
  std::string_view youtube_host = "youtube.com";
  std::string_view youtube_short_host = "youtu.be";
  std::string_view vimeo_host = "vimeo.com";
  std::string_view soundcloud_host = "soundcloud.com";

  // A chain of includes deeper than this, or one that comes back to a file
  // it is already including, would never end (a file including itself) or
  // grow without bound: such an include keeps its section and link and gets
  // no content.
  std::size_t max_include_depth = 16;
  // A tree of includes grows as a power of its depth: 17 files of 60 bytes,
  // each including the next twice, make 2^17 includes and 41 MB of page;
  // with three a file the conversion never ends. Past either total of one page (its own
  // includes and theirs), an include keeps its section and link and gets no
  // content, as a cycle does.
  // Includes that read a file: a real page has a few dozen.
  std::size_t max_includes_per_page = 1000;
  // Bytes those includes read: far past any page written by hand, small
  // enough that converting them stays a short request.
  std::size_t max_included_bytes_per_page = std::size_t{16} << 20;

  // Presentation links on the public site also get variants on these local
  // development domains, in this order.
  std::string_view public_domain = "example.org";
  std::array<std::string_view, 3> local_suffixes{"local", "localhost", "test"};
  // A link without scheme and host has no origin of its own: its favicon is
  // asked from the page's own site.
  std::string_view origin_without_host = "";

  // A code block whose body holds no line break (fences on one line) shows
  // this many lines instead of a negative count.
  int lines_without_line_break = 0;

  // A code documentation mark whose signature cannot be read stays in the
  // page as written, so the writer sees what to fix.
  bool unreadable_code_doc_as_written = true;

  // An include target without extension parts (ending in ".", "/" or "\\")
  // is no Nuvel document: its content is inserted unconverted, as for any
  // other file that is not ".md".
};

inline constexpr NVLChoices NVL_CHOICES{};

}  // namespace zel::nuvel
