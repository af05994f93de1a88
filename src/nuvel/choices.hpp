// The values the converter settles for itself, kept in one place: the hosts
// that name video and audio services, how deep includes may go, the public
// site that presentation links rewrite for local development, and what a few
// constructs give when their text leaves the result open.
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
