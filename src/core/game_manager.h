#pragma once
// Shared state of one device: the set-up of the next match, the seats of the
// running match and whose turn it is, the local player's profile and a few
// long-lived components. One object per device, made on first use and kept
// for the device's life; read and written on the main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/config/game_enums.h"
#include "core/mini_game.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "rules/computer_level.h"

namespace zelmora {

class SocialLoginManager;
class OnlineManager;
class PlayerSearchViewController;
class NoInternetViewController;

class GameManager {
 public:
  // The current device's shared state, created with the initial values on
  // first use.
  static GameManager& Instance();

  // Leaves a match or switches account: clears the start flags and the three
  // opponent lists (three empty entries each) and the offline flag. Coins and
  // the rest keep their values.
  void resetAllData();

  // Whether the seat whose turn it is is played by the computer (false with
  // no match running).
  bool CurrentSeatIsComputer() const;

  // Set-up of the next match.
  MyGameType type = MyGameType::OnlineRandom;
  MyGameMode mode = MyGameMode::Classic;
  MyGameColor gameColor = MyGameColor::Blue;
  int requiredPlayers = 4;
  int payoutCoins = 15000000;
  int firstPlayerInGame = 0;
  int currentPlayersCount = 0;
  int readyPlayers = 0;
  int readyPlayersCount = 1;
  // This device made the current room, or plays a match of its own; the
  // only record of it.
  bool roomOwner = false;
  std::optional<std::string> privateRoomID;
  bool JoinedByID = false;
  // Per seat of the next match; an empty entry is a free slot.
  std::vector<std::optional<std::string>> opponentsIDs{3};
  std::vector<std::optional<std::string>> opponentsNames{3};
  std::vector<engine::Picture> opponentsAvatars{3};
  std::vector<int> opponentsCoins{0, 0, 0};
  std::vector<int> botDiceValues;
  std::vector<float> botDelays;
  // The level the computer seats of the running match play (the room's).
  ComputerLevel botLevel = ComputerLevel::Normal;
  // The level chosen in the set-up for the next computer match.
  ComputerLevel computerLevel = ComputerLevel::Normal;
  bool gameSceneStarted = false;
  bool offlineMode = false;

  // The running match.
  std::vector<std::shared_ptr<PlayerObject>> playerObjects;  // empty: no match
  std::shared_ptr<PlayerObject> currentPlayer;
  int myPlayerIndex = 0;
  bool needToKillOpponentToEnterHome = false;
  bool diceShot = false;
  IMiniGame* miniGame = nullptr;
  float playerTime = 20;

  // The local player and long-lived components.
  std::shared_ptr<MyPlayerData> myPlayerData = std::make_shared<MyPlayerData>();
  std::string nameMy;
  std::string countryMy;
  engine::Picture avatarMy;
  engine::Picture facebookAvatar;
  std::string avatarMyUrl;
  std::string facebookIDMy;
  bool LinkFbAccount = false;
  bool logged = false;
  engine::Picture avatarOpponent;
  engine::Ref<SocialLoginManager> socialLoginManager;
  engine::Ref<OnlineManager> onlineManager;
  engine::Ref<PlayerSearchViewController> controlAvatars;
  engine::Ref<NoInternetViewController> connectionLost;
  engine::Ref<engine::SceneObject> matchPlayerObject;
};

}  // namespace zelmora
