#pragma once
// The look shared by the game's popups, and the default templates of the
// popup catalogue: a dimmed backdrop, a cream panel with a dark outline, a
// coloured ribbon carrying the title, a message and raised pill buttons.
// Screens build their own popups from the same pieces.

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/views.h"
#include "screens/screen_style.h"

namespace zelmora {

// Button colours of the popups.
inline constexpr uint32_t kPopupGreen = style::kGreen;
inline constexpr uint32_t kPopupOrange = style::kOrange;
inline constexpr uint32_t kPopupGrey = 0x5F6673;

// A dimmed backdrop over `root` and a panel `height` tall in its middle;
// returns the panel's face, on which the other pieces go.
engine::SceneObject& AddPopupPanel(engine::SceneObject& root, float height);

// The ribbon across the top of `panel` with a bold title. The title label is
// the popup's next label when `listed`, else fixed decoration with `text`.
engine::Label& AddPopupTitle(engine::SceneObject& panel, engine::Popup& popup,
                             const std::string& text, bool listed);

// A wrapped message label centred at `y` on the panel: the popup's next label.
engine::Label& AddPopupMessage(engine::SceneObject& panel, engine::Popup& popup, float y,
                               float height);

// A raised pill button centred at `position` on the panel: the popup's next
// button, its label a child (so SetButtonTexts reaches it).
engine::Button& AddPopupButton(engine::SceneObject& panel, engine::Popup& popup,
                               const std::string& text, uint32_t rgb, engine::Vec2 position,
                               float width);

// A settings row on `panel` at `y` named `name`: a glyph and a bold
// caption on the left, room for a control on the right.
engine::SceneObject& AddSettingsRow(engine::SceneObject& panel, const std::string& name, float y,
                                    const std::string& glyph, const std::string& text,
                                    float fontSize = style::kBodySize);
// A settings row ("<name>Row") with a toggle on the object `name`.
engine::Toggle& AddToggleRow(engine::SceneObject& panel, const std::string& name, float y,
                             const std::string& glyph, const std::string& text,
                             float fontSize = style::kBodySize);

// Title, message and one button labelled `buttonText` ("PopupBtn1").
void BuildMessagePopup(engine::SceneObject& root, engine::Popup& popup,
                       const std::string& buttonText);
// Title, message and a row of two or three buttons ("PopupBtn2",
// "PopupBtn3", "PopupNoMoreCoins" with its way out, "Not Now").
void BuildChoicePopup(engine::SceneObject& root, engine::Popup& popup,
                      const std::vector<std::string>& buttonTexts);
// The level-up reward: a fixed "Level Up!" ribbon, a coin, the reward text
// (the only label), and the claim and double-by-video buttons.
void BuildRewardPopup(engine::SceneObject& root, engine::Popup& popup);
// Offers the reward popup's video button or not; Claim alone sits in the
// middle of the panel.
void OfferRewardVideo(engine::Popup& popup, bool offered);
// A named slot whose screen registers its own template: `heading` and a
// close button until then.
void BuildPlaceholderPopup(engine::SceneObject& root, engine::Popup& popup,
                           const std::string& heading);

// Registers the catalogue's templates ("PopupBtn1", "PopupBtn2", "PopupBtn3",
// "PopupNoMoreCoins",
// "RewardXPLevelUp" and the slots "CoinStore", "Settings", "PlayerProfile",
// "DailyRewards") under every name that has no template yet, so templates a
// screen registered first are kept.
void RegisterDefaultPopups(engine::ViewManager& views);

}  // namespace zelmora
