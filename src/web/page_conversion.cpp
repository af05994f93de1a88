#include "web/page_conversion.hpp"

#include "nuvel/nuvel.hpp"

namespace zel::web {

std::pair<std::string, util::Dictionary> ConvertPage(const core::ZelModel& zel,
                                                     std::string_view document,
                                                     const std::string& path) {
  if (!zel.Nuvel) return {std::string(document), {}};
  // Each conversion keeps its state to itself, so pages convert in
  // parallel without a lock.
  nuvel::ProcessResult page = zel.Nuvel->Process(document, nuvel::NVL.HTML, path);
  return {std::move(page.html), std::move(page.variables)};
}

}  // namespace zel::web
