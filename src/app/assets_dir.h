#pragma once
// Where the game's assets (avatars, emojis, name lists, progress tables)
// are. Hosts look in order: the folder given on the command line, the
// ZELMORA_ASSETS variable, the assets of the source tree this program was
// built from, and "assets" in the working folder. A folder counts when it
// holds "art_index.json".

#include <filesystem>
#include <string>

#include "core/config/settings.h"

namespace zelmora {

struct AssetsSearch {
  std::filesystem::path chosen;  // command line; empty when not given
  Environment env;
  // The source tree's assets folder; empty leaves it out.
  std::filesystem::path builtIn;
  std::filesystem::path workingDir = std::filesystem::current_path();
};

// The source tree's assets folder as compiled in (may no longer exist).
std::filesystem::path BuiltInAssetsDir();

// True when `dir` holds the assets index.
bool IsAssetsDir(const std::filesystem::path& dir);

// The first candidate that holds the assets. A folder named on the command
// line or in ZELMORA_ASSETS that does not is logged as an error and passed
// over. Nothing found: an error naming the places looked at, and an empty
// path (the game runs with empty catalogues).
std::filesystem::path FindAssetsDir(const AssetsSearch& search);

}  // namespace zelmora
