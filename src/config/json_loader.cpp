#include "config/json_loader.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "diag/debug.hpp"
#include "util/json_reader.hpp"

namespace zel::config {

namespace {

namespace fs = std::filesystem;

std::string ResolvedFile(const std::string& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(fs::path(path), error), error);
  if (error) return fs::path(path).lexically_normal().string();
  return resolved.string();
}

// One file whose documents are being walked. Its identity (device and
// inode) finds it under any name: links, "..", relative or absolute; the
// resolved path stands in when the driver knows no identity for it.
struct WalkedFile {
  std::optional<platform::FileIdentity> identity;
  std::string path;
  bool Is(const WalkedFile& other) const {
    if (identity && other.identity) return identity->SameFile(*other.identity);
    return path == other.path;
  }
};

// The files being walked on this thread, outermost first: the one guard of
// every configuration walk against a file that names itself.
//
// Walks nest through their callbacks, not only through the files they read:
// the routes walk hands an Array to RoutesManager::Add, which starts a new
// walk through the driver's LoadJSON for each string in it, and the
// applications walk builds every application's routes inside its callback.
// A stack held by one walk would not see the walk that started it, so a
// routes file naming itself would be read for ever. This stack is therefore
// kept per thread, and each entry lives exactly as long as its file's
// documents are being handed out (pushed before the first reaches the
// callback, popped by a destructor after the last): it is a record of this
// thread's own call stack, never seen by another thread, and empty whenever
// no walk is running. Settings, secrets, translations, applications, HTTP
// servers and routes all walk through LoadJSONDocuments, so they share it.
std::vector<WalkedFile>& FilesBeingWalked() {
  thread_local std::vector<WalkedFile> files;
  return files;
}

class EnteredFile {
 public:
  explicit EnteredFile(WalkedFile file) { FilesBeingWalked().push_back(std::move(file)); }
  ~EnteredFile() { FilesBeingWalked().pop_back(); }
  EnteredFile(const EnteredFile&) = delete;
  EnteredFile& operator=(const EnteredFile&) = delete;
};

class Walk {
 public:
  Walk(const core::URLPathInterface& driver, const SourcedJSONCallback& callback,
       bool only_dictionaries, const FileCallback& on_file, JSONWalkObserver* observer,
       const JSONSource& named_at)
      : driver_(driver),
        callback_(callback),
        only_dictionaries_(only_dictionaries),
        on_file_(on_file),
        observer_(observer),
        source_(named_at) {
    if (observer_ != nullptr) observer_->Start(source_);
  }

  void Load(const util::Value& inputs) {
    if (const util::Array* array = inputs.get_if<util::Array>()) {
      if (!only_dictionaries_) {
        Deliver(inputs);
        return;
      }
      for (std::size_t i = 0; i < array->size(); ++i) {
        source_.place.push_back(std::to_string(i));
        Load((*array)[i]);
        source_.place.pop_back();
      }
    } else if (inputs.get_if<util::Dictionary>() != nullptr) {
      Deliver(inputs);
    } else if (const std::string* text = inputs.get_if<std::string>()) {
      if (std::optional<util::Value> parsed = util::ReadJSON(*text)) {
        Load(*parsed);
      } else {
        LoadFile(*text);
      }
    }
  }

 private:
  void Deliver(const util::Value& document) {
    if (observer_ != nullptr) observer_->Document(document, source_);
    callback_(document, source_);
  }

  void LoadFile(const std::string& path) {
    const core::URLPathInterface::FoundPath found = driver_.FindPath(path, {}, {}, false);
    const bool exists = found.identity && !found.identity->directory;
    WalkedFile file{exists ? found.identity : std::nullopt, ResolvedFile(found.path)};
    const std::vector<WalkedFile>& walked = FilesBeingWalked();
    if (std::any_of(walked.begin(), walked.end(),
                    [&](const WalkedFile& open) { return open.Is(file); })) {
      diag::DebugPrint("configuration file ", file.path,
                       " is being read already (it names itself, directly or through others):"
                       " not read again");
      return;
    }
    if (on_file_ && exists) on_file_(file.path);
    util::JSONError error;
    std::optional<util::Value> parsed = util::ReadJSON(driver_.LoadFile(path), &error);
    if (!parsed) {
      // The file still contributes nothing; this line tells its author why.
      if (exists) {
        diag::DebugPrint("configuration file ", file.path,
                         " cannot be read as JSON: ", error.message, " (line ",
                         static_cast<std::int64_t>(error.line), ", column ",
                         static_cast<std::int64_t>(error.column), ")");
      }
      if (observer_ != nullptr) {
        if (exists) {
          observer_->NotJSON(file.path, error, source_);
        } else {
          observer_->Missing(path, source_);
        }
      }
      return;
    }
    JSONSource outer = std::exchange(source_, JSONSource{file.path, {}});
    {
      const EnteredFile entered(std::move(file));
      Load(*parsed);
    }
    source_ = std::move(outer);
  }

  const core::URLPathInterface& driver_;
  const SourcedJSONCallback& callback_;
  const bool only_dictionaries_;
  const FileCallback& on_file_;
  JSONWalkObserver* const observer_;
  // Where the value being walked stands.
  JSONSource source_;
};

}  // namespace

void LoadJSONDocuments(const core::URLPathInterface& driver, const util::Value& inputs,
                       const JSONCallback& callback, bool only_dictionaries,
                       const FileCallback& on_file, JSONWalkObserver* observer,
                       const JSONSource& named_at) {
  const SourcedJSONCallback sourced = [&callback](const util::Value& document, const JSONSource&) {
    callback(document);
  };
  Walk(driver, sourced, only_dictionaries, on_file, observer, named_at).Load(inputs);
}

void WalkJSONDocuments(const core::URLPathInterface& driver, const util::Value& inputs,
                       const SourcedJSONCallback& callback, bool only_dictionaries,
                       JSONWalkObserver* observer, const JSONSource& named_at) {
  const FileCallback none;
  Walk(driver, callback, only_dictionaries, none, observer, named_at).Load(inputs);
}

}  // namespace zel::config
