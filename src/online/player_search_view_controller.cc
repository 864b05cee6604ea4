/*
 * Runs the waiting room: it opens the view for the current game type, shows opponents as they come
 * and go, and handles start and cancel. MatchPlayer and ResetView prepare the slots and show the
 * view; OnViewEnable then picks the panel, and OnViewDisable ends the countdown and the pulse.
 * Joins and departures change the player count in GameManager, from which the master client
 * decides whether to wait or start. Opponent data there is indexed by slot and must be filled in
 * before PlayerJoined is called.
 */
#include "online/player_search_view_controller.h"

#include <algorithm>

#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/tweens.h"
#include "online/countdown_timer.h"
#include "online/online_manager.h"
#include "online/screen_views.h"
#include "platform/engine.h"
#include "platform/room_service.h"
#include "screens/ui_manager.h"

namespace zelmora {

namespace {

// The helpers accept empty references, so a piece the scene lacks is skipped.
void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

// For a component, the whole object that carries it is switched, including its children.
template <class T>
void SetShown(const engine::Ref<T>& component, bool shown) {
  if (component) component->sceneObject().SetActive(shown);
}

void SetText(const engine::Ref<engine::Label>& label, const std::string& text) {
  if (label) label->text = text;
}

void SetKeepAlive(float seconds) {
  if (auto* rooms = engine::AppContext::Current().Get<platform::RoomService>())
    rooms->SetKeepAliveInBackground(seconds);
}

}  // namespace

void PlayerSearchViewController::Awake() {
  // Looks the view up only if the builder has not set it; ResetView repeats this in case neither
  // had succeeded.
  if (!thisView) thisView = engine::Ref<engine::View>(sceneObject().GetComponent<engine::View>());
  GameManager::Instance().controlAvatars = engine::Ref<PlayerSearchViewController>(this);
}

void PlayerSearchViewController::MatchPlayer() {
  GameManager& gm = GameManager::Instance();
  if (gm.avatarMy && playerAvatar) playerAvatar->picture = gm.avatarMy;
  SetText(lblPlayerName, gm.nameMy);
  ResetView();
}

// Returns the room to its empty state before showing it. Show comes last, so the slots are already
// laid out when the view appears.
void PlayerSearchViewController::ResetView() {
  GameManager& gm = GameManager::Instance();
  if (!thisView) thisView = engine::Ref<engine::View>(sceneObject().GetComponent<engine::View>());
  if (startButtonPrivate) startButtonPrivate->interactable = false;
  const bool isPrivate = gm.type == MyGameType::Private;
  SetKeepAlive(isPrivate ? GameConfig::roomDisconnectTimeoutLong
                         : GameConfig::roomDisconnectTimeout);
  SetShown(RoomIDObject, isPrivate);
  if (isPrivate) {
    SetText(RoomIDText, "Fetching...");
    // The share button stays hidden until updateRoomID brings a code to copy.
    SetShown(btnShareRoomCode, false);
  }
  SetShown(CancelButton, false);
  LayOutSlots();
  if (thisView) thisView->Show();
}

void PlayerSearchViewController::LayOutSlots() {
  const GameManager& gm = GameManager::Instance();
  const int required = gm.requiredPlayers;
  // Used only for centring. Three required players give two opponents, at -0.5 and +0.5 spacings;
  // four give three, at -1, 0 and +1.
  const int opponents = std::clamp(required - 1, 1, kSlots);
  const char* waiting = gm.type == MyGameType::Private ? "Waiting..." : "Searching...";
  for (int slot = 0; slot < kSlots; ++slot) {
    const bool shown = required == 2 ? slot == 0 : required == 3 ? slot < 2 : true;
    // The shown slots sit centred in their row.
    if (OppoObject[slot] && shown)
      OppoObject[slot]->position.x = (slot - (opponents - 1) / 2.f) * kSlotSpacing;
    SetShown(OppoObject[slot], shown);
    SetShown(OppoProgressBar[slot], shown);
    SetText(OppoProgressText[slot], waiting);
    SetShown(OppoAvatar[slot], false);
  }
}

void PlayerSearchViewController::OnViewEnable() {
  GameManager& gm = GameManager::Instance();
  {
    AudioManager& audio = AudioManager::Instance();
    audio.PlaySFX(audio.clipSceneTransition, 1);
  }
  SetText(lblBetCoin, "Stake: " + std::to_string(gm.payoutCoins) + " coins");
  PulsePlaceholders(true);
  // All panels go off first, so the one from an earlier game type cannot stay visible beside the
  // new one.
  SetShown(objRandomRoom, false);
  SetShown(objPrivateRoom, false);
  SetShown(objVSComputer, false);
  switch (gm.type) {
    case MyGameType::Private:
      SetText(lblTitle, "Private Room");
      SetShown(objPrivateRoom, true);
      break;
    case MyGameType::VsComputer:
      SetText(lblTitle, "Play VS Computer");
      SetShown(objVSComputer, true);
      break;
    case MyGameType::OnlineRandom:
      SetText(lblTitle, gm.mode == MyGameMode::Mini ? "Mini Mode" : "Classic Mode");
      SetShown(objRandomRoom, true);
      StartCountdown();
      break;
    default:
      break;
  }
}

void PlayerSearchViewController::StartCountdown() {
  // An earlier timer must go first, or two would write to the same label.
  RemoveCountdown();
  // The timer gets a child object of its own, so RemoveCountdown can destroy that object without
  // touching the room.
  _countdownTimer = &sceneObject().CreateChild("Countdown").AddComponent<CountdownTimer>();
  engine::Ref<PlayerSearchViewController> self(this);
  _countdownTimer->init(kCountdownSeconds, [self](const std::string& text) {
    if (self) self->OnCountdownUpdate(text);
  });
  SetText(lblTimer, CountdownTimer::Reading(kCountdownSeconds));
}

void PlayerSearchViewController::RemoveCountdown() {
  if (_countdownTimer) _countdownTimer->sceneObject().Destroy();
  // Clearing the reference makes a repeated call harmless; both StartCountdown and OnViewDisable
  // come through here.
  _countdownTimer = nullptr;
}

void PlayerSearchViewController::OnViewDisable() {
  RemoveCountdown();
  PulsePlaceholders(false);
}

void PlayerSearchViewController::PulsePlaceholders(bool on) {
  for (const auto& placeholder : OppoPlaceholder) {
    if (!placeholder) continue;
    // The old tween is killed and full opacity restored before a new one starts, so reopening the
    // view neither stacks loops nor begins half faded.
    app().tweens().KillTarget(placeholder.get());
    placeholder->color.a = 1;
    if (on) app().tweens().Fade(*placeholder, 0.45f, 0.8f).SetLoops(-1, engine::LoopType::Yoyo);
  }
}

void PlayerSearchViewController::OnCountdownUpdate(const std::string& text) {
  AudioManager::Instance().OnCountdownTimerClick();
  SetText(lblTimer, text);
}

void PlayerSearchViewController::setBackButton(bool active) {
  SetShown(CancelButton, active);
}

void PlayerSearchViewController::updateRoomID(const std::string& id) {
  GameManager::Instance().privateRoomID = id;
  SetText(RoomIDText, id);
  SetShown(btnShareRoomCode, true);
  // Laying out the slots again hides every avatar, so the code has to arrive before opponents are
  // shown.
  LayOutSlots();
}

// Leaves the button as it is in a random online game; setBackButton sets it for any type.
void PlayerSearchViewController::setCancelButton() {
  const MyGameType type = GameManager::Instance().type;
  if (type == MyGameType::Private || type == MyGameType::VsComputer) SetShown(CancelButton, true);
}

// Counts the player, fills the slot and, on the master client only, moves the match on. With three
// required, a count of 2 waits for another player and a count of 3 starts the game.
void PlayerSearchViewController::PlayerJoined(int index, const std::string& id) {
  GameManager& gm = GameManager::Instance();
  gm.currentPlayersCount += 1;
  if (std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), id) == gm.opponentsIDs.end())
    return;
  if (index < 0 || index >= kSlots) {
    engine::LogError("Waiting room: no opponent slot " + std::to_string(index));
    return;
  }
  SetShown(OppoAvatar[index], true);
  SetShown(OppoProgressBar[index], false);
  if (gm.opponentsAvatars[index] && OppoAvatarImage[index])
    OppoAvatarImage[index]->picture = gm.opponentsAvatars[index];
  auto* rooms = app().Get<platform::RoomService>();
  if (!rooms || !rooms->IsMasterClient() || !gm.onlineManager) return;
  if (gm.currentPlayersCount < gm.requiredPlayers) {
    gm.onlineManager->WaitForNewPlayer();
  } else {
    gm.onlineManager->StartGame();
    // A private room's host keeps his way out; a cancel withdraws the start.
    if (gm.type != MyGameType::Private) SetShown(CancelButton, false);
  }
}

// Empties the slot without shifting the others, so the remaining opponents keep their indexes.
void PlayerSearchViewController::PlayerDisconnected(int index) {
  GameManager& gm = GameManager::Instance();
  gm.currentPlayersCount -= 1;
  if (index < 0 || index >= kSlots) return;
  gm.opponentsIDs[index].reset();
  gm.opponentsNames[index].reset();
  gm.opponentsAvatars[index] = nullptr;
  gm.opponentsCoins[index] = 0;
  SetShown(OppoAvatar[index], false);
  // The searching group returns only in a slot this game uses; LayOutSlots has switched the other
  // frames off.
  if (OppoObject[index] && OppoObject[index]->activeSelf()) SetShown(OppoProgressBar[index], true);
}

void PlayerSearchViewController::ShowJoinFailed() {
  engine::Popup* popup = app().views().GetPopup("PopupBtn1");
  if (!popup) return;
  popup->SetTexts({"Failed To Join",
                   "Unable to join room. Please check your internet connection and try again "
                   "later."});
  popup->SetButtonCallback(
      0, [] { ShowViewOnce(UIManager::Instance().viewMainMenu, "viewMainMenu"); });
  popup->Show();
}

// Hides the button first, so a second tap cannot queue another cancel. The pending search is
// withdrawn at once, but leaving the room waits for kCancelDelay except in a computer match.
void PlayerSearchViewController::cancelMatching() {
  SetShown(CancelButton, false);
  GameManager& gm = GameManager::Instance();
  if (gm.onlineManager) gm.onlineManager->WithdrawPendingSearch();
  if (gm.type == MyGameType::VsComputer)
    cancelGameInvoke();
  else
    Invoke("cancelGameInvoke", kCancelDelay, [this] { cancelGameInvoke(); });
}

// Withdraws the search again because one may have become pending during the delay. It then leaves
// the room, resets the ready and joined-by-ID flags and hides the view.
void PlayerSearchViewController::cancelGameInvoke() {
  GameManager& gm = GameManager::Instance();
  // A cancelled search must not go on by itself (no bots, no new room).
  if (gm.onlineManager) gm.onlineManager->WithdrawPendingSearch();
  if (auto* rooms = app().Get<platform::RoomService>(); rooms && rooms->InRoom())
    rooms->LeaveRoom();
  SetKeepAlive(GameConfig::roomDisconnectTimeoutLong);
  if (gm.onlineManager) gm.onlineManager->imReady = false;
  gm.JoinedByID = false;
  if (thisView) thisView->Hide();
}

// Only leaves the room; unlike cancelGameInvoke it keeps the view open and the flags unchanged.
void PlayerSearchViewController::CancelWaitingForPlayer() {
  if (auto* rooms = app().Get<platform::RoomService>(); rooms && rooms->InRoom())
    rooms->LeaveRoom();
}

void PlayerSearchViewController::StartGamePrivate() {
  // Disabled before the start is requested, so a second press cannot request it again; ResetView
  // also opens the room with it disabled.
  if (startButtonPrivate) startButtonPrivate->interactable = false;
  if (auto& online = GameManager::Instance().onlineManager) online->StartGame();
}

void PlayerSearchViewController::BtnShareRoomCodePressed() {
  // Takes the code from GameManager, not from the label, which may still read "Fetching...".
  const auto& code = GameManager::Instance().privateRoomID;
  if (auto* system = app().system())
    system->SetClipboard("Join room in Zelmora with code:\n" + code.value_or(""));
}

}  // namespace zelmora
