// The answer of a file that a route found: its type, its content kept in
// memory while it stays as it is, and the validators with which the HTTP
// layer answers conditional and ranged requests. Files read as settings or
// secrets are never answered, under whatever name they are reached.
//
//   if (!IsConfigurationFile(zel, identity)) AnswerFile(files, full, identity, response);
//
// Safe on many request threads at once.
#pragma once

#include <string>

#include "config/file_system.hpp"
#include "util/value.hpp"
#include "web/file_contents.hpp"

namespace zel::core {
struct ZelModel;
}

namespace zel::web {

// Whether file is one of the files the settings manager read as settings or
// secrets.
bool IsConfigurationFile(const core::ZelModel& zel, const config::FileIdentity& file);

// Writes the answer of the file at full (identity: as it was found) into
// response, in place of what an earlier route answered. A regular file
// larger than FileContents::kMaxFileBytes is not read: the answer names it
// under "file" instead of holding it under "response", with no validators.
void AnswerFile(FileContents& files, const std::string& full, const config::FileIdentity& identity,
                util::Dictionary& response);

}  // namespace zel::web
