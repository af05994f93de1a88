// Real temporary folders for the configuration tests: a folder of the
// test's own (test_support::TempFolder) with an executable path inside it,
// so that every root of the path driver lies in the folder too; the working
// directory is moved into an empty folder of its own for the test's
// duration.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "config/url_path_driver.hpp"
#include "core/zel_model.hpp"
#include "support/temp_folder.hpp"
#include "util/json_reader.hpp"

namespace zel::test_support {

// The value of a JSON text written in a test.
inline util::Value Json(std::string_view text) {
  return util::ReadJSON(text).value_or(util::Value("unreadable"));
}

class ConfigFixture : public ::testing::Test, public TempFolder {
 protected:
  void SetUp() override {
    Folder("site/bin");
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(Folder("cwd"));
  }

  void TearDown() override { std::filesystem::current_path(previous_directory_); }

  // The executable's folder: roots "", the executable, bin, site, the test folder.
  std::string ExecutableFolder() const { return Path("site/bin"); }
  std::string Executable() const { return Path("site/bin/server"); }

  core::ZelModel Container() const {
    core::ZelModel zel;
    zel.WaitGroup = std::make_shared<core::WaitCounter>();
    zel.Request = config::NewURLPathDriver(zel, Executable());
    return zel;
  }

 private:
  std::filesystem::path previous_directory_;
};

}  // namespace zel::test_support
