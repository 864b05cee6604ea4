// OnlineManager, finish half: this device's prize is paid only once its room
// is known to have the finish.

#include <algorithm>
#include <string>

#include "core/game_manager.h"
#include "engine/log.h"
#include "online/online_manager.h"
#include "rules/match_events.h"

namespace zelmora {

namespace {

std::string FinishKey(int actor) {
  return "fin" + std::to_string(actor);
}

std::string PlaceText(int place) {
  return "Finish at place " + std::to_string(place);
}

}  // namespace

void OnlineManager::PayOnceTheRoomHasFinish(int place, std::function<void(int)> pay) {
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms && rooms->InRoom() ? rooms->CurrentRoom() : nullptr;
  // In a computer match nobody else can win by this device's absence; with
  // no room and no rejoin there is nothing to ask.
  if (GameManager::Instance().type == MyGameType::VsComputer || !rooms || (!room && !rejoining_)) {
    pay(place);
    return;
  }
  if (finish_) engine::LogWarning(PlaceText(finish_->place) + " replaced before the room had it");
  finish_ = PendingFinish{};
  finish_->room = room ? room->name : matchRoom_;
  finish_->actor = room ? rooms->LocalActorNumber() : 0;
  finish_->place = place;
  finish_->pay = std::move(pay);
  engine::LogInfo(PlaceText(place) + ": paid once the room has it");
  // Out of the room, the rejoin under way reads the room's history for it.
  if (room) AnnounceFinish(false);
}

void OnlineManager::AnnounceFinish(bool withEvent) {
  auto* rooms = Rooms();
  const platform::RoomSnapshot* room = rooms && rooms->InRoom() ? rooms->CurrentRoom() : nullptr;
  // While a rejoin reads the room's history, the history decides.
  if (!finish_ || finish_->checking || !room || room->name != finish_->room) return;
  if (finish_->attempt >= kMaxFinishAnnouncements)
    return SettleFinish(false,
                        "the room refused it " + std::to_string(finish_->attempt) + " times");
  if (withEvent) {
    const uint8_t code = Code(EnumRoomEvent::FinishedGame);
    rooms->RaiseEvent(code, EncodeFinishedGame(rooms->Nickname()), OptionsFor(code));
  }
  finish_->refused = false;
  ++finish_->attempt;
  platform::RoomProperties changes;
  changes[FinishKey(finish_->actor)] = finish_->attempt;
  rooms->SetRoomProperties(changes);
}

void OnlineManager::SettleFinish(bool pay, const std::string& why) {
  if (!finish_) return;
  CancelInvoke("AnnounceFinish");
  PendingFinish done = std::move(*finish_);
  finish_.reset();
  if (pay) {
    engine::LogInfo(PlaceText(done.place) + " paid: " + why);
    done.pay(done.place);
  } else {
    engine::LogWarning(PlaceText(done.place) + " not paid: " + why);
  }
  if (!done.leaveAfter) return;
  if (auto* rooms = Rooms(); rooms && rooms->InRoom()) rooms->LeaveRoom();
}

void OnlineManager::OnRoomPropertiesChanged(const platform::RoomProperties& changed) {
  if (!finish_ || finish_->checking) return;
  auto it = changed.find(FinishKey(finish_->actor));
  if (it == changed.end() || !it->second.IsInt() || it->second.AsInt() != finish_->attempt) return;
  if (finish_->refused) {
    // The FinishedGame before it may be the request refused.
    CancelInvoke("AnnounceFinish");
    Invoke("AnnounceFinish", kFinishResendSeconds, [this] { AnnounceFinish(true); });
    return;
  }
  SettleFinish(true, "the room has it");
}

void OnlineManager::OnCacheReplayed() {
  if (!finish_ || !finish_->checking) return;
  finish_->checking = false;
  if (finish_->inHistory) return SettleFinish(true, "the room's history has it");
  if (!finish_->leaveAfter)
    return SettleFinish(false, "the room never had it; the board goes back to before it");
  // The match is over here: the finish is announced now, behind those the
  // room had meanwhile.
  finish_->place = std::max(finish_->place, static_cast<int>(finish_->finishersBefore.size()) + 1);
  engine::LogInfo(PlaceText(finish_->place) + ": the room never had it; announced again");
  AnnounceFinish(true);
}

}  // namespace zelmora
