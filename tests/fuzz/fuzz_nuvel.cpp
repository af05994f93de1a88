// Any bytes as a whole Nuvel document. The page's path lies in a folder that
// does not exist, so includes resolve to nothing and no file is read: what is
// fuzzed is the conversion itself, not the file system.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nuvel/nuvel.hpp"

namespace {

const zel::nuvel::Nuvel& Converter() {
  static const zel::nuvel::Nuvel converter = zel::nuvel::NewNuvel();
  return converter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  Converter().Process(document, zel::nuvel::NVL.HTML, "/zel-fuzz-no-such-folder/page.md");
  return 0;
}
