/*
 * Turns the JSON picture index into resolved paths, all or nothing. LoadArtIndex reads the file
 * and passes its text and folder to ParseArtIndex, which walks the tree through small helpers. A
 * helper that meets a fault throws IndexFault, and the one catch in ParseArtIndex logs the reason
 * and returns nothing, so a half-filled index is dropped.
 */
#include "progress/catalog/art_index.h"

#include <fmt/format.h>

#include "engine/log.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace zelmora {
namespace {

using nlohmann::json;

// Thrown inside the parser only, to leave at the first fault with its reason.
struct IndexFault {
  std::string reason;
};

// The check works on the path's text alone: "a/../b.png" is refused although it would stay inside
// the folder. With baseDir "assets", "avatars/a.png" becomes "assets/avatars/a.png".
std::filesystem::path PicturePath(const json& value, const std::filesystem::path& baseDir,
                                  std::string_view what) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty())
    throw IndexFault{fmt::format("{} is not a picture path", what)};
  const std::filesystem::path relative(value.get<std::string>());
  // On Windows "C:a.png" has a drive yet is not absolute, and joining it could replace baseDir,
  // hence the second test.
  if (relative.is_absolute() || relative.has_root_name())
    throw IndexFault{fmt::format("{} \"{}\" is not relative", what, relative.string())};
  for (const auto& part : relative)
    if (part == "..")
      throw IndexFault{fmt::format("{} \"{}\" leaves the assets folder", what, relative.string())};
  return baseDir / relative;
}

// The returned reference points into the parsed tree, so it is valid only while the root value
// lives.
const json& Member(const json& object, const char* key, std::string_view what) {
  const auto it = object.find(key);
  if (it == object.end()) throw IndexFault{fmt::format("{} has no \"{}\"", what, key)};
  return *it;
}

// An empty list counts as a fault here, which makes at least one avatar, and one frame per emoji,
// mandatory.
const json& ArrayMember(const json& object, const char* key, std::string_view what) {
  const json& value = Member(object, key, what);
  if (!value.is_array() || value.empty())
    throw IndexFault{fmt::format("{} \"{}\" is not a list of pictures", what, key)};
  return value;
}

EmojiArt ReadEmoji(const json& entry, const std::filesystem::path& baseDir, size_t index) {
  const std::string what = fmt::format("emoji {}", index);
  if (!entry.is_object()) throw IndexFault{what + " is not an object"};
  EmojiArt emoji;
  // The name is optional: a missing or non-text name leaves it empty and is no fault.
  if (const auto name = entry.find("name"); name != entry.end() && name->is_string())
    emoji.name = name->get<std::string>();
  for (const json& frame : ArrayMember(entry, "frames", what))
    emoji.frames.push_back(PicturePath(frame, baseDir, what + " frame"));
  emoji.thumbnail = PicturePath(Member(entry, "thumbnail", what), baseDir, what + " thumbnail");
  // Without this field the default of EmojiArt stays; a present but zero, negative or non-numeric
  // value rejects the whole index.
  if (const auto seconds = entry.find("frameSeconds"); seconds != entry.end()) {
    if (!seconds->is_number() || seconds->get<double>() <= 0.0)
      throw IndexFault{what + " \"frameSeconds\" is not a positive number"};
    emoji.frameSeconds = seconds->get<float>();
  }
  return emoji;
}

}  // namespace

std::optional<ArtIndex> ParseArtIndex(std::string_view text, const std::filesystem::path& baseDir) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // fails the first check below.
  const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  try {
    if (!root.is_object()) throw IndexFault{"not a JSON object"};
    ArtIndex index;
    for (const json& avatar : ArrayMember(root, "avatars", "the index"))
      index.avatars.push_back(PicturePath(avatar, baseDir, "avatar"));
    // Read with Member and not ArrayMember because the emoji list must be present but may be
    // empty.
    const json& emojis = Member(root, "emojis", "the index");
    if (!emojis.is_array()) throw IndexFault{"\"emojis\" is not a list"};
    for (size_t i = 0; i < emojis.size(); ++i)
      index.emojis.push_back(ReadEmoji(emojis[i], baseDir, i));
    return index;
  } catch (const IndexFault& fault) {
    engine::LogError(fmt::format("Art index is unusable: {}", fault.reason));
    return std::nullopt;
  }
}

std::optional<ArtIndex> LoadArtIndex(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::LogError(fmt::format("Art index \"{}\" cannot be read", path.string()));
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseArtIndex(text.str(), path.parent_path());
}

}  // namespace zelmora
