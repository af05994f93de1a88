// Builds the service container in its fixed order: the converter (held
// aside), paths, settings, translations, attributes, components; then the
// converter goes in, then the applications, and last the HTTP servers, which
// start listening at once. Each service receives the container as filled so
// far and keeps that copy.
#pragma once

#include <memory>

#include "core/zel_model.hpp"
#include "util/value.hpp"
#include "web/http_servers_manager.hpp"

namespace zel::app {

// inputs goes unchanged to the settings, translations and HTTP servers
// managers; the server passes null. With Listening::kNever every service is
// built, the HTTP drivers included, and nothing listens: the site check
// (zel-check) reads the container the server would serve from.
core::ZelModel NewZel(const util::Value& inputs, std::shared_ptr<core::WaitCounter> wait_group,
                      web::Listening listening = web::Listening::kAsConfigured);

}  // namespace zel::app
