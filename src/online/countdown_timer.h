#pragma once
// A minute-and-second countdown (the waiting room's): once a second it hands
// the reading "m:ss" ("0:59", "0:05") to a callback, then "End", and then
// removes itself from its object.

#include <functional>
#include <string>

#include "engine/component.h"

namespace zelmora {

class CountdownTimer : public engine::Component {
 public:
  using Callback = std::function<void(const std::string& reading)>;

  int totalSeconds = 0;
  Callback onTimerUpdate;

  // The reading of `seconds`: minutes, a colon and two digits of seconds
  // ("1:00", "0:59", "0:05").
  static std::string Reading(int seconds);

  // Stores both; the countdown starts on the next frame.
  void init(int totalSeconds, Callback onTimerUpdate);
  void Start() override;

 private:
  engine::Routine Run();
};

}  // namespace zelmora
