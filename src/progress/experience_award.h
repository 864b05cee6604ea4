#pragma once
// What the finish window needs of the experience levels: the award for a
// won match and the one for any other place. The levels component installs
// itself as the device's award (AppContext slot) when it wakes; without one
// the window awards nothing.

namespace zelmora {

class IExperienceAward {
 public:
  virtual ~IExperienceAward() = default;
  virtual void AddOnGameWin() = 0;
  virtual void AddOnGameRunnerUp() = 0;
};

}  // namespace zelmora
