#include "web/page_conversion.hpp"

namespace zel::web {

std::pair<std::string, util::Dictionary> ConvertPage(const core::ZelModel&,
                                                     std::string_view document,
                                                     const std::string&) {
  return {std::string(document), {}};
}

}  // namespace zel::web
