/*
 * Builds the settings-dependent share texts once, so that the accessors can hand out references to
 * them, and fetches the instance from the current app context.
 */
#include "core/config/game_config.h"

#include "engine/app_context.h"

#include <utility>

namespace zelmora {

const GameConfig& GameConfig::Instance() {
  return engine::AppContext::Current().GetOrCreate<GameConfig>();
}

// settings_ is declared first in the class, so it is filled before the texts that read it.
GameConfig::GameConfig(Settings settings)
    : settings_(std::move(settings)),
      shareScreenShotText_(
          "I finished a game in Zelmora. It's my score :-) Join me and download Zelmora from "
          "google Play Store now : " +
          settings_.storePageUrl),
      shareAppMessage_("Download Zelmora from Play Store Now : " + settings_.storePageUrl),
      mailTo_{settings_.supportMail} {}

}  // namespace zelmora
