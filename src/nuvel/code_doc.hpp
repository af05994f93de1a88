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

namespace zel::nuvel {

// A type as shown: without spaces, ", " after every comma, HTML escaped.
std::string doc_type_format(std::string_view typed);

// "reference" for marks holding "&", else "pointer" for "*", else "".
std::string IsReference(std::string_view scope);

}  // namespace zel::nuvel
