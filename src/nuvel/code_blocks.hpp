// Helpers of the code block modules (the modules themselves, code blocks and
// code sample blocks, are operations of `Nuvel`): what a fenced block's match
// holds, and one item of the small data list shown above its code.
//
//   CodeBlockData data = GetCodeBlockData(Patterns.Match("```Py\nx\n```", code_block));
//   data.type == "py";  data.body == "\nx\n"
//   code_block_data("lines", "1", NVL.HTML)
//     == "<li data-i18n=\"lines\" ...><span class=\"value\">1</span></li>"
//
// Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "nuvel/patterns.hpp"

namespace zel::nuvel {

struct CodeBlockData {
  std::string type;       // the info line in lower case; "unamed" without one; "" when empty
  std::string_view body;  // from the line break after the info line to the closing fence
};

// The type and body of a match of the code block pattern, whichever of its
// six fences matched.
CodeBlockData GetCodeBlockData(const PatternMatch& matches);

// One item of a code block's data list; "" without the HTML bit. Neither
// key nor value is escaped.
std::string code_block_data(std::string_view key, std::string_view value, int language);

// The number of lines of a body: its line breaks ("\r\n" counts once) but
// the two that frame it.
int CodeBlockLines(std::string_view body);

}  // namespace zel::nuvel
