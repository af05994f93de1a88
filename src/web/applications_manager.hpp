// The applications the server serves, read from the configuration at
// start-up; each request is offered to them until one whose domain list
// accepts it takes it. Read-only after start-up.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/applications_interface.hpp"
#include "core/zel_model.hpp"
#include "web/application_model.hpp"

namespace zel::web {

// The settings naming application definitions, in the order they are read.
// Each takes anything a configuration walk takes (LoadJSONDocuments).
inline const util::Strings kApplicationsDocumentKeys = {
    "default_applications_files", "applications_files", "default_applications", "applications"};

class ApplicationsManager final : public core::ApplicationsInterface {
 public:
  explicit ApplicationsManager(core::ZelModel zel_copy) : zel(std::move(zel_copy)) {}

  util::Dictionary Go(const core::RequestModelInterface& request) const override;

  core::ZelModel zel;
  std::map<std::string, ApplicationModel> applications;
};

std::shared_ptr<ApplicationsManager> NewApplicationsManager(core::ZelModel zel);

}  // namespace zel::web
