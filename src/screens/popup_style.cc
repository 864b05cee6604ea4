/*
 * Assembles popups from nested rounded rectangles and labels, and registers a default set of
 * builders with the view manager. A builder starts with AddPopupPanel, because the face it returns
 * is the parent of the other pieces and its height places the ribbon. Title, message and buttons
 * follow, and the order of those calls fixes the index under which the popup holds its labels and
 * buttons. Positions count from the middle of the parent with y growing downwards, so a panel's
 * top edge lies at minus half its height.
 */
#include "screens/popup_style.h"

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "screens/fx_coin.h"

namespace zelmora {

namespace {

using engine::Color;
using engine::Label;
using engine::SceneObject;
using engine::Shape;

constexpr float kPanelWidth = 600;
constexpr float kButtonHeight = 84;
constexpr uint32_t kOutline = 0x7A3E12;
constexpr uint32_t kFace = 0xFFF4DE;
constexpr uint32_t kRibbon = style::kCoral;
constexpr uint32_t kText = 0x4A3728;
// Claim and the video button sit this far either side of the middle.
constexpr float kRewardButtonX = 135;

Color Darker(uint32_t rgb) {
  Color c = Color::FromRgb(rgb) * 0.7f;
  c.a = 1;
  return c;
}

SceneObject& AddRounded(SceneObject& parent, const std::string& name, engine::Vec2 position,
                        engine::Vec2 size, Color color, float radius) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.color = color;
  auto& image = object.AddComponent<engine::Image>();
  image.shape = Shape::RoundedRectangle;
  image.cornerRadius = radius;
  return object;
}

// A listed label joins the popup's own labels and takes the next index there; an unlisted one is a
// plain component and shifts no index.
Label& AddText(SceneObject& object, engine::Popup& popup, bool listed) {
  return listed ? popup.AddLabel(object) : object.AddComponent<Label>();
}

}  // namespace

SceneObject& AddPopupPanel(SceneObject& root, float height) {
  SceneObject& dim = root.CreateChild("Dim");
  dim.size = root.size;
  dim.color = Color{0, 0, 0, 0.6f};
  dim.AddComponent<engine::Image>();
  // The outline is the face's parent and 16 larger both ways, which leaves a rim of 8 on each
  // side. Callers get the face, so the size they read from it excludes the rim.
  SceneObject& outline =
      AddRounded(root, "Panel", {}, {kPanelWidth + 16, height + 16}, Color::FromRgb(kOutline), 36);
  return AddRounded(outline, "Face", {}, {kPanelWidth, height}, Color::FromRgb(kFace), 30);
}

Label& AddPopupTitle(SceneObject& panel, engine::Popup& popup, const std::string& text,
                     bool listed) {
  // The ribbon straddles the top edge: centred 8 below it and 92 tall, it reaches from 38 above to
  // 54 below. On a panel 430 tall the centre is at -207.
  const engine::Vec2 at{0, -panel.size.y / 2 + 8};
  AddRounded(panel, "RibbonShade", at + engine::Vec2{0, 7}, {560, 92}, Darker(kRibbon), 24);
  SceneObject& ribbon = AddRounded(panel, "Ribbon", at, {560, 92}, Color::FromRgb(kRibbon), 24);
  SceneObject& title = ribbon.CreateChild("Title");
  title.size = {520, 80};
  Label& label = AddText(title, popup, listed);
  label.text = text;
  label.fontSize = 40;
  label.bold = true;
  label.wrap = false;
  return label;
}

Label& AddPopupMessage(SceneObject& panel, engine::Popup& popup, float y, float height) {
  SceneObject& message = panel.CreateChild("Message");
  message.position = {0, y};
  message.size = {kPanelWidth - 80, height};
  message.color = Color::FromRgb(kText);
  Label& label = popup.AddLabel(message);
  label.fontSize = 30;
  return label;
}

engine::Button& AddPopupButton(SceneObject& panel, engine::Popup& popup, const std::string& text,
                               uint32_t rgb, engine::Vec2 position, float width) {
  // Read before AddButton extends the list, so the objects are named Button0, Button1 and so on,
  // matching their index in popup.buttons.
  const std::string index = std::to_string(popup.buttons.size());
  const engine::Vec2 size{width, kButtonHeight};
  // The shadow and the face are parts of the button: hiding it hides both.
  SceneObject& face = panel.CreateChild("Button" + index);
  face.position = position;
  face.size = size;
  AddRounded(face, "Shadow", {0, 7}, size, Darker(rgb), kButtonHeight / 2);
  AddRounded(face, "Fill", {}, size, Color::FromRgb(rgb), kButtonHeight / 2);
  engine::Button& button = popup.AddButton(face);
  SceneObject& caption = face.CreateChild("Text");
  caption.size = size;
  Label& label = caption.AddComponent<Label>();
  label.text = text;
  label.fontSize = 34;
  label.bold = true;
  label.wrap = false;
  return button;
}

void BuildMessagePopup(SceneObject& root, engine::Popup& popup, const std::string& buttonText) {
  constexpr float kHeight = 430;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "", true);
  AddPopupMessage(panel, popup, -15, 180);
  // The button centre is 85 above the panel's bottom edge; at 84 tall it leaves 43 free below.
  AddPopupButton(panel, popup, buttonText, kPopupGreen, {0, kHeight / 2 - 85}, 280);
}

void BuildChoicePopup(SceneObject& root, engine::Popup& popup,
                      const std::vector<std::string>& buttonTexts) {
  constexpr float kHeight = 460;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, "", true);
  AddPopupMessage(panel, popup, -15, 200);
  // Colours go by position, not by text, and a fourth button would start again at green.
  const uint32_t colours[] = {kPopupGreen, kPopupOrange, kPopupGrey};
  const float count = static_cast<float>(buttonTexts.size());
  // Each button gets an equal share of 560 units and gives up 20 of it as the gap to its
  // neighbour. Two buttons: step 280, centres -140 and 140, width 260. Three: step about 187,
  // centres about -187, 0 and 187, width about 167.
  const float step = (kPanelWidth - 40) / count;
  for (size_t i = 0; i < buttonTexts.size(); ++i)
    AddPopupButton(panel, popup, buttonTexts[i], colours[i % 3],
                   {-(kPanelWidth - 40) / 2 + step * (i + 0.5f), kHeight / 2 - 85}, step - 20);
}

void BuildRewardPopup(SceneObject& root, engine::Popup& popup) {
  constexpr float kHeight = 520;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  // Unlisted, so that the reward text below becomes label 0.
  AddPopupTitle(panel, popup, "Level Up!", false);
  SceneObject& coin = panel.CreateChild("Coin");
  coin.position = {0, -95};
  coin.size = {120, 120};
  coin.AddComponent<engine::Image>().picture = DrawCoinPicture(128);
  SceneObject& reward = panel.CreateChild("Reward");
  reward.position = {0, 30};
  reward.size = {kPanelWidth - 80, 70};
  reward.color = Color::FromRgb(style::kAmberInk);
  Label& label = popup.AddLabel(reward);
  label.fontSize = 46;
  label.bold = true;
  // Claim must be added before the video button, because OfferRewardVideo takes button 0 for Claim
  // and button 1 for the video.
  AddPopupButton(panel, popup, "Claim", kPopupGreen, {-kRewardButtonX, kHeight / 2 - 85}, 240);
  AddPopupButton(panel, popup, "x2 Video", kPopupOrange, {kRewardButtonX, kHeight / 2 - 85}, 240);
}

// Sets fixed positions instead of shifting, so repeated calls end in the same layout. A popup with
// fewer than two buttons, or with an empty reference among the first two, is left as it is.
void OfferRewardVideo(engine::Popup& popup, bool offered) {
  if (popup.buttons.size() < 2 || !popup.buttons[0] || !popup.buttons[1]) return;
  popup.buttons[1]->sceneObject().SetActive(offered);
  popup.buttons[0]->sceneObject().position.x = offered ? -kRewardButtonX : 0;
}

void BuildPlaceholderPopup(SceneObject& root, engine::Popup& popup, const std::string& heading) {
  constexpr float kHeight = 360;
  SceneObject& panel = AddPopupPanel(root, kHeight);
  AddPopupTitle(panel, popup, heading, false);
  AddPopupButton(panel, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
}

void RegisterDefaultPopups(engine::ViewManager& views) {
  using Builder = engine::ViewManager::PopupBuilder;
  // This factory and the two below return builders that hold their own copy of the text; a
  // captured reference would dangle as soon as the factory returned.
  const auto message = [](std::string button) -> Builder {
    return [button](SceneObject& root, engine::Popup& popup) {
      BuildMessagePopup(root, popup, button);
    };
  };
  const auto choice = [](std::vector<std::string> buttons) -> Builder {
    return [buttons](SceneObject& root, engine::Popup& popup) {
      BuildChoicePopup(root, popup, buttons);
    };
  };
  const auto slot = [](std::string heading) -> Builder {
    return [heading](SceneObject& root, engine::Popup& popup) {
      BuildPlaceholderPopup(root, popup, heading);
    };
  };
  const std::pair<const char*, Builder> templates[] = {
      {"PopupBtn1", message("OK")},
      {"PopupNoMoreCoins", choice({"Buy Coins", "Not Now"})},
      {"PopupBtn2", choice({"OK", "Cancel"})},
      {"PopupBtn3", choice({"OK", "Other", "Cancel"})},
      {"RewardXPLevelUp", BuildRewardPopup},
      {"CoinStore", slot("Coin Store")},
      {"Settings", slot("Settings")},
      {"PlayerProfile", slot("Profile")},
      {"DailyRewards", slot("Daily Rewards")},
  };
  for (const auto& [name, builder] : templates)
    if (!views.HasPopup(name)) views.RegisterPopup(name, builder);
}

// Within the 520 wide row the glyph spans -245 to -185 and the caption -170 to 90, so a control
// has the stretch from 90 to 260.
SceneObject& AddSettingsRow(SceneObject& panel, const std::string& name, float y,
                            const std::string& glyph, const std::string& text, float fontSize) {
  SceneObject& row = style::AddBox(panel, name, {0, y}, {520, 80}, 0xEADFC8, 24);
  style::AddText(row, "Glyph", {-215, 0}, {60, 60}, glyph, 36, style::kCoralInk, true);
  style::AddText(row, "Text", {-40, 0}, {260, 60}, text, fontSize, style::kInk, true,
                 engine::TextAlign::Left);
  return row;
}

engine::Toggle& AddToggleRow(SceneObject& panel, const std::string& name, float y,
                             const std::string& glyph, const std::string& text, float fontSize) {
  SceneObject& row = AddSettingsRow(panel, name + "Row", y, glyph, text, fontSize);
  SceneObject& toggle = style::AddObject(row, name, {190, 0}, {104, 56});
  toggle.color = style::Rgb(style::kGreen);
  return toggle.AddComponent<engine::Toggle>();
}

}  // namespace zelmora
