#pragma once
// The match trace: one JSON object per line for each thing the match
// controller, the dice and the pawns report (a match observer), each line
// stamped with the device's simulated time "t" in seconds. Also counts what
// the simulator summarises, whether or not lines are written, and applies
// every reported roll, move, finish and pass to a MatchState under strict
// turn order: whatever the board did that the rules refuse, or reported
// otherwise than the match state has it, is listed as a disagreement.
//
//   {"ev":"match","type":"PassNPlay","mode":"Classic","seed":1,"seats":[…],
//    "first":0,"paths":[[…],…],"safe":[…],"t":0.033}
//   {"ev":"turn","seat":0,"t":0.133}   {"ev":"roll","seat":0,"value":6,"t":…}
//   {"ev":"move","seat":0,"pawn":3,"from":-1,"to":0,"t":…}
//   {"ev":"capture","seat":1,"pawn":2,"by":0,"t":…}
//   {"ev":"finish","seat":0,"place":1,"t":…}
//   {"ev":"pass","seat":0,"reason":"landed","t":…}
//   {"ev":"end","order":[0,2,1,3],"t":…}

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/match_observer.h"
#include "engine/clock.h"
#include "rules/match_state.h"

namespace zelmora {

class MatchTrace : public MatchObserver {
 public:
  // Lines go to `out` when it is set; `seed` is written in the header.
  MatchTrace(const engine::Clock& clock, uint64_t seed, std::string* out)
      : clock_(clock), seed_(seed), out_(out) {}

  void OnMatchStart(const MatchStartInfo& match) override;
  void OnTurn(int seat) override;
  void OnRoll(int seat, int value) override;
  void OnMove(int seat, int pawn, int from, int to) override;
  void OnCapture(int seat, int pawn, int bySeat) override;
  void OnFinish(int seat, int place) override;
  void OnPass(int seat, PassReason reason) override;
  void OnEnd(const std::vector<int>& order) override;

  int rolls() const { return rolls_; }
  bool ended() const { return ended_; }
  // Seats in finishing order, as the end reported them.
  const std::vector<int>& order() const { return order_; }
  // What the board reported and the match state did not accept or has
  // otherwise, in the order it happened.
  const std::vector<std::string>& disagreements() const { return disagreements_; }

 private:
  // Writes one line, `body` formatted with `args` and the time; nothing is
  // formatted when no lines are kept.
  template <class... Args>
  void Line(fmt::format_string<Args...> body, Args&&... args) {
    if (!out_) return;
    auto to = std::back_inserter(*out_);
    *to++ = '{';
    fmt::format_to(to, body, std::forward<Args>(args)...);
    fmt::format_to(to, ",\"t\":{:.3f}}}\n", clock_.time());
  }
  // Applies a reported event to the match state; a refusal is a disagreement.
  ApplyResult Check(const MatchEvent& event, const char* what);
  void Disagree(std::string what);

  const engine::Clock& clock_;
  uint64_t seed_;
  std::string* out_;
  int rolls_ = 0;
  bool ended_ = false;
  std::vector<int> order_;
  std::optional<MatchState> match_;
  MatchEffects lastMove_;
  std::vector<std::string> disagreements_;
};

}  // namespace zelmora
