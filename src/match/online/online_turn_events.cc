// OnlineTurnController: leaving the match, the review prompt, and the room
// events the turn side receives (turn ends, finishes, chat and emojis).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/ads_manager.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "match/match_end.h"
#include "match/online/emoji_animator.h"
#include "match/online/online_turn_controller.h"
#include "platform/review_prompt.h"
#include "progress/emoji_db.h"
#include "progress/rewards/utc_clock.h"
#include "rules/match_events.h"
#include "screens/rating_prompt.h"

namespace zelmora {

using engine::Ref;
using engine::SceneObject;

// --- Leaving ------------------------------------------------------------------------

void OnlineTurnController::LeaveGame(bool finishWindow) {
  // A player who has finished is shown the finish window instead of leaving; only a call with
  // finishWindow set goes on from here. Because of this return, the match is counted and the room
  // left on that later call, not twice.
  if (iFinished && !finishWindow) {
    ShowGameFinishWindow();
    return;
  }
  CountMatchPlayed(app().prefs());
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) {
    // A refused leave is only logged. The ad and the return to the main menu follow all the same,
    // so the player is not kept on the board.
    if (!rooms->LeaveRoom(true)) app().log().Error("Error Catch LeaveGame :: the room refused");
    AdsManager::Instance().ShowAds();
  }
  ReturnToMainMenu(app().log());
}

void OnlineTurnController::ShowAppReviewDialog() {
  StartRoutine(ReviewFlow());
}

// Runs in two waits, one for the permission and one for the review itself, checking a flag each
// frame. Without a prompt or a grant it ends early and no ask is noted.
engine::Routine OnlineTurnController::ReviewFlow() {
  auto* prompt = app().Get<platform::IReviewPrompt>();
  if (!prompt) {
    app().log().Warning("No review prompt on this device");
    co_return;
  }
  struct Answer {
    bool arrived = false;
    bool granted = false;
  };
  // The callbacks share ownership of the answer, so a reply that comes after this routine was
  // stopped still has valid memory to write to.
  auto answer = std::make_shared<Answer>();
  prompt->RequestReview([answer](bool granted) {
    answer->arrived = true;
    answer->granted = granted;
  });
  while (!answer->arrived) co_await engine::NextFrame{};
  if (!answer->granted) {
    app().log().Warning("The review flow was not granted");
    co_return;
  }
  // The flag served the first wait and must be cleared before LaunchReview. Left set, the second
  // loop would end at once; cleared afterwards, it could wipe out a callback that had already run.
  answer->arrived = false;
  RatingPrompt::NoteAsked(app().prefs(), UtcClock::Of(app()).Now());
  prompt->LaunchReview([answer] { answer->arrived = true; });
  while (!answer->arrived) co_await engine::NextFrame{};
}

// --- Events -----------------------------------------------------------------------

void OnlineTurnController::OnEvent(uint8_t code, const platform::EventPayload& payload,
                                   int sender) {
  app().log().Info("received event: " + std::to_string(code));
  // Between OnJoinedRoom and OnCacheReplayed the room's events are collected, not played. Those
  // that shape the match are kept in order of arrival for RebuildFromHistory, with the sender's
  // nickname looked up now; others, such as chat, are dropped.
  if (rebuilding_) {
    if (code == Code(EnumGame::DiceRoll) || code == Code(EnumGame::PawnMove) ||
        code == Code(EnumRoomEvent::NextPlayerTurn) || code == Code(EnumRoomEvent::FinishedGame))
      history_.push_back({code, payload, NicknameOf(sender)});
    return;
  }
  switch (code) {
    case Code(EnumRoomEvent::NextPlayerTurn):
      ReceiveNextPlayerTurn(payload, sender);
      break;
    case Code(EnumRoomEvent::FinishedGame):
      ReceiveFinishedGame(payload, sender);
      break;
    case Code(EnumRoomEvent::SendChatMessage):
      ReceiveChat(payload, sender, false);
      break;
    case Code(EnumRoomEvent::SendChatEmojiMessage):
      ReceiveChat(payload, sender, true);
      break;
    default:
      break;
  }
}

// The match state decides whether the turn passes; the board only follows an accepted event. Two
// devices may announce the same turn end, so a refusal as not current is normal and logged as
// information, while the other refusals are errors.
void OnlineTurnController::ReceiveNextPlayerTurn(const platform::EventPayload& payload,
                                                 int sender) {
  const auto seat = DecodeNextPlayerTurn(payload);
  if (!seat) {
    app().log().Error("Ignoring NextPlayerTurn: " + seat.error);
    return;
  }
  const int s = *seat;
  const Refusal refusal = ApplyToMatch(TurnEndEvent{s}, SenderOf(sender)).refusal;
  // Once the finish window is open no turn passes.
  switch (FinishWindowActive && refusal != Refusal::SeatOutOfRange ? Refusal::TurnEndNotCurrent
                                                                   : refusal) {
    case Refusal::None:
      break;
    case Refusal::SeatOutOfRange:
      app().log().Error("Ignoring NextPlayerTurn: no seat " + std::to_string(s));
      return;
    case Refusal::TurnEndNotCurrent:
      // The other announcement of the same turn end (own device and master).
      app().log().Info("Ignoring NextPlayerTurn " + std::to_string(s) + ": not the current turn");
      return;
    default:
      app().log().Error("Ignoring NextPlayerTurn " + std::to_string(s) +
                        " from a player who may not pass that turn");
      return;
  }
  // The current seat is brought into line with the match first, since SetTurn then starts the turn
  // of that seat.
  FollowMatchTurn();
  SetTurn();
  // The master passed the local player's expired turn: his die goes idle.
  if (s == myIndex)
    if (IMiniGame* game = GameManager::Instance().miniGame) game->DisableLocalRoll();
}

void OnlineTurnController::ReceiveFinishedGame(const platform::EventPayload& payload, int sender) {
  const auto id = DecodeFinishedGame(payload);
  if (!id) {
    app().log().Error("Ignoring FinishedGame: " + id.error);
    return;
  }
  const int seat = GetPlayerPosition(*id);
  // Checked now, applied when the board takes the finish (SetFinishGame).
  const Refusal refusal = CheckOnMatch(FinishEvent{seat}, SenderOf(sender));
  // A finish for a seat that is already done is only a warning, as it can be a repeat; the
  // refusals below are logged as errors.
  if (refusal == Refusal::SeatNotPlaying) {
    app().log().Warning("Ignoring FinishedGame for " + *id + ": the seat no longer plays");
    return;
  }
  if (refusal != Refusal::None) {
    app().log().Error("Ignoring FinishedGame for " + *id + ": not a seat of the sender's");
    return;
  }
  // A player who finishes by his own move holds the turn. One who is stopped
  // because every other seat is out on his device does not, and a computer
  // seat still playing here is one his device already saw finish: it ranks
  // ahead of him once this device has played it to the same point.
  if (seat != currentPlayerIndex() && AllPlayersReady && !FinishWindowActive) {
    // Say seat 1 is a computer holding the turn when the finish of seat 2 arrives. The id is held
    // behind seat 1; if seat 1 finishes in that turn it takes place 1, and the release then gives
    // seat 2 place 2.
    const PlayerObject* current = CurrentSeat();
    if (current && current->isBot && IsSeatActive(currentPlayerIndex())) {
      app().log().Info("Holding FinishedGame for " + *id + " until the computer turn ends");
      heldFinishes_.push_back(*id);
      heldBehindSeat_ = currentPlayerIndex();
      return;
    }
  }
  // The finish came from the room, so it is passed as not the local player's: it is neither
  // announced again nor paid here.
  SetFinishGame(*id, false);
}

// Held finishes wait while the seat they are held behind still has the turn and is active. A
// passed turn, that seat going out or an open finish window ends the wait.
void OnlineTurnController::ReleaseHeldFinishes() {
  if (heldFinishes_.empty()) return;
  if (!FinishWindowActive && currentPlayerIndex() == heldBehindSeat_ &&
      IsSeatActive(heldBehindSeat_))
    return;
  // The list is emptied before the loop because SetFinishGame ends by calling this method again.
  // The nested call then finds nothing and returns, instead of finishing the same seats twice.
  const std::vector<std::string> held = std::move(heldFinishes_);
  heldFinishes_.clear();
  heldBehindSeat_ = -1;
  for (const std::string& id : held) {
    const int seat = GetPlayerPosition(id);
    // A seat may have gone out while its finish was held, so it is looked up and tested again.
    if (seat >= 0 && IsSeatActive(seat)) SetFinishGame(id, false);
  }
}

void OnlineTurnController::ReceiveChat(const platform::EventPayload& payload, int sender,
                                       bool emoji) {
  std::string from;
  int index = -1;
  if (emoji) {
    const auto message = DecodeEmoji(payload);
    if (!message) {
      app().log().Error("Ignoring SendChatEmojiMessage: " + message.error);
      return;
    }
    from = message->sender;
    index = message->emoji;
    app().log().Info("Received message " + std::to_string(index) + " from " + from);
  } else {
    const auto message = DecodeChat(payload);
    if (!message) {
      app().log().Error("Ignoring SendChatMessage: " + message.error);
      return;
    }
    from = message->sender;
    app().log().Info("Received message " + message->text + " from " + from);
  }
  const int seat = GetPlayerPosition(from);
  // The payload names its own sender, so that name must have a seat and match the nickname the
  // room gives for the actor. Otherwise one player could speak from another's seat.
  if (seat < 0 || NicknameOf(sender) != from) {
    app().log().Error("Ignoring a message for " + from + ": not a seat of the sender's");
    return;
  }
  const Ref<SceneObject> bubble = playerObjects[seat]->ChatbubbleImage;
  if (!bubble) return;
  // Text is only logged. It hides the bubble, including an emoji still showing there.
  if (!emoji) {
    bubble->SetActive(false);
    return;
  }
  // The index comes from another device. With 12 emojis in the catalogue, 0 to 11 pass and 12 is
  // refused.
  if (index < 0 || index >= EmojiDB::Instance().GetEmojisCount()) {
    app().log().Error("Ignoring emoji " + std::to_string(index) + ": not in the catalogue");
    return;
  }
  // The animator is expected on the bubble's first child, and the child count is tested before
  // that child is fetched.
  auto* animator =
      bubble->childCount() > 0 ? bubble->child(0).GetComponent<EmojiAnimator>() : nullptr;
  if (!animator) return;
  animator->PlayEmojiAtIndex(index);
  bubble->SetActive(true);
  animator->StartRoutine(animator->HideEmoji());
}

}  // namespace zelmora
