#include "config/json_loader.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "config/file_system.hpp"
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

class Walk {
 public:
  Walk(const core::URLPathInterface& driver, const JSONCallback& callback, bool only_dictionaries,
       const FileCallback& on_file)
      : driver_(driver),
        callback_(callback),
        only_dictionaries_(only_dictionaries),
        on_file_(on_file) {}

  void Load(const util::Value& inputs) {
    if (const util::Array* array = inputs.get_if<util::Array>()) {
      if (!only_dictionaries_) {
        callback_(inputs);
        return;
      }
      for (const util::Value& element : *array) Load(element);
    } else if (inputs.get_if<util::Dictionary>() != nullptr) {
      callback_(inputs);
    } else if (const std::string* text = inputs.get_if<std::string>()) {
      if (std::optional<util::Value> parsed = util::ReadJSON(*text)) {
        Load(*parsed);
      } else {
        LoadFile(*text);
      }
    }
  }

 private:
  void LoadFile(const std::string& path) {
    const std::string found = driver_.GetAbsolutePath(path, {});
    const std::string file = ResolvedFile(found);
    // A file whose documents name it again would otherwise be read forever.
    if (std::find(open_files_.begin(), open_files_.end(), file) != open_files_.end()) return;
    const bool exists = FileExists(found);
    if (on_file_ && exists) on_file_(file);
    util::JSONError error;
    std::optional<util::Value> parsed = util::ReadJSON(driver_.LoadFile(path), &error);
    if (!parsed) {
      // The file still contributes nothing; this line tells its author why.
      if (exists) {
        diag::DebugPrint("configuration file ", file, " cannot be read as JSON: ", error.message,
                         " (line ", static_cast<std::int64_t>(error.line), ", column ",
                         static_cast<std::int64_t>(error.column), ")");
      }
      return;
    }
    open_files_.push_back(file);
    Load(*parsed);
    open_files_.pop_back();
  }

  const core::URLPathInterface& driver_;
  const JSONCallback& callback_;
  const bool only_dictionaries_;
  const FileCallback& on_file_;
  std::vector<std::string> open_files_;
};

}  // namespace

void LoadJSONDocuments(const core::URLPathInterface& driver, const util::Value& inputs,
                       const JSONCallback& callback, bool only_dictionaries,
                       const FileCallback& on_file) {
  Walk(driver, callback, only_dictionaries, on_file).Load(inputs);
}

}  // namespace zel::config
