/*
 * Passes each match report on to two observers, the first constructor argument before the second,
 * and returns when both have handled it. It holds only references and keeps no state between
 * reports.
 */
#pragma once
// Two match observers that both hear every report (a device has one).

#include <vector>

#include "board/match_observer.h"

namespace zelmora {

class ObserverPair : public MatchObserver {
 public:
  // Both must outlive the pair.
  ObserverPair(MatchObserver& first, MatchObserver& second) : a_(first), b_(second) {}

  // The comma operator fixes the order from left to right; if the first observer throws, the
  // second does not hear the report.
  void OnMatchStart(const MatchStartInfo& m) override { a_.OnMatchStart(m), b_.OnMatchStart(m); }
  void OnTurn(int seat) override { a_.OnTurn(seat), b_.OnTurn(seat); }
  // The base class has a body for this report, as MatchTrace does without one, so dropping this
  // override would still compile but silence it for both.
  void OnRollRequested(int seat) override { a_.OnRollRequested(seat), b_.OnRollRequested(seat); }
  void OnRoll(int seat, int value) override { a_.OnRoll(seat, value), b_.OnRoll(seat, value); }
  void OnMove(int seat, int pawn, int from, int to) override {
    a_.OnMove(seat, pawn, from, to), b_.OnMove(seat, pawn, from, to);
  }
  void OnCapture(int seat, int pawn, int by) override {
    a_.OnCapture(seat, pawn, by), b_.OnCapture(seat, pawn, by);
  }
  void OnFinish(int seat, int place) override {
    a_.OnFinish(seat, place), b_.OnFinish(seat, place);
  }
  void OnPass(int seat, PassReason reason) override {
    a_.OnPass(seat, reason), b_.OnPass(seat, reason);
  }
  void OnEnd(const std::vector<int>& order) override { a_.OnEnd(order), b_.OnEnd(order); }

 private:
  MatchObserver& a_;
  MatchObserver& b_;
};

}  // namespace zelmora
