#pragma once
// The catalogues' scene data read from the assets folder: the avatar and
// emoji pictures listed in "art_index.json" and the two name lists under
// "names/". Scene builders (desktop client, simulator, tests) load them once
// and hand them to the device's catalogue components.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/picture.h"
#include "progress/emoji_db.h"

namespace zelmora {

struct CatalogAssets {
  std::vector<engine::Picture> avatars;
  std::vector<Emoji> emojis;
  std::string csvIndianMale;
  std::string csvIndianFemale;
};

// Reads the assets under `assetsDir`. Never fails: a missing or malformed
// index leaves both picture lists empty, a picture file that does not decode
// keeps its place as a picture without pixels (indices must not shift), and
// a missing name list stays empty; each fault is logged as an error.
CatalogAssets LoadCatalogAssets(const std::filesystem::path& assetsDir);

// Gives the current device's AvatarDB, EmojiDB and RandomNameGenerator the
// assets (creating the components if the scene has none).
void InstallCatalogAssets(const CatalogAssets& assets);

}  // namespace zelmora
