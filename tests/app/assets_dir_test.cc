/*
 * Checks the order in which FindAssetsDir tries its candidates: the chosen folder, the environment
 * entry, the built-in folder, then assets under the working directory. Fixture tests run on a
 * fresh temporary tree where a folder counts as usable once it holds art_index.json. Find turns
 * its arguments into an AssetsSearch, and Logged reads what the search reported from the device's
 * captured log.
 */
#include "app/assets_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/headless/headless_device.h"

namespace zelmora {
namespace {

namespace fs = std::filesystem;

class AssetsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelmora-assets-XXXXXX";
    root_ = ::mkdtemp(pattern);
    for (const char* name : {"given", "env", "built", "work/assets", "empty"})
      fs::create_directories(root_ / name);
    // The folder "empty" is left out here, so it exists but has no index.
    for (const char* name : {"given", "env", "built", "work/assets"})
      std::ofstream(root_ / name / "art_index.json") << "{}";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Find(const fs::path& chosen, const std::string& env, const fs::path& builtIn,
                const std::string& work = "work") {
    AssetsSearch search;
    search.chosen = chosen;
    // An empty string leaves the key out of the map, as for a variable that is not set.
    if (!env.empty()) search.env["ZELMORA_ASSETS"] = env;
    search.builtIn = builtIn;
    search.workingDir = root_ / work;
    return FindAssetsDir(search);
  }
  bool Logged(const std::string& text) { return device_.app().log().capture().Contains(text); }

  fs::path root_;
  engine::headless::HeadlessDevice device_;
  // Declared after device_, whose app it needs; members are destroyed in reverse, so the scope
  // ends before the device.
  engine::AppContext::Scope scope_{device_.app()};
};

TEST_F(AssetsDirTest, TakesTheFirstUsableFolderInOrder) {
  const std::string env = (root_ / "env").string();
  EXPECT_EQ(Find(root_ / "given", env, root_ / "built"), root_ / "given");
  EXPECT_EQ(Find({}, env, root_ / "built"), root_ / "env");
  EXPECT_EQ(Find({}, "", root_ / "built"), root_ / "built");
  EXPECT_EQ(Find({}, "", {}), root_ / "work" / "assets");
  EXPECT_FALSE(Logged("no art_index.json"));
}

TEST_F(AssetsDirTest, ANamedFolderWithoutAssetsIsReportedAndPassedOver) {
  // "nowhere" is not created in SetUp, so a missing folder and one without an index are both
  // covered.
  EXPECT_EQ(Find(root_ / "empty", (root_ / "nowhere").string(), root_ / "built"), root_ / "built");
  EXPECT_TRUE(Logged((root_ / "empty").string() + " from --assets has no art_index.json"));
  EXPECT_TRUE(Logged("from ZELMORA_ASSETS has no art_index.json"));
}

TEST_F(AssetsDirTest, NothingFoundIsAnErrorAndAnEmptyPath) {
  EXPECT_EQ(Find({}, "", root_ / "empty", "empty"), fs::path());
  EXPECT_TRUE(Logged("No assets folder found"));
}

TEST(BuiltInAssets, AreTheSourceTreesAssets) {
  EXPECT_TRUE(IsAssetsDir(BuiltInAssetsDir())) << BuiltInAssetsDir();
}

}  // namespace
}  // namespace zelmora
