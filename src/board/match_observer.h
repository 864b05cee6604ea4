#pragma once
// What a running match did, told as it happens by the match controller, the
// dice and the pawns: turns, rolls, moves, captures, finishes, turn passes
// and the end. A device that wants a record (the simulator's trace, a replay,
// a test) installs one observer in its app context:
//
//   app.Set<MatchObserver>(std::make_shared<MyTrace>(...));
//
// Seats are seat indices of the running match; pawns are numbers within the
// seat (0 … 3); path positions are indices of the pawn's path, −1 the base.

#include <string>
#include <vector>

#include "engine/app_context.h"

namespace zelmora {

// Why a turn passed to the next seat.
enum class PassReason {
  NoMove,    // the roll moved no pawn
  ThirdSix,  // the third six in a row is not played
  Timeout,   // the turn clock ran out
  Landed,    // a landing without another roll (or the seat finished)
};

// "no-move", "third-six", "timeout", "landed".
constexpr const char* ToString(PassReason reason) {
  switch (reason) {
    case PassReason::NoMove:
      return "no-move";
    case PassReason::ThirdSix:
      return "third-six";
    case PassReason::Timeout:
      return "timeout";
    case PassReason::Landed:
      return "landed";
  }
  return "landed";
}

struct MatchSeatInfo {
  std::string id;
  std::string name;
};

struct MatchStartInfo {
  std::string type;  // "PassNPlay", …
  std::string mode;  // "Classic", "Mini"
  std::vector<MatchSeatInfo> seats;
  int first = 0;
  // Per seat, the board-wide square ids of its path in walking order.
  std::vector<std::vector<int>> paths;
  // Ids of the safe squares, ascending.
  std::vector<int> safe;
};

class MatchObserver {
 public:
  virtual ~MatchObserver() = default;
  virtual void OnMatchStart(const MatchStartInfo& /*match*/) {}
  virtual void OnTurn(int /*seat*/) {}
  // The local player asked the game server for his roll (its OnRoll follows
  // when the answer arrives).
  virtual void OnRollRequested(int /*seat*/) {}
  virtual void OnRoll(int /*seat*/, int /*value*/) {}
  virtual void OnMove(int /*seat*/, int /*pawn*/, int /*from*/, int /*to*/) {}
  virtual void OnCapture(int /*seat*/, int /*pawn*/, int /*bySeat*/) {}
  virtual void OnFinish(int /*seat*/, int /*place*/) {}
  virtual void OnPass(int /*seat*/, PassReason /*reason*/) {}
  virtual void OnEnd(const std::vector<int>& /*order*/) {}
};

// The current device's observer, or null when nobody listens.
inline MatchObserver* CurrentMatchObserver() {
  auto* app = engine::AppContext::CurrentOrNull();
  return app ? app->Get<MatchObserver>() : nullptr;
}

}  // namespace zelmora
