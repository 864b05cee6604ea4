#pragma once
// One seat of a match: name, id, avatar, coins, its scene pieces and standing.
// Seat ids say what a seat is: "_BOT<n>" a computer seat, "_HUM<n>" a
// pass-and-play seat, anything else a real player's backend id.

#include <memory>
#include <string>
#include <vector>

#include "core/my_player_data.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace zelmora {

class PlayerObject {
 public:
  // Stores the four values, then invents statistics for computer and
  // pass-and-play seats or asks the backend for a real player's data.
  PlayerObject(std::string name, std::string id, engine::Picture avatar, int coins);
  PlayerObject(const PlayerObject&) = delete;
  PlayerObject& operator=(const PlayerObject&) = delete;

  // Gives the seat invented statistics (games, wins, earnings, coins).
  void GenerateFakePlayerData(bool _isBot);
  // Logs "Get player data request: <id>" and asks the backend for that
  // player's public data; `data` stays unset on failure.
  void getPlayerDataRequest(const std::string& id);

  std::string name;
  std::string id;
  engine::Picture avatar;
  int coins = 0;
  engine::Ref<engine::SceneObject> dice;
  std::vector<engine::Ref<engine::SceneObject>> pawns;
  engine::Ref<engine::SceneObject> homeLockObjects;
  engine::Ref<engine::SceneObject> homeBaseObject;
  engine::Ref<engine::SceneObject> timer;
  engine::Ref<engine::SceneObject> AvatarObject;
  engine::Ref<engine::SceneObject> ChatbubbleImage;  // online: the seat's emoji bubble
  bool canEnterHome = false;
  bool isBot = false;
  std::shared_ptr<MyPlayerData> data;

 private:
  // Guards the backend answer against a seat that is gone.
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace zelmora
