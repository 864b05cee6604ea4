#pragma once
// The waiting room (viewPlayerSearch): the player's own avatar and name, the
// stake, a title for the kind of game, one slot per opponent that fills as
// players and computer players arrive, and for private rooms the room code
// with its share and start buttons. The online manager tells it about the
// room and every arrival; it tells the online manager when the room is full.
//
// Put it on the view's own object (it hears the view's show and hide) before
// the View component, so that it registers while the object is still active.

#include <array>
#include <string>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "platform/view_manager.h"

namespace zelmora {

class CountdownTimer;

class PlayerSearchViewController : public engine::Component, public platform::IViewEvents {
 public:
  static constexpr int kSlots = 3;
  // Distance between the centres of two opponent slots.
  static constexpr float kSlotSpacing = 220;
  // Seconds between a cancel press in a random or private game and the leave.
  static constexpr float kCancelDelay = 3;
  static constexpr int kCountdownSeconds = 60;

  // Scene references.
  engine::Ref<engine::View> thisView;
  engine::Ref<engine::Image> playerAvatar;
  engine::Ref<engine::Label> lblPlayerName;
  engine::Ref<engine::Label> lblTitle;
  engine::Ref<engine::Label> lblBetCoin;
  engine::Ref<engine::Label> lblTimer;
  engine::Ref<engine::SceneObject> objRandomRoom;
  engine::Ref<engine::SceneObject> objPrivateRoom;
  engine::Ref<engine::SceneObject> objVSComputer;
  engine::Ref<engine::Button> CancelButton;
  engine::Ref<engine::Button> startButtonPrivate;
  engine::Ref<engine::Button> btnShareRoomCode;
  engine::Ref<engine::SceneObject> RoomIDObject;
  engine::Ref<engine::Label> RoomIDText;
  // Per opponent slot 0..2, the same index as GameManager's opponent lists.
  std::array<engine::Ref<engine::SceneObject>, kSlots> OppoObject;
  std::array<engine::Ref<engine::SceneObject>, kSlots> OppoProgressBar;
  // The indicator's text: "Searching..." for a random or computer game,
  // "Waiting..." in a private room, where friends join by the code.
  std::array<engine::Ref<engine::Label>, kSlots> OppoProgressText;
  // The empty avatar of a slot still searching; it pulses while the view shows.
  std::array<engine::Ref<engine::SceneObject>, kSlots> OppoPlaceholder;
  std::array<engine::Ref<engine::SceneObject>, kSlots> OppoAvatar;
  std::array<engine::Ref<engine::Image>, kSlots> OppoAvatarImage;
  // The random game's 60-second countdown, made when the view shows and
  // removed when it has hidden.
  engine::Ref<CountdownTimer> _countdownTimer;

  // Registers as GameManager::controlAvatars.
  void Awake() override;

  // Shows the player's avatar and name, then resets and shows the view.
  void MatchPlayer();
  // Start button off; background keep-alive 300 s for a private room, else
  // 0.2 s; the code box ("Fetching...") only for a private room; cancel
  // button hidden; slots laid out for requiredPlayers; the view shown.
  void ResetView();
  // Stake, title and panel for the kind of game; a random game also gets
  // its countdown ("1:00" first); the empty slots start pulsing.
  void OnViewEnable() override;
  // Removes the countdown and stops the pulse.
  void OnViewDisable() override;

  void setBackButton(bool active);
  // The room is known: privateRoomID and the code text, share button shown,
  // slots laid out again.
  void updateRoomID(const std::string& id);
  // Shows the cancel button in a private room or a computer match.
  void setCancelButton();
  // Counts a player in; shows slot `index` (its avatar in place of the
  // indicator) when `id` is one of the opponent ids. On the master client:
  // waits for more players while short, else starts the match and hides
  // the cancel button, except in a private room, where its host may still
  // call the start off.
  void PlayerJoined(int index, const std::string& id);
  // Counts the player of slot `index` out and frees the slot (its indicator
  // shows again).
  void PlayerDisconnected(int index);
  // The "Failed To Join" popup; its button shows the main menu.
  void ShowJoinFailed();

  // Cancel button: hides it and withdraws the pending search or start (no
  // computer player comes and no match begins after it), then cancels at
  // once in a computer match, else after kCancelDelay.
  void cancelMatching();
  // Withdraws the pending search, leaves the room, keep-alive back to 300 s,
  // clears the ready flag and JoinedByID, hides the view.
  void cancelGameInvoke();
  void CancelWaitingForPlayer();
  // Start button of a private room.
  void StartGamePrivate();
  // Shares "Join room in Zelmora with code:\n<code>".
  void BtnShareRoomCodePressed();
  // Each countdown report: the tick sound and the text ("0:59" .. "End").
  void OnCountdownUpdate(const std::string& text);

 private:
  void LayOutSlots();
  void StartCountdown();
  void RemoveCountdown();
  // Starts (or, with false, stops) the empty slots' pulse.
  void PulsePlaceholders(bool on);
};

}  // namespace zelmora
