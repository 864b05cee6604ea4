/*
 * Lists the candidate folders in order of preference and takes the first that passes the index
 * check. The command line, the environment and the source tree join the list only when they are
 * set, while the working folder's "assets" is the constant last resort. The result goes to the log
 * either way, so a reader can tell which source won.
 */
#include "app/assets_dir.h"

#include <system_error>
#include <vector>

#include "engine/log.h"

namespace zelmora {

std::filesystem::path BuiltInAssetsDir() {
#ifdef ZELMORA_SOURCE_ASSETS
  return ZELMORA_SOURCE_ASSETS;
#else
  return {};
#endif
}

bool IsAssetsDir(const std::filesystem::path& dir) {
  std::error_code ec;
  // An empty path is refused first, since joining it would test for art_index.json in the current
  // directory. The error_code overload turns an unreadable folder into false instead of an
  // exception.
  return !dir.empty() && std::filesystem::is_regular_file(dir / "art_index.json", ec);
}

std::filesystem::path FindAssetsDir(const AssetsSearch& search) {
  struct Candidate {
    std::filesystem::path dir;
    const char* source;
    bool named;  // the player asked for this one: say why it is not used
  };
  std::vector<Candidate> candidates;
  if (!search.chosen.empty()) candidates.push_back({search.chosen, "--assets", true});
  if (auto it = search.env.find("ZELMORA_ASSETS"); it != search.env.end() && !it->second.empty())
    candidates.push_back({it->second, "ZELMORA_ASSETS", true});
  if (!search.builtIn.empty()) candidates.push_back({search.builtIn, "the source tree", false});
  candidates.push_back({search.workingDir / "assets", "the working folder", false});

  std::string looked;
  for (const Candidate& c : candidates) {
    if (IsAssetsDir(c.dir)) {
      engine::LogInfo("Assets from " + c.dir.string() + " (" + c.source + ")");
      return c.dir;
    }
    if (c.named)
      engine::LogError("Assets folder " + c.dir.string() + " from " + c.source +
                       " has no art_index.json; looking further");
    looked += (looked.empty() ? "" : ", ") + c.dir.string();
  }
  engine::LogError("No assets folder found (looked at " + looked +
                   "); avatars, emojis and names stay empty");
  return {};
}

}  // namespace zelmora
