/*
 * Reads the catalogue files into plain data and hands that data to the device's components.
 * LoadCatalogAssets takes the name lists first, then the art index, and decodes the pictures in
 * index order. InstallCatalogAssets copies the result, so one loaded set can serve several
 * devices.
 */
#include "progress/catalog_assets.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "engine/image_codec.h"
#include "engine/log.h"
#include "progress/avatar_db.h"
#include "progress/catalog/art_index.h"
#include "progress/random_name_generator.h"

namespace zelmora {

namespace {

// Nothing means the file could not be opened; an empty file gives an empty string instead.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture is named after the file without its extension: "avatars/avatar_00.png" gives
// "avatar_00".
engine::Picture LoadPicture(const std::filesystem::path& path) {
  const std::string name = path.stem().string();
  const auto bytes = ReadFile(path);
  engine::Picture picture;
  if (bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
    picture = engine::DecodeImage({data, bytes->size()}, name);
  }
  // An unreadable file and a failed decode both arrive here as a null picture and share the
  // fallback below.
  if (picture) return picture;
  engine::LogError("Cannot load the picture " + path.string());
  return engine::MakePicture(name, 0, 0);
}

std::string LoadText(const std::filesystem::path& path) {
  if (auto text = ReadFile(path)) return *text;
  engine::LogError("Cannot read " + path.string());
  return {};
}

}  // namespace

CatalogAssets LoadCatalogAssets(const std::filesystem::path& assetsDir) {
  CatalogAssets assets;
  assets.csvIndianMale = LoadText(assetsDir / "names" / "indian_male.csv");
  assets.csvIndianFemale = LoadText(assetsDir / "names" / "indian_female.csv");
  const auto index = LoadArtIndex(assetsDir / "art_index.json");
  if (!index) {
    engine::LogError("No art index in " + assetsDir.string());
    // The name lists were read before this point, so they survive a missing index.
    return assets;
  }
  for (const auto& path : index->avatars) assets.avatars.push_back(LoadPicture(path));
  for (const EmojiArt& art : index->emojis) {
    Emoji emoji{art.name, {}, LoadPicture(art.thumbnail), art.frameSeconds};
    for (const auto& frame : art.frames) emoji.sprites.push_back(LoadPicture(frame));
    assets.emojis.push_back(std::move(emoji));
  }
  return assets;
}

// The name texts must be in place before RandomNameGenerator's delayed load runs, since it parses
// them once; texts set later do not change its names.
void InstallCatalogAssets(const CatalogAssets& assets) {
  AvatarDB::Instance().avatars = assets.avatars;
  EmojiDB::Instance().emojis = assets.emojis;
  RandomNameGenerator& names = RandomNameGenerator::Instance();
  names.csvIndianMale = assets.csvIndianMale;
  names.csvIndianFemale = assets.csvIndianFemale;
}

}  // namespace zelmora
