// Converts one Nuvel document for a page: its HTML and the variables of its
// options block.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::web {

std::pair<std::string, util::Dictionary> ConvertPage(const core::ZelModel& zel,
                                                     std::string_view document,
                                                     const std::string& path);

}  // namespace zel::web
