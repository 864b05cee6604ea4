/*
 * Builds the profile popup as a stack of equally sized sub-views on one panel, with an avatar
 * picker laid over them. Each helper creates objects, stores references to them in the controller
 * and ties buttons to controller methods; the behaviour itself is in the controller. The info view
 * starts visible, while the two editors, the updating notice and the picker start hidden. Info
 * must run before the link-account control is added, because it sets the view that control is
 * placed on.
 */
#include "screens/player_profile_view.h"

#include <string>

#include "audio/audio_manager.h"
#include "progress/avatar_db.h"
#include "screens/link_account_control.h"
#include "screens/player_profile_view_controller.h"
#include "screens/popup_style.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

using engine::SceneObject;
using engine::Vec2;
using Controller = PlayerProfileViewController;
using Action = void (Controller::*)();

constexpr float kHeight = 1060;
constexpr const char* kPencil = "\u270E";

// Ties a button to a controller method without arguments. The method pointer is captured by value,
// as the lambda outlives this call. A handler that needs an argument, such as the avatar cells
// with their index, calls screens::Bind directly.
void Wire(engine::Button& button, Controller& controller, Action action) {
  screens::Bind(button, controller, [action](Controller& c) { (c.*action)(); });
}

// Gives a sub-view the same centre and size as the face, so the views lie exactly on top of each
// other. Switching between them is therefore a matter of showing one and hiding another, with no
// layout change.
SceneObject& SubView(SceneObject& face, const std::string& name) {
  return style::AddObject(face, name, {}, face.size);
}

// `name` goes to the value label that is returned, and the coloured box around it gets the suffix
// "Box". The boxes are 164 wide and the callers place them at -180, 0 and 180, which leaves gaps
// of 16.
engine::Label& Stat(SceneObject& info, const std::string& name, float x, uint32_t rgb,
                    const std::string& caption) {
  SceneObject& box = style::AddBox(info, name + "Box", {x, 175}, {164, 150}, rgb, 26);
  style::AddText(box, "Caption", {0, 42}, {150, 36}, caption, style::kSmallSize, style::kWhite,
                 true);
  return style::AddText(box, name, {0, -16}, {150, 64}, "0", 46, style::kWhite, true);
}

void Info(SceneObject& face, Controller& controller) {
  SceneObject& info = SubView(face, "ViewInfo");
  controller.viewInfo = &info;
  style::AddBox(info, "AvatarRing", {0, -350}, {200, 200}, style::kGold, -1);
  SceneObject& picture = style::AddBox(info, "Avatar", {0, -350}, {180, 180}, style::kWhite, -1);
  controller.avatar = picture.GetComponent<engine::Image>();
  Wire(style::AddRoundButton(info, "BtnEditPhoto", {72, -282}, 62, kPencil, style::kSky),
       controller, &Controller::BtnEditPhotoPressed);

  controller.lblPlayername = &style::AddText(info, "lblPlayername", {0, -212}, {420, 56}, "",
                                             style::kHeadingSize, style::kInk, true);
  controller.lblPlayername->wrap = false;
  controller.lblPlayername->ellipsize = true;
  // The two edit buttons keep a clear gap between them.
  Wire(style::AddRoundButton(info, "BtnEditPlayername", {238, -214}, 50, kPencil, style::kOrange),
       controller, &Controller::BtnEditPlayernamePressed);
  controller.lblCountry = &style::AddText(info, "lblCountry", {0, -144}, {420, 44}, "",
                                          style::kBodySize, style::kMuted);
  Wire(style::AddRoundButton(info, "BtnEditCountry", {238, -142}, 44, kPencil, style::kOrange),
       controller, &Controller::BtnEditCountryPressed);

  // The badge is dark on the backdrop; on the cream panel it gets a dark
  // capsule of its own.
  style::CoinBadge coins = style::AddCoinBadge(info, "CoinBadge", {0, -72}, true);
  coins.capsule->color = style::Rgb(0x3A2A1C);
  controller.lblCoin = coins.lblCoin;
  Wire(*coins.addButton, controller, &Controller::BtnAddCoinPressed);

  style::AddText(info, "LevelCaption", {0, -6}, {460, 36}, "Progress to the next level",
                 style::kSmallSize, style::kMuted, true);
  style::AddBox(info, "LevelTrack", {0, 36}, {460, 28}, 0xD9CCB3, 14);
  SceneObject& fill = style::AddBox(info, "LevelFill", {0, 36}, {460, 28}, style::kGreen, 14);
  auto& fillImage = *fill.GetComponent<engine::Image>();
  // The fill has the same place and size as the track and is cut off horizontally by fillAmount,
  // so 0.25 covers 115 of the 460 units. The bar starts empty; the controller sets the amount in
  // OnPlayerXPLevelChanged.
  fillImage.fillMethod = engine::FillMethod::Horizontal;
  fillImage.fillAmount = 0;
  controller.imgFillXPLevel = &fillImage;

  controller.lblGamesPlayed = &Stat(info, "lblGamesPlayed", -180, style::kSky, "Played");
  controller.lblGamesWon = &Stat(info, "lblGamesWon", 0, style::kGreen, "Won");
  controller.lblGamesLost = &Stat(info, "lblGamesLost", 180, style::kCoral, "Lost");
}

// Adds the button pair that ends an editor. The prefix forms the object names, so "ChangeName"
// gives "BtnChangeNameDone" and "BtnChangeNameCancel"; changing a prefix renames both objects.
void DoneAndCancel(SceneObject& view, Controller& controller, const std::string& prefix,
                   Action done, Action cancel) {
  Wire(style::AddPillButton(view, "Btn" + prefix + "Done", {-130, 30}, {230, 80}, "Done",
                            style::kGreen),
       controller, done);
  Wire(style::AddPillButton(view, "Btn" + prefix + "Cancel", {130, 30}, {230, 80}, "Cancel",
                            style::kCoral),
       controller, cancel);
}

constexpr int kMaxPlayerNameLength = 16;

void Editors(SceneObject& face, Controller& controller) {
  SceneObject& name = SubView(face, "ViewEditPlayername");
  controller.viewEditPlayername = &name;
  style::AddText(name, "Heading", {0, -300}, {520, 60}, "Change your name", style::kHeadingSize,
                 style::kInk, true);
  SceneObject& field = style::AddObject(name, "InputPlayername", {0, -190}, {480, 96});
  auto& input = field.AddComponent<engine::InputField>();
  input.placeholder = "Your name";
  // As long as a name can be and still fit beside an avatar in a match.
  input.characterLimit = kMaxPlayerNameLength;
  // Despite its prefix this reference is the input field itself, from which the controller reads
  // the typed name when Done is pressed.
  controller.lblChangedPlayername = &input;
  controller.lblError = &style::AddText(name, "lblError", {0, -100}, {480, 44}, "",
                                        style::kBodySize, style::kCoral, true);
  DoneAndCancel(name, controller, "ChangeName", &Controller::BtnChangeNameDonePressed,
                &Controller::BtnChangeNameCancelPressed);
  name.SetActive(false);

  SceneObject& country = SubView(face, "ViewEditCountry");
  controller.viewEditCountry = &country;
  style::AddText(country, "Heading", {0, -300}, {520, 60}, "Choose your country",
                 style::kHeadingSize, style::kInk, true);
  SceneObject& dropdown = style::AddObject(country, "DropdownCountry", {0, -190}, {480, 90});
  // Left without options here; the controller fills in the countries and selects the current one
  // in OnEnable.
  controller.dropdownCountry = &dropdown.AddComponent<engine::Dropdown>();
  DoneAndCancel(country, controller, "ChangeCountry", &Controller::BtnChangeCountryDonePressed,
                &Controller::BtnChangeCountryCancelPressed);
  country.SetActive(false);

  // This view has no buttons, so the player cannot leave it himself. Whatever controller path
  // shows it must also switch to another view on success and on failure.
  SceneObject& updating = SubView(face, "ViewUpdating");
  controller.viewUpdating = &updating;
  style::AddText(updating, "Text", {0, -150}, {520, 70}, "Updating\u2026", style::kHeadingSize,
                 style::kInk, true);
  updating.SetActive(false);
}

// Unlike the editors, the picker is opened without hiding the info view, so it has to block input
// to keep taps from reaching the buttons beneath. The cells come from the avatar catalogue, one
// per entry.
void Avatars(SceneObject& face, Controller& controller) {
  SceneObject& overlay =
      style::AddBox(face, "ViewChangeAvatars", {0, 20}, {600, 920}, style::kCard, 26);
  overlay.blocksInput = true;
  controller.viewChangeAvatars = &overlay;
  style::AddText(overlay, "Heading", {0, -400}, {520, 60}, "Choose an avatar", style::kHeadingSize,
                 style::kInk, true);
  SceneObject& grid = style::AddObject(overlay, "Avatars", {0, -60}, {560, 600});
  auto& scroll = grid.AddComponent<engine::ScrollRect>();
  AvatarDB& catalogue = AvatarDB::Instance();
  constexpr int kColumns = 4;
  constexpr float kStep = 138, kCell = 120;
  for (int i = 0; i < catalogue.GetAvatarsCount(); ++i) {
    // Four columns centred on the grid lie at x -207, -69, 69 and 207, and rows start at y 70 and
    // follow every 138. Avatar 5, for example, is in column 1 of row 1, at (-69, 208).
    const Vec2 at{-kStep * 1.5f + kStep * (i % kColumns), kCell / 2 + 10 + kStep * (i / kColumns)};
    SceneObject& cell =
        style::AddBox(grid, "Avatar" + std::to_string(i), at, {kCell, kCell}, 0xEADFC8, -1);
    // The y values above count down from the top edge of the grid, so the cells need a top-centre
    // anchor instead of a centred one.
    cell.anchor = {0.5f, 0};
    cell.GetComponent<engine::Image>()->picture = catalogue.GetAvatarAt(i);
    cell.color = style::Rgb(style::kWhite);
    // The index is captured by value; a reference to the loop variable would dangle once the loop
    // has ended.
    screens::Bind(cell.AddComponent<engine::Button>(), controller,
                  [i](Controller& c) { c.SetPlayerAvatarAtIndex(i); });
    // Appended in catalogue order, so cellAvatars[i] is the cell of avatar i. MarkAvatar relies on
    // this match.
    controller.cellAvatars.emplace_back(&cell);
  }
  // Rounds up so that a partly filled last row still counts: 10 avatars give 13 / 4 = 3 rows and a
  // content height of 3 * 138 + 20 = 434.
  const int rows = (catalogue.GetAvatarsCount() + kColumns - 1) / kColumns;
  scroll.contentHeight = rows * kStep + 20;
  // A single mark serves the whole grid; the controller moves it onto the chosen cell. It stays
  // hidden until an avatar from the catalogue is selected.
  SceneObject& mark = style::AddCheckMark(grid, "AvatarSelected", {});
  mark.SetActive(false);
  controller.imgAvatarSelected = &mark;
  Wire(style::AddPillButton(overlay, "BtnCloseAvatars", {0, 300}, {260, 76}, "Done", style::kGreen),
       controller, &Controller::BtnCloseAvatarsPressed);
  overlay.SetActive(false);
}

}  // namespace

void BuildPlayerProfilePopup(SceneObject& root, engine::Popup& popup) {
  SceneObject& face = AddPopupPanel(root, kHeight);
  AddPopupTitle(face, popup, "Profile", false);
  auto& controller = root.AddComponent<Controller>();
  controller.thisView = &popup;
  // Stands in for players without a picture, so it should be set before the controller first fills
  // in the info view.
  controller.defaultAvatar = style::SolidPicture("DefaultAvatar", 0x8D99AE);
  Info(face, controller);
  if (controller.viewInfo) AddLinkAccountControl(*controller.viewInfo, {0, 330}, 460);
  Editors(face, controller);
  Avatars(face, controller);
  AddPopupButton(face, popup, "Close", kPopupGreen, {0, kHeight / 2 - 85}, 280);
  // Index 0 means the Close button added just above, the popup's only button. Another button added
  // before it would shift this index.
  popup.SetButtonCallback(0, [] { AudioManager::Instance().OnPopupClosed(); });
}

}  // namespace zelmora
