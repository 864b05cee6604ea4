#pragma once
// What the online match tests record on each device: the board at every
// turn start (from the match observer), the events the device received, and
// a few helpers to set up matches on the harness.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/match_observer.h"
#include "board/pawn_controller.h"
#include "core/game_manager.h"
#include "match/online/online_move_controller.h"
#include "match/online/online_turn_controller.h"
#include "match/player_avatar_controller.h"
#include "platform/room_service.h"
#include "progress/emoji_db.h"
#include "tools/online/online_match_harness.h"

namespace zelmora::testing {

// The board as every device must agree on it: each seat's pawns by path
// index (−1 in the base), the seat to move and the finishing order.
struct BoardState {
  std::vector<std::vector<int>> pawns;
  int current = -1;
  std::vector<std::string> finished;
  bool operator==(const BoardState&) const = default;
};

inline BoardState ReadBoard(const OnlineTurnController& game) {
  BoardState state;
  for (const auto& seat : game.playerObjects) {
    auto& pawns = state.pawns.emplace_back();
    for (const auto& object : seat->pawns) {
      auto* pawn = object ? object->GetComponent<PawnController>() : nullptr;
      pawns.push_back(pawn ? pawn->ShownAt() : -1);
    }
  }
  state.current = game.currentPlayerIndex();
  for (const auto& seat : game.playersFinished) state.finished.push_back(seat->id);
  return state;
}

inline std::string Describe(const BoardState& state) {
  std::string text = "turn " + std::to_string(state.current) + " |";
  for (const auto& seat : state.pawns) {
    for (int p : seat) text += " " + std::to_string(p);
    text += " |";
  }
  for (const auto& id : state.finished) text += " " + id;
  return text;
}

// Records the board at every turn start and what the match reported.
class TurnLog : public MatchObserver {
 public:
  explicit TurnLog(OnlineMatchHarness::Device& device) : device_(device) {}
  void OnTurn(int) override {
    if (OnlineTurnController* game = device_.game()) turns.push_back(ReadBoard(*game));
  }
  void OnRoll(int seat, int value) override { rolls.push_back({seat, value}); }
  void OnMove(int seat, int pawn, int from, int to) override {
    moves.push_back({seat, pawn, from, to});
  }
  void OnEnd(const std::vector<int>& order) override { end = order; }

  std::vector<BoardState> turns;
  std::vector<std::array<int, 2>> rolls;
  std::vector<std::array<int, 4>> moves;
  std::vector<int> end;

 private:
  OnlineMatchHarness::Device& device_;
};

// The events a device received, in order.
class EventLog : public platform::RoomServiceListener {
 public:
  struct Received {
    uint8_t code;
    platform::EventPayload payload;
    int sender;
  };
  void OnEvent(uint8_t code, const platform::EventPayload& payload, int sender) override {
    events.push_back({code, payload, sender});
  }
  int Count(uint8_t code) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [code](const Received& e) { return e.code == code; }));
  }
  std::vector<Received> events;
};

struct Recorders {
  std::shared_ptr<TurnLog> turns;
  std::shared_ptr<EventLog> events;
};

// Installs a turn log and an event log on every device of the harness.
inline std::vector<Recorders> Record(OnlineMatchHarness& world) {
  std::vector<Recorders> all;
  for (size_t d = 0; d < world.deviceCount(); ++d) {
    auto& device = world.device(d);
    Recorders r{std::make_shared<TurnLog>(device), std::make_shared<EventLog>()};
    device.app().Set<MatchObserver>(r.turns);
    device.rooms->AddListener(r.events.get());
    all.push_back(r);
  }
  return all;
}

// Seat index of `id` once the seats are sorted.
inline int SeatOf(const std::vector<std::string>& ids, const std::string& id) {
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  return static_cast<int>(std::find(sorted.begin(), sorted.end(), id) - sorted.begin());
}

// All seat ids of a harness match, as every device will see them.
inline std::vector<std::string> SeatIds(OnlineMatchHarness& world, const HarnessMatch& match) {
  std::vector<std::string> ids;
  for (const HarnessSeat& seat : match.seats)
    ids.push_back(seat.device >= 0 ? world.device(seat.device).playerId()
                                   : "_BOT" + std::to_string(seat.botSlot));
  return ids;
}

// Emojis for the bubbles: three of two frames each.
inline void GiveEmojis(OnlineMatchHarness& world) {
  for (size_t d = 0; d < world.deviceCount(); ++d) {
    engine::AppContext::Scope scope(world.device(d).app());
    auto& db = EmojiDB::Instance();
    db.emojis.clear();
    for (int i = 0; i < 3; ++i) {
      Emoji emoji;
      emoji.name = "emoji" + std::to_string(i);
      emoji.sprites = {engine::MakePicture(emoji.name + "a", 1, 1),
                       engine::MakePicture(emoji.name + "b", 1, 1)};
      db.emojis.push_back(emoji);
    }
  }
}

// Runs code in a device's scope (GameManager and the singletons are per device).
template <class F>
auto InScope(OnlineMatchHarness::Device& device, F&& f) {
  engine::AppContext::Scope scope(device.app());
  return f();
}

}  // namespace zelmora::testing
