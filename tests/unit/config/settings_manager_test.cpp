/*
 * Checks how the settings manager gathers settings and secrets. Built-in default file lists, then
 * caller-named files and inline texts, are read in order, and later dictionaries override earlier
 * ones key by key. Get then searches the caller's dictionaries, secrets, constructor inputs and
 * settings in that order, returning the first key found in the first source that holds any. Each
 * test writes files under the fixture's folders, where the built-in names are found relative to
 * the executable's folder and its ancestors, and then builds a fresh manager.
 */
#include "config/settings_manager.hpp"

#include <gtest/gtest.h>

#include "config_fixture.hpp"

namespace zel::config {
namespace {

using test_support::Json;
using util::Array;
using util::Dictionary;
using util::Strings;
using util::Value;

class Settings : public test_support::ConfigFixture {
 protected:
  // Files are read when the manager is built, so every file a test needs must be written before
  // Build.
  std::shared_ptr<SettingsManager> Build(const Value& inputs = Value()) const {
    return NewSettingsManager(Container(), inputs);
  }
  // The default files, as the executable's driver finds them in the test folder.
  static constexpr const char* kDefaultSettingsFiles[] = {
      "site/Public/json/Zel.settings.json", "site/JSON/Zel.settings.json",
      "site/Public/json/Zel.srv.settings.json", "site/JSON/Zel.srv.settings.json",
      "site/bin/Zel.srv.settings.json"};
  // These follow the built-in secrets list in order. Entries that start with a slash sit under
  // site, and the bare file name sits in site/bin beside the executable.
  static constexpr const char* kDefaultSecretsFiles[] = {
      "site/Public/json/Zel.secrets.json", "site/JSON/Zel.secrets.json",
      "site/Public/json/Zel.srv.secrets.json", "site/JSON/Zel.srv.secrets.json",
      "site/bin/Zel.srv.secrets.json"};
};

TEST_F(Settings, DefaultFilesAreReadInOrderLaterOnesWinning) {
  // File i holds shared and secret equal to i, a key unique to it, and "both" tagged with its
  // kind. After reading, shared and secret are 4, from the last file, because later files win.
  // "both" reads "secrets" because secrets are searched before settings.
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    Write(kDefaultSettingsFiles[i],
          R"({"shared": )" + n + R"(, "settings_)" + n + R"(": )" + n + R"(, "both": "settings"})");
    Write(kDefaultSecretsFiles[i],
          R"({"secret": )" + n + R"(, "secret_)" + n + R"(": )" + n + R"(, "both": "secrets"})");
  }
  const auto settings = Build();
  EXPECT_EQ(settings->Get("shared", nullptr), Value(4.0));
  EXPECT_EQ(settings->Get("secret", nullptr), Value(4.0));
  EXPECT_EQ(settings->Get("both", nullptr), Value("secrets"));
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(settings->Get("settings_" + n, nullptr), Value(double(i)));
    EXPECT_EQ(settings->Get("secret_" + n, nullptr), Value(double(i)));
  }
}

TEST_F(Settings, DefaultFileListsAreBuiltIn) {
  const auto settings = Build();
  // With no files present the manager still reports the built-in lists as values, and any other
  // key gives the caller's default.
  EXPECT_EQ(settings->Get("default_settings_files", nullptr),
            Json(R"(["/Public/json/Zel.settings.json", "/JSON/Zel.settings.json",
                     "/Public/json/Zel.srv.settings.json", "/JSON/Zel.srv.settings.json",
                     "Zel.srv.settings.json"])"));
  EXPECT_EQ(settings->Get("default_secrets_files", nullptr),
            Json(R"(["/Public/json/Zel.secrets.json", "/JSON/Zel.secrets.json",
                     "/Public/json/Zel.srv.secrets.json", "/JSON/Zel.srv.secrets.json",
                     "Zel.srv.secrets.json"])"));
  EXPECT_EQ(settings->Get("anything", nullptr, Value("fallback")), Value("fallback"));
  // Nothing was read, so no configuration file is listed.
  EXPECT_TRUE(settings->ConfigurationFiles().empty());
}

TEST_F(Settings, LaterKeysOfTheFamilyWin) {
  Write("site/JSON/Zel.settings.json", R"({"k": "default file", "from_default": 1})");
  const std::string x = Write("x.json", R"({"k": "x", "xy": "x", "from_x": 1})");
  const std::string y = Write("y.json", R"({"k": "y", "xy": "y", "from_y": 1})");
  // All sources merge into one dictionary. k from the inline settings text overrides every file.
  // xy ends as "y" because y.json, inside a nested array, comes after x.json. Each source's unique
  // key survives the merge.
  const auto settings = Build(Json(R"({
      "default_settings": {"k": "default inline", "from_default_inline": 1},
      "settings_files": [")" + x + R"(", [")" +
                                   y + R"("]],
      "settings": "{\"k\": \"inline text\"}"})"));
  EXPECT_EQ(settings->Get("k", nullptr), Value("inline text"));
  EXPECT_EQ(settings->Get("xy", nullptr), Value("y"));
  for (const char* key : {"from_default", "from_default_inline", "from_x", "from_y"}) {
    EXPECT_EQ(settings->Get(key, nullptr), Value(1.0)) << key;
  }
}

TEST_F(Settings, SearchOrderCallerSecretsInputsSettingsDefaults) {
  Write("site/JSON/Zel.settings.json", R"({"port": 3, "name": "settings", "only": "settings"})");
  Write("site/JSON/Zel.secrets.json", R"({"port": 1})");
  const auto settings = Build(Json(R"({"port": 2, "name": "inputs"})"));
  // Secrets beat inputs and settings for port, giving 1 over 2 and 3. A caller's dictionary beats
  // secrets, giving 4. A caller's array is searched element by element, nested arrays included, so
  // {"other": 0} is passed over and {"port": 5} is found.
  EXPECT_EQ(settings->Get("port", nullptr), Value(1.0));
  EXPECT_EQ(settings->Get("port", Json(R"({"port": 4})")), Value(4.0));
  EXPECT_EQ(settings->Get("port", Json(R"([{"other": 0}, [{"port": 5}]])")), Value(5.0));
  EXPECT_EQ(settings->Get("name", nullptr), Value("inputs"));
  EXPECT_EQ(settings->Get("only", nullptr), Value("settings"));
  // The first source holding any key decides; within it, the first key.
  EXPECT_EQ(settings->Get(Strings{"name", "port"}, nullptr), Value(1.0));
  // Here secrets hold port, so port's 1 wins although name comes first in the list. Then inputs
  // hold name, and inputs rank above settings, which alone hold "only".
  EXPECT_EQ(settings->Get(Array{"only", "name"}, nullptr), Value("inputs"));
}

TEST_F(Settings, PresentNullIsNotTheDefault) {
  Write("site/JSON/Zel.settings.json", R"({"port": 80})");
  const std::string with_null = Write("null.json", R"({"http_port": null})");
  const Value keys = Array{"http_port", "port"};
  // Keys are tried as http_port, then port. Without the null file, port gives 80. With it,
  // http_port is present as null and that null is returned rather than port or 8080. The default
  // applies only when no key is found.
  EXPECT_EQ(Build()->Get(keys, nullptr, Value(8080.0)), Value(80.0));
  EXPECT_EQ(Build(Dictionary{{"settings_files", with_null}})->Get(keys, nullptr, Value(8080.0)),
            Value());
  EXPECT_EQ(Build()->Get("missing", nullptr, Value(8080.0)), Value(8080.0));
}

TEST_F(Settings, ReservedKeysAreSkipped) {
  // The four keys checked below are dropped on reading, while title and Zel_x from the same files
  // are kept.
  Write("site/JSON/Zel.settings.json",
        R"({"Zel_settings_start": 1, "title": "x", "date_end": 2, "Zel_x": 3})");
  Write("site/JSON/Zel.secrets.json", R"({"Zel_secrets_start": 1, "token_end": 2})");
  const auto settings = Build();
  EXPECT_EQ(settings->Get("title", nullptr), Value("x"));
  EXPECT_EQ(settings->Get("Zel_x", nullptr), Value(3.0));
  for (const char* key : {"Zel_settings_start", "date_end", "Zel_secrets_start", "token_end"}) {
    EXPECT_EQ(settings->Get(key, nullptr, Value("absent")), Value("absent")) << key;
  }
}

TEST_F(Settings, SettingsFilesNameFurtherFiles) {
  const std::string more = Write("more.json", R"({"more": true})");
  const std::string secrets = Write("secrets.json", R"({"password": "p", "secrets": {"s": 1}})");
  const std::string listed = Write("listed.json", R"([{"listed": 1}, ")" + more + R"("])");
  // The default settings file names listed.json, whose array holds an inline dictionary and a path
  // to more.json, and it also names a secrets file. Both are followed.
  Write("site/JSON/Zel.settings.json",
        R"({"settings_files": [")" + listed + R"("], "secrets_files": ")" + secrets + R"("})");
  const auto settings = Build();
  EXPECT_EQ(settings->Get("more", nullptr), Value(true));
  EXPECT_EQ(settings->Get("listed", nullptr), Value(1.0));
  EXPECT_EQ(settings->Get("password", nullptr), Value("p"));
  // A secrets file names more secrets, read after it.
  EXPECT_EQ(settings->Get("s", nullptr), Value(1.0));

  // Constructor inputs come before the settings files in the search.
  const auto overridden = Build(Dictionary{{"settings_files", Array{}}});
  // The empty settings_files in the inputs replaces the list from the default file, so listed.json
  // and more.json go unread. secrets_files still comes from the default file, so password is
  // found.
  EXPECT_EQ(overridden->Get("more", nullptr, Value("absent")), Value("absent"));
  EXPECT_EQ(overridden->Get("password", nullptr), Value("p"));
}

TEST_F(Settings, MergeIsShallow) {
  Write("site/Public/json/Zel.settings.json", R"({"server": {"host": "a", "port": 1}})");
  Write("site/JSON/Zel.settings.json", R"({"server": {"port": 2}})");
  // Merging replaces whole top-level values, so the later server dictionary drops host instead of
  // combining with the earlier one.
  EXPECT_EQ(Build()->Get("server", nullptr), Json(R"({"port": 2})"));
}

TEST_F(Settings, BadFilesNeverStopStartUpNorLoseGoodData) {
  Write("site/Public/json/Zel.settings.json", R"({"first": 1})");
  Write("site/JSON/Zel.settings.json", R"({"first": 2,)");  // malformed
  Write("site/Public/json/Zel.srv.settings.json", "42");
  Folder("site/JSON/Zel.srv.settings.json");
  Write("site/bin/Zel.srv.settings.json", R"({"last": 5})");
  Write("site/JSON/Zel.secrets.json", "[true, null, {\"secret\": 1}]");
  const std::string good = Write("good.json", R"({"good": 1})");
  std::filesystem::create_symlink(Path("gone.json"), Path("dangling.json"));
  // Each bad source is skipped and the good ones still load: a malformed file, a bare number, a
  // folder, a special file whose read fails, a dangling link, non-text list entries, a non-text
  // settings value and a boolean secrets_files. In the secrets array only the dictionary counts.
  const auto settings = Build(Dictionary{
      {"settings_files", Array{"/proc/self/mem", Path("dangling.json"), good, 3.0, false}},
      {"settings", 7.0},
      {"secrets_files", true},
  });
  EXPECT_EQ(settings->Get("first", nullptr), Value(1.0));
  EXPECT_EQ(settings->Get("last", nullptr), Value(5.0));
  EXPECT_EQ(settings->Get("good", nullptr), Value(1.0));
  EXPECT_EQ(settings->Get("secret", nullptr), Value(1.0));
}

TEST_F(Settings, ConfigurationFilesAreEveryFileReadAsSettingsOrSecrets) {
  const std::string settings_file = Write("site/JSON/Zel.settings.json", R"({"a": 1})");
  const std::string broken = Write("site/JSON/Zel.secrets.json", R"({"password": )");
  const std::string extra = Write("extra.json", R"({"b": 1})");
  std::filesystem::create_symlink(extra, Path("site/bin/link.json"));
  const std::string relative = Write("cwd/relative.json", R"({"c": 1})");
  const auto settings = Build(Dictionary{
      {"settings_files", Array{"link.json", "relative.json", extra, Path("missing.json")}},
      {"settings", "{\"inline\": 1}"},
  });
  // Each file actually read appears once, as a canonical path, in reading order. The default
  // settings file comes first, then link.json resolved to extra.json, then relative.json found in
  // the working folder. The second naming of extra adds no entry. The malformed secrets file comes
  // last. The missing file and the inline text never appear.
  const Strings expected{std::filesystem::canonical(settings_file).string(),
                         std::filesystem::canonical(extra).string(),
                         std::filesystem::canonical(relative).string(),
                         std::filesystem::canonical(broken).string()};
  EXPECT_EQ(settings->ConfigurationFiles(), expected);
}

}  // namespace
}  // namespace zel::config
