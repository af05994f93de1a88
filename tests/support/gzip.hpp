// gzip streams for tests of compressed answers: made as a build step would
// leave them on disk, and read back from what a server sent.
#pragma once

#include <string>

namespace zel::test_support {

// text as one gzip stream, compressed at the highest level.
std::string Gzip(const std::string& text);
// The inflated bytes of one whole gzip stream; "" when it is not one or is
// cut short.
std::string Gunzip(const std::string& compressed);

}  // namespace zel::test_support
