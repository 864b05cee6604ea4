#pragma once
// What the matches need of the experience levels: the award for playing an
// online or computer match, for a won match and for any other place. The
// levels component installs itself as the device's award (AppContext slot)
// when it wakes; without one nothing is awarded.

namespace zelmora {

class IExperienceAward {
 public:
  virtual ~IExperienceAward() = default;
  // An online or computer match started.
  virtual void AddOnGamePlayed() = 0;
  virtual void AddOnGameWin() = 0;
  virtual void AddOnGameRunnerUp() = 0;
};

}  // namespace zelmora
