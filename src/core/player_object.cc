/*
 * Builds a match seat and gives it statistics, chosen by a marker in its id. Marked seats get
 * random figures at once, so data is set when the constructor returns; other seats ask the
 * backend, and data stays null until an answer arrives, so readers must check it.
 */
#include "core/player_object.h"

#include "engine/app_context.h"

namespace zelmora {

PlayerObject::PlayerObject(std::string name_, std::string id_, engine::Picture avatar_, int coins_)
    : name(std::move(name_)), id(std::move(id_)), avatar(std::move(avatar_)), coins(coins_) {
  // The marker may stand anywhere in the id, and "_BOT" is tested first, so it wins if both occur.
  if (id.find("_BOT") != std::string::npos) {
    GenerateFakePlayerData(true);
  } else if (id.find("_HUM") != std::string::npos) {
    GenerateFakePlayerData(false);
  } else {
    isBot = false;
    getPlayerDataRequest(id);
  }
}

void PlayerObject::GenerateFakePlayerData(bool _isBot) {
  isBot = _isBot;
  auto& random = engine::AppContext::Current().random();
  auto value = [](long long v) {
    return platform::UserDataRecord{std::to_string(v), 0, platform::UserDataPermission::Public};
  };
  platform::UserData fake;
  fake[MyPlayerData::GamesPlayedKey] = value(random.Range(500, 1000));
  fake[MyPlayerData::TwoPlayerWinsKey] = value(random.Range(1, 250));
  fake[MyPlayerData::FourPlayerWinsKey] = value(random.Range(1, 250));
  // Scaled after the draw to give round hundreds: a draw of 12345 becomes 1234500.
  fake[MyPlayerData::TotalEarningsKey] =
      value(static_cast<long long>(random.Range(10000, 50000)) * 100);
  fake[MyPlayerData::CoinsKey] = value(static_cast<long long>(random.Range(1, 10000)) * 100);
  data = std::make_shared<MyPlayerData>(std::move(fake), false);
}

void PlayerObject::getPlayerDataRequest(const std::string& player_id) {
  auto& app = engine::AppContext::Current();
  app.log().Info("Get player data request: " + player_id);
  auto* backend = app.Get<platform::Backend>();
  if (!backend) {
    app.log().Error("Data updated error no backend connection");
    return;
  }
  std::weak_ptr<char> alive = alive_;
  backend->GetUserData(
      {player_id, {}},
      [this, alive](const platform::UserData& fetched) {
        // The answer can outlive the seat; alive_ dies with it, so this test must precede any use
        // of this.
        if (alive.expired()) return;
        data = std::make_shared<MyPlayerData>(fetched, false);
      },
      [alive](const platform::BackendError& error) {
        if (alive.expired()) return;
        engine::LogError("Data updated error " + error.message);
      });
}

}  // namespace zelmora
