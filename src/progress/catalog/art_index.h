#pragma once
// The list of avatar and emoji pictures shipped in the assets folder, from
// which the avatar and emoji catalogues load their pictures. Order matters:
// avatars are stored by index in the player record and emojis are sent by
// index in matches, so every device must see the same lists.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

struct EmojiArt {
  std::string name;
  std::vector<std::filesystem::path> frames;  // animation frames, in order
  std::filesystem::path thumbnail;            // picture for the emoji picker
  float frameSeconds = 0.1f;                  // how long each frame shows

  bool operator==(const EmojiArt&) const = default;
};

struct ArtIndex {
  std::vector<std::filesystem::path> avatars;
  std::vector<EmojiArt> emojis;

  bool operator==(const ArtIndex&) const = default;
};

// Reads the index JSON:
//   {"avatars": ["avatars/avatar_00.png", ...],
//    "emojis": [{"name": "happy", "frames": ["emojis/happy/frame_0.png", ...],
//                "thumbnail": "emojis/happy/thumbnail.png", "frameSeconds": 0.1}, ...]}
// Picture paths are relative and resolved against `baseDir`; a path that is
// absolute or climbs out with ".." is refused. Any fault (malformed JSON,
// missing field, wrong type, refused path, no avatar) is logged and gives
// nothing: dropping a single entry would shift the indices of the rest.
std::optional<ArtIndex> ParseArtIndex(std::string_view json, const std::filesystem::path& baseDir);

// Reads the index file at `path`; its pictures are relative to its folder.
std::optional<ArtIndex> LoadArtIndex(const std::filesystem::path& path);

}  // namespace zelmora
