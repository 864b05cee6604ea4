/*
 * Checks the reader of the art index, a JSON text that lists avatar pictures and emoji frame sets.
 * Inline texts pin how relative paths are joined to a base folder and which faults leave no index
 * at all. The last test loads the shipped index below ZELMORA_ASSETS_DIR, so it needs the real
 * pictures on disk.
 */
#include "progress/catalog/art_index.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

namespace fs = std::filesystem;

TEST(ArtIndex, ParsesAndResolvesAgainstBase) {
  const auto index = ParseArtIndex(R"({
      "avatars": ["avatars/a.png", "avatars/b.png"],
      "emojis": [{"name": "happy", "frames": ["e/0.png", "e/1.png"], "thumbnail": "e/t.png",
                  "frameSeconds": 0.25},
                 {"frames": ["f/0.png"], "thumbnail": "f/t.png"}]})",
                                   "/opt/zelmora/assets");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->avatars, (std::vector<fs::path>{"/opt/zelmora/assets/avatars/a.png",
                                                   "/opt/zelmora/assets/avatars/b.png"}));
  ASSERT_EQ(index->emojis.size(), 2u);
  EXPECT_EQ(index->emojis[0].name, "happy");
  EXPECT_EQ(index->emojis[0].frames.back(), fs::path("/opt/zelmora/assets/e/1.png"));
  EXPECT_EQ(index->emojis[0].thumbnail, fs::path("/opt/zelmora/assets/e/t.png"));
  EXPECT_FLOAT_EQ(index->emojis[0].frameSeconds, 0.25f);
  // The second emoji gives no frameSeconds, so this is the default of 0.1.
  EXPECT_FLOAT_EQ(index->emojis[1].frameSeconds, 0.1f);
}

TEST(ArtIndex, AnyFaultRejectsTheWholeIndex) {
  // In order: empty text, not an object, both lists empty, no emojis key, an absolute path, a path
  // that climbs out of the base, a number among the paths, no frames, no thumbnail, a negative
  // frame time.
  const std::string_view bad[] = {
      "",
      "[]",
      R"({"avatars": [], "emojis": []})",
      R"({"avatars": ["a.png"]})",
      R"({"avatars": ["/etc/passwd"], "emojis": []})",
      R"({"avatars": ["../../secret.png"], "emojis": []})",
      R"({"avatars": ["a.png", 3], "emojis": []})",
      R"({"avatars": ["a.png"], "emojis": [{"frames": [], "thumbnail": "t.png"}]})",
      R"({"avatars": ["a.png"], "emojis": [{"frames": ["f.png"]}]})",
      R"({"avatars": ["a.png"], "emojis": [{"frames": ["f.png"], "thumbnail": "t.png",
                                            "frameSeconds": -1}]})",
  };
  for (std::string_view text : bad) EXPECT_FALSE(ParseArtIndex(text, "/assets")) << text;
}

TEST(ArtIndex, ShippedIndexPointsAtExistingPictures) {
  const auto index = LoadArtIndex(fs::path(ZELMORA_ASSETS_DIR) / "art_index.json");
  ASSERT_TRUE(index);
  EXPECT_GE(index->avatars.size(), 12u);
  EXPECT_EQ(index->emojis.size(), 20u);
  for (const fs::path& avatar : index->avatars) EXPECT_TRUE(fs::is_regular_file(avatar)) << avatar;
  for (const EmojiArt& emoji : index->emojis) {
    // Stricter than the parser, which accepts the single-frame emoji in the first test.
    EXPECT_GE(emoji.frames.size(), 2u) << emoji.name;
    EXPECT_TRUE(fs::is_regular_file(emoji.thumbnail)) << emoji.thumbnail;
    for (const fs::path& frame : emoji.frames) EXPECT_TRUE(fs::is_regular_file(frame)) << frame;
  }
}

}  // namespace
}  // namespace zelmora
