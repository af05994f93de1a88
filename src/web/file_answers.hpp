// The answer of a file that a route found: its type, its content kept in
// memory while it stays as it is, and the validators with which the HTTP
// layer answers conditional and ranged requests; a status that tells the
// fault when the file exists but cannot be read. Files read as settings or
// secrets are never answered, under whatever name they are reached.
//
//   if (!IsConfigurationFile(zel, identity)) {
//     code = AnswerFile(files, full, identity, response);
//   }
//
// Safe on many request threads at once.
#pragma once

#include <string>

#include "platform/file_identity.hpp"
#include "util/value.hpp"

namespace zel::core {
struct ZelModel;
}

namespace zel::web {

class FileContents;

// The status for a file that exists but could not be opened or read, by
// its errno: 404 when it went meanwhile (ENOENT, ENOTDIR, ELOOP,
// ENAMETOOLONG), 503 when the machine ran short (EMFILE, ENFILE, ENOMEM,
// ENOBUFS, EAGAIN), 500 for anything else.
int FileErrorStatus(int error);

// Whether file is one of the files the settings manager read as settings or
// secrets. `remembered`, when given, is cleared unless every lookup of those
// files is remembered.
bool IsConfigurationFile(const core::ZelModel& zel, const platform::FileIdentity& file,
                         bool* remembered = nullptr);

// Writes the answer of the file at full (identity: as it was found) into
// response, in place of what an earlier route answered, and gives its
// status. A regular file larger than FileContents::kMaxFileBytes is not
// read: "file" names it in place of "response", with no validators (200).
// A regular file that cannot be read leaves "ok" false and neither type nor
// body (FileErrorStatus). Anything else that cannot be read (a FIFO, a
// device) is answered empty (200).
int AnswerFile(FileContents& files, const std::string& full, const platform::FileIdentity& identity,
               util::Dictionary& response);

}  // namespace zel::web
