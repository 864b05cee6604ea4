/*
 * Offers a guest the Facebook link as a pill button whose caption takes the bonus from GameConfig
 * and whose tap hands over to ScreenLinks.
 */
#include "screens/link_account_control.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "core/my_player_data.h"
#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "screens/screen_links.h"
#include "screens/screen_style.h"

namespace zelmora {

std::string LinkAccountText() {
  return "Link Facebook +" + std::to_string(GameConfig::CoinsForLinkToFacebook);
}

engine::Button* AddLinkAccountControl(engine::SceneObject& parent, engine::Vec2 position,
                                      float width) {
  engine::AppContext& app = parent.app();
  // Read once, while the parent is being built: a button already added does not vanish by itself
  // after linking.
  if (app.prefs().GetString(MyPlayerData::LoggedTypePrefKey) == "Facebook") return nullptr;
  engine::Button& button = style::AddPillButton(parent, "BtnLinkFacebook", position, {width, 78},
                                                LinkAccountText(), 0x1466D6, style::kBodySize);
  // Holds only the app context, so neither parent nor button is kept by the listener.
  button.onClick.AddListener([&app] {
    AudioManager::Instance().OnButtonClick();
    ScreenLinks::Of(app).LinkSocialAccount();
  });
  return &button;
}

}  // namespace zelmora
