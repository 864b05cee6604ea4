/*
 * Runs one device through its online matches, and Play is the loop that ties the rest together:
 * search, wait for the match view, step through the match, leave it, add the result to the report.
 * StartSearch and WaitForMatch hand back failures as short texts, some of which are compared by
 * their wording further on. The device advances only when it is stepped, so the waits go through
 * RunUntil, Advance or Step. Search and match limits count device seconds, while the time allowed
 * out of a room is real time.
 */
#include "tools/sim_run.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "engine/views.h"
#include "match/online/online_turn_controller.h"
#include "online/online_manager.h"
#include "online/player_search_view_controller.h"
#include "online/social_login_manager.h"
#include "screens/ui_manager.h"
#include "tools/wall_clock.h"

namespace zelmora {

namespace {

using Clock = std::chrono::steady_clock;

// The local seat's place among the finished seats, counting from 1; a seat
// left unranked when the match stopped comes after every ranked one.
int PlaceOf(const OnlineTurnController& game) {
  const auto& order = game.playersFinished;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i]->id == game.myId) return static_cast<int>(i) + 1;
  // With two seats ranked and the local one not among them, this gives 3.
  return static_cast<int>(order.size()) + 1;
}

}  // namespace

void SimRun::Play() {
  // Zero games means no limit. The counter moves only once a match has opened, so a given-up
  // search does not use up a game.
  for (int i = 0; options_.games == 0 || i < options_.games;) {
    // The end time is looked at only between matches; one already under way is played on past it.
    if (Stopping() || (options_.untilMs > 0 && WallMs() >= options_.untilMs)) return;
    OnlineGameResult result;
    result.kind = options_.kind;
    result.stake = options_.stake;
    GameManager& gm = device_.gm();
    result.coinsBefore = gm.myPlayerData->GetCoins();
    if (result.coinsBefore < options_.stake) {
      report_.error = fmt::format("{} coins left, fewer than the stake", result.coinsBefore);
      return;
    }
    const int earningsBefore = gm.myPlayerData->GetTotalEarnings();
    // Taken before the search, so wallSeconds includes the waiting, while deviceSeconds covers
    // PlayMatch alone.
    const auto started = Clock::now();
    const std::string search = StartSearch();
    if (search == "nothing") continue;  // a private guest with no room to join yet
    // A search that failed to start skips the wait, so an empty `search` below means the reason is
    // in search_failure_.
    if (!search.empty() || !WaitForMatch(result)) {
      if (!GiveUpSearch(search.empty() ? search_failure_ : search)) return;
      continue;
    }
    ++i;
    result.startMs = WallMs();
    const double deviceStart = device_.virtualNow();
    PlayMatch(result);
    result.deviceSeconds = device_.virtualNow() - deviceStart;
    int stakeShown = 0;
    // Read before LeaveMatch closes the match. If the game closed it already, the result keeps
    // what PlayMatch last described and the shown stake stays 0.
    if (OnlineTurnController* game = device_.match()) {
      Describe(*game, result);
      stakeShown = game->stakeShown;
    }
    result.endMs = WallMs();
    // Copied now because the observer forgets these numbers when the next match starts.
    result.turns = device_.gaps().turns;
    result.longestGap = device_.gaps().longest;
    result.longGaps = device_.gaps().longGaps;
    result.rollAnswerMs = device_.gaps().rollAnswerMs;
    const bool home = LeaveMatch(result.finished);
    GameManager& after = device_.gm();
    result.coinsAfter = after.myPlayerData->GetCoins();
    // Total earnings of 1000 before and 1900 after give a prize of 900.
    result.prize = after.myPlayerData->GetTotalEarnings() - earningsBefore;
    result.stakeTaken = stakeShown;
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    report_.games.push_back(result);
    if (!device_.FlushTrace())
      report_.error = fmt::format("writing the trace to {} failed", options_.tracePath);
    {
      engine::AppContext::Scope scope(device_.app());
      device_.app().log().capture().Clear();  // a long run keeps no old lines
    }
    // The result is in the report by now, so a run that ends here still shows its last match.
    if (!options_.keepGoing) {
      if (!result.finished) {
        report_.error = result.why.empty() ? "a match did not finish in time" : result.why;
        return;
      }
      if (!home) {
        report_.error = "the device did not get back to the menu and the lobby";
        return;
      }
    }
  }
}

std::string SimRun::StartSearch() {
  engine::AppContext::Scope scope(device_.app());
  GameManager& gm = GameManager::Instance();
  OnlineManager* online = gm.onlineManager.get();
  PlayerSearchViewController* waitingRoom = gm.controlAvatars.get();
  if (!online || !waitingRoom) return "no online manager or waiting room";
  gm.mode = options_.mode;
  gm.payoutCoins = options_.stake;
  gm.JoinedByID = false;
  switch (options_.kind) {
    case OnlineSimKind::Random:
      gm.type = MyGameType::OnlineRandom;
      gm.requiredPlayers = options_.players;
      device_.app().scene().GetComponentInChildren<SocialLoginManager>()->startRandomGame();
      return {};
    case OnlineSimKind::Computer:
      gm.type = MyGameType::VsComputer;
      gm.requiredPlayers = options_.players;
      online->CreateGameRoomWithBot();
      waitingRoom->MatchPlayer();
      return {};
    case OnlineSimKind::Private:
      gm.type = MyGameType::Private;
      // A private match is for two, whatever number of players the options ask for.
      gm.requiredPlayers = 2;
      if (options_.privateHost) {
        online->CreatePrivateRoom();
        waitingRoom->MatchPlayer();
        return {};
      }
      return JoinPrivateRoom();
  }
  return "unknown kind";
}

std::string SimRun::JoinPrivateRoom() {
  const std::string code = ReadCode();
  if (code.empty() || code == lastCode_) {
    // Play tries again at once, so this half second keeps it from spinning while the host has no
    // new code.
    device_.Advance(0.5);
    return "nothing";
  }
  // Remembered before the join is tried, so a code that fails is not tried again; the guest waits
  // for a different one.
  lastCode_ = code;
  engine::AppContext::Scope scope(device_.app());
  GameManager& gm = GameManager::Instance();
  if (!gm.onlineManager->JoinRoomByCode(code)) return "the host's room could not be asked for";
  if (PlayerSearchViewController* waitingRoom = gm.controlAvatars.get()) waitingRoom->MatchPlayer();
  return {};
}

std::string SimRun::ReadCode() const {
  std::ifstream in(options_.codeFile);
  std::string code;
  in >> code;
  // Empty when the file is missing or blank, which JoinPrivateRoom takes as no room yet.
  return code;
}

void SimRun::WriteCode(const std::string& code) const {
  const std::string temporary = options_.codeFile + ".new";
  {
    // The inner block closes the stream, so the code is written out before the rename. A guest
    // reading the file then finds a whole code, not a half-written one.
    std::ofstream out(temporary, std::ios::trunc);
    out << code << "\n";
  }
  std::rename(temporary.c_str(), options_.codeFile.c_str());
}

bool SimRun::WaitForMatch(OnlineGameResult& result) {
  const bool host = options_.kind == OnlineSimKind::Private && options_.privateHost;
  bool published = false;
  const double limit = options_.kind == OnlineSimKind::Private ? 90 : 60;
  const bool started = device_.RunUntil(
      [&] {
        // The condition is checked repeatedly, so `published` keeps the code from being written
        // more than once.
        if (host && !published) {
          GameManager& gm = device_.gm();
          if (device_.rooms().InRoom() && gm.privateRoomID && !gm.privateRoomID->empty()) {
            WriteCode(*gm.privateRoomID);
            published = true;
          }
        }
        // A stop request also ends the wait, so a true result alone does not prove that a match
        // opened.
        return device_.match() != nullptr || Stopping();
      },
      limit);
  if (!started || !device_.match()) {
    // GiveUpSearch compares these texts, so a change of wording has to be made there too.
    search_failure_ = Stopping() ? "stopped" : "no match started in time";
    return false;
  }
  // PlayMatch compares later rooms with this name to recognise a rejoin.
  if (const platform::RoomSnapshot* room = device_.rooms().CurrentRoom()) result.room = room->name;
  return true;
}

bool SimRun::GiveUpSearch(const std::string& why) {
  ++report_.searchesAbandoned[why];
  {
    engine::AppContext::Scope scope(device_.app());
    GameManager& gm = GameManager::Instance();
    if (PlayerSearchViewController* waitingRoom = gm.controlAvatars.get())
      waitingRoom->cancelGameInvoke();
    if (auto& menu = UIManager::Instance().viewMainMenu) menu->Show();
  }
  device_.RunUntil([&] { return device_.InMenu() && !device_.rooms().InRoom(); }, 10);
  // Being told to stop ends the run without an error in the report.
  if (why == "stopped" || Stopping()) return false;
  if (!options_.keepGoing) {
    report_.error = why == "no match started in time" ? "no match started within a minute" : why;
    return false;
  }
  return true;
}

void SimRun::PlayMatch(OnlineGameResult& result) {
  const double end = device_.virtualNow() + options_.matchLimitSeconds;
  const bool needsRoom = options_.kind != OnlineSimKind::Computer;
  Clock::time_point outSince{};
  bool out = false;
  for (;;) {
    // Fetched anew each pass, since a step may close the match and leave an older pointer
    // dangling.
    OnlineTurnController* game = device_.match();
    if (!game) {
      result.why = "closed by the game";
      // What the player is told, e.g. the popup of a match lost with its server.
      engine::AppContext::Scope scope(device_.app());
      std::vector<engine::Popup*> popups;
      device_.app().scene().GetComponentsInChildren<engine::Popup>(popups);
      for (const engine::Popup* popup : popups)
        if (!popup->closing()) result.why += fmt::format(", popup \"{}\"", popup->text(0));
      return;
    }
    // Repeated before every step, so the seats and place are still known if the game closes the
    // match by itself.
    Describe(*game, result);
    // Checked before the stop request and the limit, so a match that ends on the same frame still
    // counts as finished.
    if (game->FinishWindowActive) {
      result.finished = true;
      result.why = "finish window";
      return;
    }
    if (Stopping()) {
      result.why = "stopped";
      return;
    }
    if (device_.virtualNow() >= end) {
      result.why = "match limit";
      return;
    }
    const platform::RoomSnapshot* room = device_.rooms().CurrentRoom();
    if (!room) {
      // Only the first pass without a room sets the time; later passes measure from it.
      if (!out) outSince = Clock::now();
      out = true;
      if (needsRoom && std::chrono::duration<double>(Clock::now() - outSince).count() >
                           options_.abandonAfterSeconds) {
        result.why = "room lost";
        return;
      }
    } else if (out) {
      // Any room ends the time out, but only a return to the match's own room counts as a rejoin.
      out = false;
      if (room->name == result.room) ++result.rejoins;
    }
    device_.Step();
  }
}

void SimRun::Describe(const OnlineTurnController& game, OnlineGameResult& result) {
  // The seats are taken once, when they first appear, and sorted so the list does not depend on
  // their order on the board.
  if (result.seatIds.empty() && !game.playerObjects.empty()) {
    result.seats = static_cast<int>(game.playerObjects.size());
    for (const auto& seat : game.playerObjects) result.seatIds.push_back(seat->id);
    std::sort(result.seatIds.begin(), result.seatIds.end());
  }
  if (game.iFinished) result.place = PlaceOf(game);
}

bool SimRun::LeaveMatch(bool finished) {
  if (finished) {
    // Without a home button to tap, the waits below are skipped and the device stays where it is.
    if (!device_.headless().Tap("BtnHome")) return false;
  } else if (OnlineTurnController* game = device_.match()) {
    engine::AppContext::Scope scope(device_.app());
    game->LeaveGame(true);
  }
  // When stopping, two seconds for the match to close are enough; the menu and lobby are not
  // waited for.
  if (Stopping()) return device_.RunUntil([&] { return !device_.match(); }, 2);
  // The prize is read after this: a finish still waiting for the room's
  // word is settled first.
  const bool home = device_.RunUntil(
      [&] {
        const OnlineManager* online = device_.gm().onlineManager.get();
        return device_.InMenu() && device_.rooms().InLobby() && !device_.match() &&
               !(online && online->FinishPaymentPending());
      },
      30);
  device_.Advance(1);
  return home;
}

}  // namespace zelmora
