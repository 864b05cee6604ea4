/*
 * Exercises the avatar, emoji and name catalogues on a headless device, together with the loader
 * that fills them from a folder. The early tests fill the catalogues by hand; the later ones go
 * through LoadCatalogAssets, which returns plain data, and InstallCatalogAssets, which hands that
 * data to the catalogues. Names become readable only after a second of device time, so a test must
 * advance the device before it draws one. Problems are not thrown but logged, and the tests look
 * for them in the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "engine/headless/headless_device.h"
#include "progress/avatar_db.h"
#include "progress/catalog_assets.h"
#include "progress/emoji_db.h"
#include "progress/random_name_generator.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;

// The device is declared before the scope because the scope is built from its app and must be
// destroyed first.
struct CatalogTest : ::testing::Test {
  HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  void Advance(double seconds) {
    // Whole frames are stepped until the time is reached, so the device may run up to about one
    // frame longer than asked.
    for (double t = 0; t < seconds; t += 1.0 / 30) device.Step(1.0 / 30);
  }
  bool Logged(const std::string& text) { return device.app().log().capture().Contains(text); }
};

TEST_F(CatalogTest, RandomAvatarIndexCoversTheCatalogueAndNoMore) {
  AvatarDB& db = AvatarDB::Instance();
  for (int i = 0; i < 12; ++i) db.avatars.push_back(engine::MakePicture(std::to_string(i), 4, 4));
  std::set<int> seen;
  // With 12 avatars, 600 even draws miss an index with negligible probability. Twelve different
  // values with 0 as the lowest and 11 as the highest leave no room for an index outside the list.
  for (int i = 0; i < 600; ++i) seen.insert(db.GetRandomAvatarIndex());
  EXPECT_EQ(seen.size(), 12u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 11);
  const engine::Picture picked = db.GetRandomAvatar();
  EXPECT_NE(std::find(db.avatars.begin(), db.avatars.end(), picked), db.avatars.end());

  // The catalogue is the record's avatar source while it lives.
  IAvatarSource* source = device.app().Get<IAvatarSource>();
  ASSERT_EQ(source, &db);
  EXPECT_EQ(source->GetAvatarAt(11), db.avatars[11]);
  EXPECT_EQ(source->GetAvatarAt(12), nullptr);
  EXPECT_EQ(source->GetAvatarAt(-1), nullptr);
  db.sceneObject().Destroy();
  // A frame is stepped after Destroy before looking. The registration has to go with the object,
  // or Get would hand out a pointer to a destroyed catalogue.
  device.Step(1.0 / 30);
  EXPECT_EQ(device.app().Get<IAvatarSource>(), nullptr);
}

TEST_F(CatalogTest, EmptyCataloguesAnswerWithoutCrashing) {
  EXPECT_EQ(AvatarDB::Instance().GetRandomAvatar(), nullptr);
  // Index 0 is also the answer for an empty catalogue, so a caller cannot take it as proof that a
  // picture exists.
  EXPECT_EQ(AvatarDB::Instance().GetRandomAvatarIndex(), 0);
  EXPECT_TRUE(Logged("The avatar catalogue is empty"));
  EmojiDB& emojis = EmojiDB::Instance();
  emojis.emojis.resize(2);
  EXPECT_EQ(emojis.GetEmojisCount(), 2);
  // The returned pointer refers to the element inside the vector, so resizing the list would
  // invalidate it.
  EXPECT_EQ(emojis.GetEmojiAtIndex(1), &emojis.emojis[1]);
  EXPECT_EQ(emojis.GetEmojiAtIndex(2), nullptr);
  EXPECT_EQ(emojis.GetEmojiAtIndex(-1), nullptr);
  EXPECT_TRUE(Logged("No emoji at index 2"));
}

TEST_F(CatalogTest, NamesArriveOneSecondAfterStartAsOneTable) {
  RandomNameGenerator& names = RandomNameGenerator::Instance();
  // The first list has Windows line ends, a comma and a line break inside quotes, and no final
  // newline. The second adds doubled quotes, which must be read as one.
  names.csvIndianMale = "Name,Gender,Race\r\n\"Singh, Arjun\",male,indian\r\n\"Two\nLines\",male,x";
  names.csvIndianFemale = "name,gender,race\nAsha,female,indian\n\"Say \"\"Hi\"\"\",female,x";
  Advance(0.9);
  EXPECT_TRUE(names.names.empty());
  EXPECT_EQ(names.GetRandomName(), "");
  EXPECT_TRUE(Logged("No names loaded"));
  Advance(0.2);
  std::vector<std::string> read;
  for (const NamesDB& row : names.names) read.push_back(row.name);
  // The two lists are read as one table and only its very first row is dropped as a header. The
  // second list's header therefore comes through as a person called "name", at index 2, which puts
  // Asha at index 3.
  EXPECT_EQ(read,
            (std::vector<std::string>{"Singh, Arjun", "Two\nLines", "name", "Asha", "Say \"Hi\""}));
  EXPECT_EQ(names.names[0].gender, "male");
  EXPECT_EQ(names.names[3].race, "indian");
  std::set<std::string> drawn;
  for (int i = 0; i < 200; ++i) drawn.insert(names.GetRandomName());
  EXPECT_EQ(drawn, std::set<std::string>(read.begin(), read.end()));
}

TEST_F(CatalogTest, ShippedAssetsGiveEveryPictureAndName) {
  const CatalogAssets assets = LoadCatalogAssets(ZELMORA_ASSETS_DIR);
  ASSERT_GE(assets.avatars.size(), 12u);
  for (const auto& avatar : assets.avatars) {
    ASSERT_TRUE(avatar);
    EXPECT_GE(avatar->width, 96) << avatar->name;
    // Four bytes a pixel: a picture of 96 by 96 must hold 36864 bytes.
    EXPECT_EQ(avatar->rgba.size(), size_t(avatar->width) * avatar->height * 4) << avatar->name;
  }
  ASSERT_EQ(assets.emojis.size(), 20u);
  for (const Emoji& emoji : assets.emojis) {
    EXPECT_GE(emoji.sprites.size(), 2u) << emoji.name;
    ASSERT_TRUE(emoji.thumbnail) << emoji.name;
    EXPECT_FALSE(emoji.thumbnail->rgba.empty()) << emoji.name;
    for (const auto& frame : emoji.sprites) EXPECT_FALSE(frame->rgba.empty()) << emoji.name;
  }
  EXPECT_FALSE(Logged("Cannot"));

  InstallCatalogAssets(assets);
  EXPECT_EQ(AvatarDB::Instance().avatars.size(), assets.avatars.size());
  EXPECT_EQ(EmojiDB::Instance().GetEmojisCount(), 20);
  // The names are parsed a second after the start, so they cannot be counted straight after the
  // install.
  Advance(1.1);
  EXPECT_GE(RandomNameGenerator::Instance().names.size(), 300u);
}

// Avatars are looked up by their number, so an unreadable file must leave its slot filled;
// dropping it would shift every later picture.
TEST_F(CatalogTest, FaultyAssetsKeepEveryIndexInPlace) {
  // The process id in the folder name keeps test runs at the same time apart.
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelmora-catalog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so the files are fully
  // written before the loader opens them.
  std::ofstream(dir / "good.png", std::ios::binary)
      << std::ifstream(std::string(ZELMORA_ASSETS_DIR) + "/avatars/00_boy.png", std::ios::binary)
             .rdbuf();
  std::ofstream(dir / "bad.png") << "not a picture";
  std::ofstream(dir / "art_index.json") << R"({"avatars": ["bad.png", "good.png", "gone.png"],
      "emojis": [{"name": "e", "frames": ["good.png", "bad.png"], "thumbnail": "good.png"}]})";
  const CatalogAssets assets = LoadCatalogAssets(dir);
  ASSERT_EQ(assets.avatars.size(), 3u);
  // A picture that cannot be loaded is still an object, only without pixels, so users test rgba
  // and not the pointer. Slot 0 is a broken file and slot 2 a file that does not exist.
  EXPECT_TRUE(assets.avatars[0]->rgba.empty());
  EXPECT_FALSE(assets.avatars[1]->rgba.empty());
  EXPECT_TRUE(assets.avatars[2]->rgba.empty());
  ASSERT_EQ(assets.emojis.size(), 1u);
  EXPECT_EQ(assets.emojis[0].sprites.size(), 2u);
  EXPECT_TRUE(Logged("Cannot load the picture"));
  EXPECT_TRUE(Logged("Cannot read"));  // no name lists there

  // Without an art index there are no slots to keep, so both lists come back empty.
  const CatalogAssets nothing = LoadCatalogAssets(dir / "missing");
  EXPECT_TRUE(nothing.avatars.empty());
  EXPECT_TRUE(nothing.emojis.empty());
  EXPECT_TRUE(Logged("No art index"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zelmora
