/*
 * Checks how settings are put together from built-in defaults, a JSON file and environment values,
 * with later sources winning. The fixture gives each test its own folder and a fresh app whose
 * captured log can be searched, since faults show up as log lines while loading still returns
 * usable settings. The environment is passed in as an argument, so the process's own variables are
 * not involved. Plain tests at the end cover the form checks and the search order for the file's
 * path.
 */
#include "core/config/settings.h"

#include <gtest/gtest.h>

#include "engine/app_context.h"

#include <fstream>
#include <string>

namespace zelmora {
namespace {

namespace fs = std::filesystem;

// Each test writes its own configuration file and reads back what was logged.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, which keeps tests of one run apart.
    dir_ =
        fs::temp_directory_path() /
        ("zelmora_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    Fresh();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A new device, so the log starts empty.
  void Fresh() {
    // The scope was made from the old app, so it has to go before the next line destroys that app.
    scope_.reset();
    app_ = std::make_unique<engine::AppContext>();
    scope_ = std::make_unique<engine::AppContext::Scope>(*app_);
  }

  fs::path Write(const std::string& text) {
    const fs::path path = dir_ / "config.json";
    // The stream is a temporary, so the file is written out and closed before the path is
    // returned. A second call replaces the text.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Number of logged lines at `level` that contain `fragment`.
  int Logged(engine::LogLevel level, std::string_view fragment) {
    int count = 0;
    // An empty fragment is found in every line, so Logged(level, "") counts all lines of that
    // level.
    for (const auto& line : app_->log().capture().Lines())
      if (line.level == level && line.text.find(fragment) != std::string::npos) ++count;
    return count;
  }

  fs::path dir_;
  std::unique_ptr<engine::AppContext> app_;
  std::unique_ptr<engine::AppContext::Scope> scope_;
};

TEST_F(SettingsTest, MissingFileGivesPlaceholderDefaults) {
  const Settings settings = LoadSettings(dir_ / "absent.json", {});
  EXPECT_EQ(settings, Settings{});
  // The defaults must pass the form checks themselves, since they are what a malformed value falls
  // back to.
  EXPECT_TRUE(IsBackendTitleId(settings.backendTitleId));
  EXPECT_TRUE(IsGuid(settings.roomServiceAppId));
  EXPECT_NE(settings.storePageUrl.find("zelmora.example"), std::string::npos);
  EXPECT_EQ(settings.supportMail, "support@zelmora.example");
  EXPECT_TRUE(settings.server.empty());
  // An absent file is a normal case and logs no error, unlike a broken one.
  EXPECT_EQ(Logged(engine::LogLevel::Error, ""), 0);
}

TEST_F(SettingsTest, FileOverridesDefaultsAndEnvironmentOverridesFile) {
  const fs::path path = Write(R"({
    "backendTitleId": "FFFF0",
    "roomServiceAppId": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
    "storePageUrl": "https://store.test/app",
    "supportMail": "help@zelmora.test",
    "server": "127.0.0.1:7000"
  })");
  const Settings fromFile = LoadSettings(path, {});
  EXPECT_EQ(fromFile.backendTitleId, "FFFF0");
  EXPECT_EQ(fromFile.roomServiceAppId, "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  EXPECT_EQ(fromFile.storePageUrl, "https://store.test/app");
  // A key the file leaves out keeps its default.
  EXPECT_EQ(fromFile.moreGamesUrl, Settings{}.moreGamesUrl);
  EXPECT_EQ(fromFile.supportMail, "help@zelmora.test");
  EXPECT_EQ(fromFile.server, "127.0.0.1:7000");

  // An empty ZELMORA_SERVER still overrides: it clears the address from the file, because an empty
  // server is a valid value.
  const Settings withEnv =
      LoadSettings(path, {{"ZELMORA_BACKEND_TITLE_ID", "abc12"},
                          {"ZELMORA_SERVER", ""},
                          {"ZELMORA_PRIVACY_POLICY_URL", "https://policy.test"}});
  EXPECT_EQ(withEnv.backendTitleId, "abc12");
  EXPECT_EQ(withEnv.server, "");
  EXPECT_EQ(withEnv.privacyPolicyUrl, "https://policy.test");
  EXPECT_EQ(withEnv.storePageUrl, "https://store.test/app");
}

TEST_F(SettingsTest, BrokenFileIsLoggedAndIgnored) {
  // A cut-off object, an array, an empty file and bytes that are not JSON are all handled alike.
  for (const std::string text : {"{ \"backendTitleId\": ", "[1, 2]", "", "\xff\xfe{}"}) {
    // Without a new log the count below would grow by one with each text.
    Fresh();
    const Settings settings =
        LoadSettings(Write(text), {{"ZELMORA_SUPPORT_MAIL", "env@zelmora.test"}});
    EXPECT_EQ(settings.backendTitleId, Settings{}.backendTitleId) << text;
    // The environment is still applied when the file is dropped as a whole.
    EXPECT_EQ(settings.supportMail, "env@zelmora.test") << text;
    EXPECT_EQ(Logged(engine::LogLevel::Error, "is not a JSON object"), 1) << text;
  }
}

TEST_F(SettingsTest, ValuesOfTheWrongFormFallBackWithAnError) {
  // The title id is one digit short, the GUID ends in a letter that is not hexadecimal, and the
  // URL is a number. Each field falls back alone, so the valid privacy URL survives.
  const fs::path path = Write(R"({
    "backendTitleId": "A1B2",
    "roomServiceAppId": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fz",
    "storePageUrl": 42,
    "privacyPolicyUrl": "https://policy.test",
    "colour": "blue"
  })");
  const Settings settings = LoadSettings(
      path, {{"ZELMORA_ROOM_SERVICE_APP_ID", "not-a-guid"}, {"ZELMORA_MORE_GAMES_URL", ""}});
  EXPECT_EQ(settings.backendTitleId, Settings{}.backendTitleId);
  EXPECT_EQ(settings.roomServiceAppId, Settings{}.roomServiceAppId);
  EXPECT_EQ(settings.storePageUrl, Settings{}.storePageUrl);
  EXPECT_EQ(settings.moreGamesUrl, Settings{}.moreGamesUrl);
  EXPECT_EQ(settings.privacyPolicyUrl, "https://policy.test");
  EXPECT_EQ(Logged(engine::LogLevel::Error, "backendTitleId"), 1);
  // Two errors, because the file's value and the environment's value are each rejected.
  EXPECT_EQ(Logged(engine::LogLevel::Error, "roomServiceAppId"), 2);
  EXPECT_EQ(Logged(engine::LogLevel::Error, "storePageUrl"), 1);
  // An empty URL is an error, unlike the empty server address above.
  EXPECT_EQ(Logged(engine::LogLevel::Error, "moreGamesUrl"), 1);
  // An unknown key gets just a warning, as it changes no setting.
  EXPECT_EQ(Logged(engine::LogLevel::Warning, "colour"), 1);
}

TEST(SettingsForms, TitleIdAndGuid) {
  for (std::string_view ok : {"A1B2C", "00000", "abcde"}) EXPECT_TRUE(IsBackendTitleId(ok)) << ok;
  // The form is exactly five hexadecimal digits in either case.
  for (std::string_view bad : {"", "A1B2", "A1B2G", "A1B2C ", "abcdef"})
    EXPECT_FALSE(IsBackendTitleId(bad)) << bad;
  EXPECT_TRUE(IsGuid("12345678-90AB-cdef-1234-567890abcdef"));
  // The last text has the right length and four hyphens, but not at the right places.
  for (std::string_view bad :
       {"12345678-90ab-cdef-1234-567890abcde", "12345678-90ab-cdef-1234_567890abcdef",
        "g2345678-90ab-cdef-1234-567890abcdef", "1234567890ab-cdef-1234-567890abcdef-"})
    EXPECT_FALSE(IsGuid(bad)) << bad;
}

TEST(SettingsPath, ExplicitPathThenXdgThenHome) {
  // ZELMORA_CONFIG is taken as the whole path. XDG_CONFIG_HOME and HOME are folders to which the
  // rest is added, and with none of the three the path is empty.
  EXPECT_EQ(SettingsPath({{"ZELMORA_CONFIG", "/etc/z.json"}, {"HOME", "/home/a"}}),
            fs::path("/etc/z.json"));
  EXPECT_EQ(SettingsPath({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/a"}}),
            fs::path("/cfg/zelmora/config.json"));
  EXPECT_EQ(SettingsPath({{"HOME", "/home/a"}}), fs::path("/home/a/.config/zelmora/config.json"));
  EXPECT_TRUE(SettingsPath({}).empty());
}

}  // namespace
}  // namespace zelmora
