#pragma once
// One simulated device's run of online matches, one search after another.

#include <string>

#include "tools/online_sim.h"
#include "tools/sim_device.h"

namespace zelmora {

class OnlineTurnController;

// One device's run of matches, one search after another.
class SimRun {
 public:
  SimRun(const OnlineSimOptions& options, SimDevice& device, OnlineSimReport& report)
      : options_(options), device_(device), report_(report) {}

  // Plays the options' games (all of them, or until told to stop or the
  // end time), adding each to the report; the report's error says why a
  // run ended early.
  void Play();

 private:
  bool Stopping() const { return options_.stop && options_.stop->load(); }

  // Starts the search for the next match; empty when under way, "nothing"
  // when a private guest has no room to join yet, else why it could not.
  std::string StartSearch();

  // The guest's join: the host's latest code, by name (private rooms are
  // never listed).
  std::string JoinPrivateRoom();

  std::string ReadCode() const;

  void WriteCode(const std::string& code) const;

  // Until the match view opens; the private host publishes its code once
  // the room exists.
  bool WaitForMatch(OnlineGameResult& result);

  // Cancels the waiting room and goes back to the menu; false when the run
  // should end.
  bool GiveUpSearch(const std::string& why);

  // Plays until the finish window, or gives the match up: out of its room
  // too long (a computer match goes on without it), past the match limit,
  // or told to stop. The game itself may close the match too (a rejoin
  // the room refused).
  void PlayMatch(OnlineGameResult& result);

  // The seats and the local place as the match shows them now.
  static void Describe(const OnlineTurnController& game, OnlineGameResult& result);

  // Back to the menu and the lobby: through the finish window's home
  // button, or by leaving the match.
  bool LeaveMatch(bool finished);

  const OnlineSimOptions& options_;
  SimDevice& device_;
  OnlineSimReport& report_;
  std::string lastCode_;
  std::string search_failure_;
};

}  // namespace zelmora
