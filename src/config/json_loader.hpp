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
//
// A walk may also tell an observer where each document comes from and which
// names it could not use, for the site check (zel-check); the server passes
// none and the walk then costs nothing more.
#pragma once

#include <functional>
#include <string>

#include "core/url_path_interface.hpp"
#include "util/json_reader.hpp"
#include "util/value.hpp"

namespace zel::config {

using JSONCallback = std::function<void(const util::Value&)>;
// Receives the absolute path, links resolved, of every existing file that
// the walk reads.
using FileCallback = std::function<void(const std::string&)>;

// Where a value stands: in the file `file` (absolute, links resolved), or,
// when file is "", in the value the walk was given; `place` is the path of
// object keys and array indexes (in decimal) that leads to it there.
struct JSONSource {
  std::string file;
  util::Strings place;
};

// What a walk tells besides its documents. Each call names where the thing
// it reports was found or written.
class JSONWalkObserver {
 public:
  virtual ~JSONWalkObserver() = default;
  // A walk begins: named_at is the place its caller gave for the inputs.
  virtual void Start(const JSONSource& /*named_at*/) {}
  // Each document, just before the callback receives it.
  virtual void Document(const util::Value& /*document*/, const JSONSource& /*source*/) {}
  // A text that is not JSON names a file that does not exist (or a folder).
  virtual void Missing(const std::string& /*name*/, const JSONSource& /*named_at*/) {}
  // A file that exists holds no JSON: it contributes nothing.
  virtual void NotJSON(const std::string& /*file*/, const util::JSONError& /*error*/,
                       const JSONSource& /*named_at*/) {}
};

// With only_dictionaries, Arrays are walked and only Dictionaries reach
// callback; without it an Array reaches callback whole. Numbers, booleans
// and null reach nothing. named_at is where inputs stands, the root of the
// places the observer is told.
void LoadJSONDocuments(const core::URLPathInterface& driver, const util::Value& inputs,
                       const JSONCallback& callback, bool only_dictionaries,
                       const FileCallback& on_file = {}, JSONWalkObserver* observer = nullptr,
                       const JSONSource& named_at = {});

// The same walk, telling the callback where each document comes from.
using SourcedJSONCallback = std::function<void(const util::Value&, const JSONSource&)>;
void WalkJSONDocuments(const core::URLPathInterface& driver, const util::Value& inputs,
                       const SourcedJSONCallback& callback, bool only_dictionaries,
                       JSONWalkObserver* observer = nullptr, const JSONSource& named_at = {});

}  // namespace zel::config
