/*
 * Checks the preference stores: typed values and defaults in memory, a file that is current after
 * each change, recovery from a broken file, and the text format on its own. The file tests open a
 * store on a path from TempFile, then a further store on the same path to see what reached the
 * disk. Where log output is checked, an app scope is opened first, because messages go to the
 * current app's log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app_context.h"
#include "engine/preferences.h"

namespace zelmora::engine {
namespace {

// Clears whatever an earlier run left, so a test starts without a preferences file. Tests need
// different names, since a second call with the same name wipes the first one's directory.
std::filesystem::path TempFile(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("zelmora-prefs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir / "preferences.json";
}

TEST(Preferences, TypesAreKeptAndMismatchesGiveTheDefault) {
  MemoryPreferences prefs;
  prefs.SetInt("EnableMusic", 1);
  prefs.SetString("LoggedType", "Guest");
  EXPECT_EQ(prefs.GetInt("EnableMusic"), 1);
  EXPECT_EQ(prefs.GetString("LoggedType"), "Guest");
  // The key holds a string, so reading it as a number gives the caller's default instead of a
  // conversion.
  EXPECT_EQ(prefs.GetInt("LoggedType", -1), -1);
  EXPECT_EQ(prefs.GetString("Missing", "x"), "x");
  prefs.DeleteKey("EnableMusic");
  EXPECT_FALSE(prefs.HasKey("EnableMusic"));
  prefs.DeleteAll();
  EXPECT_TRUE(prefs.values().empty());
}

TEST(Preferences, FileStoreSurvivesARestartWithoutAnExplicitSave) {
  const auto path = TempFile("roundtrip");
  {
    FilePreferences prefs(path);
    prefs.SetInt("mKey_playerXP", 45);
    prefs.SetString("unique_identifier", "0d7c7e9a-2f6b-4c1e-9d51-3c1f0a8b9e21");
  }  // no Save(): every change is already on disk
  FilePreferences again(path);
  EXPECT_EQ(again.GetInt("mKey_playerXP"), 45);
  EXPECT_EQ(again.GetString("unique_identifier"), "0d7c7e9a-2f6b-4c1e-9d51-3c1f0a8b9e21");
  // No temporary file is left beside the real one after the writes.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST(Preferences, CorruptFileIsKeptAsideAndDefaultsStart) {
  const auto path = TempFile("corrupt");
  { std::ofstream(path) << "{\"EnableMusic\": 1, \"broken"; }
  AppContext app;  // the error goes to this device's log
  AppContext::Scope scope(app);
  FilePreferences prefs(path);
  // The text breaks off inside its second key. The complete first entry is not used either, since
  // a broken file counts as a whole.
  EXPECT_FALSE(prefs.HasKey("EnableMusic"));
  EXPECT_TRUE(std::filesystem::exists(path.string() + ".corrupt"));
  EXPECT_TRUE(app.log().capture().Contains("Preferences file is corrupt"));
  prefs.SetInt("EnableMusic", 0);
  // The default of 7 differs from the stored 0, so a 0 can only have come from the file.
  EXPECT_EQ(FilePreferences(path).GetInt("EnableMusic", 7), 0);
}

TEST(Preferences, TextReadsIntoValuesThatItsOwnFormatKeeps) {
  AppContext app;
  AppContext::Scope scope(app);
  const ParsedPreferences parsed = ParsePreferences(
      R"({"coins": 9223372036854775807, "xp": -3, "name": "Asha", "music": true})");
  ASSERT_EQ(parsed.error, "");
  // The number in coins is out of range and music is a boolean, so both are dropped with a log
  // line each, while error stays empty and the other keys are kept.
  const std::map<std::string, Preferences::Value> expected{{"xp", -3}, {"name", "Asha"}};
  EXPECT_EQ(parsed.values, expected);
  EXPECT_EQ(app.log().capture().Count("ignored key of unknown type or range"), 2);
  EXPECT_EQ(ParsePreferences(FormatPreferences(parsed.values)).values, expected);

  // Empty text, an array, a cut off object and a bare string all fail, because the top level has
  // to be a complete object.
  for (const char* bad : {"", "[1, 2]", "{\"xp\": 1", "\"text\""}) {
    const ParsedPreferences broken = ParsePreferences(bad);
    EXPECT_NE(broken.error, "") << bad;
    EXPECT_TRUE(broken.values.empty()) << bad;
  }
}

}  // namespace
}  // namespace zelmora::engine
