#pragma once
// The pass-and-play flow on a headless device: the app's views, seats
// chosen on the set-up screen by taps, and the board the match view builds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/match_observer.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "engine/headless/recording_analytics.h"
#include "match/pass_play_gui_controller.h"
#include "match/player_avatar_controller.h"
#include "progress/avatar_db.h"
#include "screens/game_finish_window_controller.h"
#include "screens/ui_manager.h"
#include "tools/pass_play_app.h"
#include "tools/simulator.h"

namespace zelmora::testing {

constexpr double kFrame = 1.0 / 30;

// The turns, finishes and end the controller reports, in order.
class TurnJournal : public MatchObserver {
 public:
  std::vector<std::string> lines;
  void OnTurn(int seat) override { lines.push_back("turn " + std::to_string(seat)); }
  void OnFinish(int seat, int place) override {
    lines.push_back("finish " + std::to_string(seat) + " " + std::to_string(place));
  }
  void OnPass(int seat, PassReason reason) override {
    lines.push_back("pass " + std::to_string(seat) + " " + ToString(reason));
  }
  void OnEnd(const std::vector<int>& order) override {
    std::string line = "end";
    for (int seat : order) line += " " + std::to_string(seat);
    lines.push_back(line);
  }
};

struct PassPlayTest : ::testing::Test {
  engine::headless::HeadlessDevice device{"passplay", 11};
  engine::AppContext::Scope scope{device.app()};
  std::shared_ptr<TurnJournal> journal = std::make_shared<TurnJournal>();
  std::shared_ptr<engine::headless::RecordingAnalytics> analytics =
      std::make_shared<engine::headless::RecordingAnalytics>();

  PassPlayTest() {
    device.app().Set<MatchObserver>(journal);
    device.app().Set<platform::IAnalytics>(analytics);
    AvatarDB::Instance().avatars = *LoadSimAvatars();
    BuildPassPlayApp(device.app().scene());
    Frames(1);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Step(kFrame);
  }
  void Advance(double seconds) {
    const double end = device.app().clock().time() + seconds - 1e-6;
    while (device.app().clock().time() < end) device.Step(kFrame);
  }
  bool Said(const std::string& text) { return device.app().log().capture().Contains(text); }

  // Opens the set-up screen from the menu, picks the count and mode, types
  // the given names over the defaults and starts; returns the board's
  // controller once its first turn has begun.
  PassPlayGUIController& StartMatch(int players,
                                    std::vector<std::pair<int, std::string>> names = {},
                                    bool mini = false) {
    EXPECT_TRUE(device.Tap("MainMenu/BtnPassPlay"));
    Frames(1);
    EXPECT_TRUE(device.Tap("PassPlay/Panel/Players" + std::to_string(players)));
    if (mini) {
      EXPECT_TRUE(device.Tap("PassPlay/Panel/BtnMini"));
    }
    for (auto& [seat, name] : names)
      EXPECT_TRUE(device.Type("PassPlay/Panel/PlayerName" + std::to_string(seat), name));
    EXPECT_TRUE(device.Tap("PassPlay/Panel/BtnStart"));
    Advance(0.2);  // the board starts, its first turn 0.1 s later
    auto* board = device.app().scene().GetComponentInChildren<PassPlayGUIController>();
    EXPECT_NE(board, nullptr);
    return *board;
  }

  GameFinishWindowController& Window() {
    return *UIManager::Instance()
                .viewGameOver->sceneObject()
                .GetComponent<GameFinishWindowController>();
  }
  std::vector<std::string> WindowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < Window().shownRows(); ++row)
      names.push_back(Window().lblNames[row]->text);
    return names;
  }
  static PlayerAvatarController& Panel(PassPlayGUIController& board, int layoutSeat) {
    return *board.Players[layoutSeat]->GetComponent<PlayerAvatarController>();
  }
};

}  // namespace zelmora::testing
