#pragma once
// How a match controller drives the move controller of online and computer
// matches.

namespace zelmora {

class IMiniGame {
 public:
  virtual ~IMiniGame() = default;
  virtual void EnableLocalRoll() = 0;
  virtual void DisableLocalRoll() = 0;
  // A computer seat's next roll, at the start of its turn or again.
  virtual void ScheduleComputerRoll() = 0;
};

}  // namespace zelmora
