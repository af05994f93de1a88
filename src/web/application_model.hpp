// One application: the attributes every page of it can use (name, links,
// logos, language, authors, scripts, styles, licences and menu already
// rendered as HTML), its routes table and the directories searched for its
// files. Built once at start-up and only read afterwards.
#pragma once

#include <memory>
#include <string>

#include "core/routes_interface.hpp"
#include "core/zel_model.hpp"
#include "util/value.hpp"

namespace zel::web {

struct ApplicationModel {
  core::ZelModel zel;
  util::Dictionary Attributes;
  std::shared_ptr<const core::RoutesInterface> Routes;
  util::Strings Paths;

  // A copy a request may add to freely.
  util::Dictionary GetAttributes() const { return Attributes; }
};

// The class text: classes joined by spaces, with "zel" appended when absent.
std::string SetClasses(util::Strings classes);

ApplicationModel NewApplicationModel(core::ZelModel zel,
                                     std::shared_ptr<const core::RoutesInterface> routes,
                                     const util::Value& inputs);

}  // namespace zel::web
