// The walk behind LoadJSON: turns configuration values (inline Dictionaries,
// JSON texts, file paths and nested Arrays of these) into parsed documents.
// It reads files only through a path driver, so a service holding nothing but
// the driver's interface can also learn which files it read.
//
//   LoadJSONDocuments(*zel.Request, Value("/JSON/site.json"), merge, true,
//                     [&](const std::string& file) { read_files.push_back(file); });
//
// A string that is valid JSON by itself ("123", "true", "{\"a\":1}") is never
// taken for a path. A file that names itself, directly or through others, is
// read once: while its documents are being walked no walk on the same thread
// enters it again, not even one started from inside the callback (a routes
// file naming itself reaches RoutesManager::Add, which walks again). Files
// are told apart by device and inode, so links and other spellings of a
// path are the same file. A file named twice side by side is read twice.
// Safe on any thread when the driver is.
#pragma once

#include <functional>
#include <string>

#include "core/url_path_interface.hpp"
#include "util/value.hpp"

namespace zel::config {

using JSONCallback = std::function<void(const util::Value&)>;
// Receives the absolute path, links resolved, of every existing file that
// the walk reads.
using FileCallback = std::function<void(const std::string&)>;

// With only_dictionaries, Arrays are walked and only Dictionaries reach
// callback; without it an Array reaches callback whole. Numbers, booleans
// and null reach nothing.
void LoadJSONDocuments(const core::URLPathInterface& driver, const util::Value& inputs,
                       const JSONCallback& callback, bool only_dictionaries,
                       const FileCallback& on_file = {});

}  // namespace zel::config
