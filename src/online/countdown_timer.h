#pragma once
// A minute-and-second countdown (the waiting room's): once a second it hands
// the reading "m:s" (neither number padded) to a callback, then "End", and
// then removes itself from its object.

#include <functional>
#include <string>

#include "engine/component.h"

namespace zelmora {

class CountdownTimer : public engine::Component {
 public:
  using Callback = std::function<void(const std::string& reading)>;

  int totalSeconds = 0;
  Callback onTimerUpdate;

  // Stores both; the countdown starts on the next frame.
  void init(int totalSeconds, Callback onTimerUpdate);
  void Start() override;

 private:
  engine::Routine Run();
};

}  // namespace zelmora
