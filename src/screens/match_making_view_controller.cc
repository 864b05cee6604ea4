/*
 * Turns the set-up choices into shared game state and starts the chosen kind of match. Opening the
 * view resets colour, player count and mode through the same setters the buttons use, with
 * isInitDone holding back their click sounds. The stake lives in currentBidIndex; UpdateBid
 * derives the labels and button states from it and, when asked, copies the stake to payoutCoins.
 * The start button compares that amount with the player's coins before it goes on by game type.
 */
#include "screens/match_making_view_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/config/coin_text.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/log.h"
#include "screens/screen_links.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

// The index is not checked here; the step methods keep currentBidIndex between 0 and
// kLastBidIndex.
int StakeAt(int index) {
  return GameConfig::bidValues[index];
}

// The prize is the stake times the player count: a stake of 100 gives 200 for two players and 400
// for four. The count comes from the shared state, so it must be stored before this is called.
std::string WinLine(int index) {
  const int prize = StakeAt(index) * GameManager::Instance().requiredPlayers;
  return "Win: " + CompactCoinText(prize, "");
}

}  // namespace

void MatchMakingViewController::Awake() {
  if (!thisView) thisView = engine::Ref<engine::View>(sceneObject().GetComponent<engine::View>());
  RequestUpdates();
}

void MatchMakingViewController::Update() {
  if (app().input().GetBackKeyDown()) screens::HideView(thisView);
}

void MatchMakingViewController::Click() const {
  if (isInitDone) AudioManager::Instance().OnButtonClick();
}

void MatchMakingViewController::SetMark(const engine::Ref<engine::SceneObject>& mark,
                                        bool shown) const {
  screens::SetShown(mark, shown);
}

// The stake listeners are cleared before they are added, so reopening the view does not make one
// press count twice. UpdateBid may still compute the win line with the previous match's player
// count; SetGamePlayers(2) then writes it again.
void MatchMakingViewController::OnViewEnable() {
  AudioManager& audio = AudioManager::Instance();
  audio.PlaySFX(audio.clipSceneTransition, 1);
  isInitDone = false;
  engine::Ref<MatchMakingViewController> self(this);
  const auto attach = [&](const engine::Ref<engine::Button>& button,
                          void (MatchMakingViewController::*action)()) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([self, action] {
      if (self) ((*self).*action)();
    });
  };
  attach(btnReduceBet, &MatchMakingViewController::DecreaseBid);
  attach(btnIncreaseBet, &MatchMakingViewController::IncreaseBid);
  attach(btnMaxBet, &MatchMakingViewController::MaxBid);
  UpdateBid(true);
  SetColor(static_cast<int>(MyGameColor::Blue));
  SetGamePlayers(2);
  if (btnPlayers2) btnPlayers2->onClick.Invoke();
  SetGameModeToMini();
  // The game type must be set before the view opens. For other types the shared computer level is
  // left untouched.
  const bool computer = GameManager::Instance().type == MyGameType::VsComputer;
  screens::SetShown(levelCard, computer);
  if (computer) SetComputerLevel(KeptComputerLevel());
  isInitDone = true;
}

void MatchMakingViewController::OnViewDisable() {
  for (const auto* button : {&btnReduceBet, &btnIncreaseBet, &btnMaxBet})
    if (*button) (*button)->onClick.RemoveAllListeners();
  // False refreshes the labels but leaves payoutCoins alone, since a match just started may be
  // using a joined room's stake.
  UpdateBid(false);
}

void MatchMakingViewController::SetColor(int color) {
  if (color < 0 || color >= static_cast<int>(gameColorSelected.size())) {
    engine::LogError("No game colour " + std::to_string(color));
    return;
  }
  GameManager::Instance().gameColor = static_cast<MyGameColor>(color);
  for (const auto& mark : gameColorSelected) SetMark(mark, false);
  SetMark(gameColorSelected[color], true);
  Click();
}

// The count is stored first because WinLine reads it back. A value other than 2 or 4 would be
// stored too, with both marks off.
void MatchMakingViewController::SetGamePlayers(int players) {
  GameManager::Instance().requiredPlayers = players;
  screens::SetText(lblWinValue, WinLine(currentBidIndex));
  SetMark(players2Selected, players == 2);
  SetMark(players4Selected, players == 4);
  Click();
}

void MatchMakingViewController::SetGameModeToMini() {
  SetMark(gameModeMini, true);
  SetMark(gameModeClassic, false);
  GameManager::Instance().mode = MyGameMode::Mini;
  Click();
}

void MatchMakingViewController::SetGameModeToClassic() {
  SetMark(gameModeClassic, true);
  SetMark(gameModeMini, false);
  GameManager::Instance().mode = MyGameMode::Classic;
  Click();
}

namespace {
constexpr const char* kComputerLevelPref = "ComputerLevel";
}  // namespace

// Being static, it has no component to ask for the app and takes the current context instead.
ComputerLevel MatchMakingViewController::KeptComputerLevel() {
  return ComputerLevelOrNormal(
      engine::AppContext::Current().prefs().GetString(kComputerLevelPref, "normal"));
}

void MatchMakingViewController::SetComputerLevel(ComputerLevel level) {
  GameManager::Instance().computerLevel = level;
  // The level is stored by name, not by number, in the form KeptComputerLevel reads back.
  app().prefs().SetString(kComputerLevelPref, std::string(ComputerLevelName(level)));
  for (size_t i = 0; i < levelSelected.size(); ++i)
    SetMark(levelSelected[i], static_cast<int>(i) == static_cast<int>(level));
  Click();
}

void MatchMakingViewController::IncreaseBid() {
  if (currentBidIndex < kLastBidIndex) {
    ++currentBidIndex;
    UpdateBid(true);
  }
  AudioManager::Instance().OnButtonClick();
}

void MatchMakingViewController::DecreaseBid() {
  if (currentBidIndex > 0) {
    --currentBidIndex;
    UpdateBid(true);
  }
  AudioManager::Instance().OnButtonClick();
}

// Finds the first stake beyond the coins and takes the one before it, which relies on the table
// ascending. If it began 100, 250, 500, a player with 300 coins would stop at index 2 and get
// index 1. The highest index set here is 5, when stake 6 is the first out of reach.
void MatchMakingViewController::MaxBid() {
  const int coins = GameManager::Instance().myPlayerData->GetCoins();
  // The last stake is never chosen by Max: the walk covers the first seven.
  for (int index = 0; index < kLastBidIndex; ++index) {
    if (StakeAt(index) <= coins) continue;
    if (index == 0) return;
    currentBidIndex = index - 1;
    UpdateBid(true);
    return;
  }
}

// Both labels follow the table index, not payoutCoins, so they can differ from a joined room's
// stake.
void MatchMakingViewController::UpdateBid(bool changeBidInGM) {
  screens::SetText(lblWinValue, WinLine(currentBidIndex));
  screens::SetText(lblBetValue,
                   "Entry: " + std::string(GameConfig::bidValuesStrings[currentBidIndex]));
  if (changeBidInGM) GameManager::Instance().payoutCoins = StakeAt(currentBidIndex);
  if (btnReduceBet) btnReduceBet->interactable = currentBidIndex != 0;
  if (btnIncreaseBet) btnIncreaseBet->interactable = currentBidIndex != kLastBidIndex;
  if (btnMaxBet) btnMaxBet->interactable = true;
}

void MatchMakingViewController::startGame() {
  GameManager& game = GameManager::Instance();
  // Clearing the flag has to precede UpdateBid: left over from an earlier private room, it would
  // keep that room's stake for this match.
  if (game.type == MyGameType::OnlineRandom || game.type == MyGameType::VsComputer)
    game.JoinedByID = false;
  // A room joined by its code has its own stake (set by the join); the
  // table's stake would replace it and be checked in its place.
  UpdateBid(!game.JoinedByID);
  // Coins equal to the stake are enough: 500 coins can enter a 500 game.
  if (game.myPlayerData->GetCoins() < game.payoutCoins) {
    UIManager::Instance().ShowPopupNoMoreCoins();
    return;
  }
  ScreenLinks& links = ScreenLinks::Of(app());
  switch (game.type) {
    case MyGameType::Private:
      if (!game.JoinedByID) links.CreatePrivateRoom();
      links.MatchPlayer();
      break;
    case MyGameType::VsComputer: {
      AudioManager::Instance().OnGameStart();
      links.CreateGameRoomWithBot();
      links.MatchPlayer();
      const auto& search = UIManager::Instance().viewPlayerSearch;
      // Tested after MatchPlayer, so a search view that is already up is not shown again.
      if (!search || !search->isShown()) screens::ShowView(search, "viewPlayerSearch");
      break;
    }
    case MyGameType::OnlineRandom:
      links.StartRandomGame();
      AudioManager::Instance().OnGameStart();
      break;
    case MyGameType::PassNPlay:
      // Returns instead of breaking, so this view stays open.
      return;
  }
  screens::HideView(thisView);
}

}  // namespace zelmora
