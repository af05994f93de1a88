// Real temporary folders for the configuration tests: a unique folder per
// test, removed afterwards, with an executable path inside it so that every
// root of the path driver lies in the folder too; the working directory is
// moved into an empty folder of its own for the test's duration.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "config/url_path_driver.hpp"
#include "core/zel_model.hpp"
#include "util/json_reader.hpp"

namespace zel::config::test_support {

namespace fs = std::filesystem;

// The value of a JSON text written in a test.
inline util::Value Json(std::string_view text) {
  return util::ReadJSON(text).value_or(util::Value("unreadable"));
}

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("zel-config-" + std::string(info->name()) + "-" + std::to_string(random()));
    fs::create_directories(root_ / "site" / "bin");
    fs::create_directories(root_ / "cwd");
    previous_directory_ = fs::current_path();
    fs::current_path(root_ / "cwd");
  }

  void TearDown() override {
    fs::current_path(previous_directory_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Writes content to relative (under the test folder) and returns the full path.
  std::string Write(std::string_view relative, std::string_view content) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string Folder(std::string_view relative) const {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }
  std::string Path(std::string_view relative) const { return (root_ / relative).string(); }

  // The executable's folder: roots "", the executable, bin, site, the test folder.
  std::string ExecutableFolder() const { return Path("site/bin"); }
  std::string Executable() const { return Path("site/bin/server"); }

  core::ZelModel Container() const {
    core::ZelModel zel;
    zel.WaitGroup = std::make_shared<core::WaitCounter>();
    zel.Request = NewURLPathDriver(zel, Executable());
    return zel;
  }

  fs::path root_;

 private:
  fs::path previous_directory_;
};

}  // namespace zel::config::test_support
