// Helpers of the code documentation module (the module, which renders a
// "[[@signature]]" mark as a documentation box, is `Nuvel::ModuleCodeDoc`).
//
//   doc_type_format("Map<string,int>") == "Map&lt;string, int&gt;"
//   IsReference("!&")                  == "reference"
//
// Pure functions, safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "util/value.hpp"

namespace zel::nuvel {

// A type as shown: without spaces, ", " after every comma, HTML escaped.
std::string doc_type_format(std::string_view typed);

// "reference" for marks holding "&", else "pointer" for "*", else "".
std::string IsReference(std::string_view scope);

// parameters with every angle-bracketed and quoted text behind a placeholder
// mark (appended to fragments), so that their commas do not split the list.
// The same as replacing the first match of RE_CODE_DOC_SUBARGUMENTS with
// MarkReplace until none is left, in one pass: that loop copies the whole
// list once per fragment.
std::string ProtectFragments(std::string_view parameters, util::Strings& fragments);

}  // namespace zel::nuvel
