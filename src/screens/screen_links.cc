#include "screens/screen_links.h"

#include <string>

#include "engine/app_context.h"
#include "engine/log.h"

namespace zelmora {

ScreenLinks& ScreenLinks::Of(engine::AppContext& app) {
  return app.GetOrCreate<ScreenLinks>();
}

void ScreenLinks::Missing(const char* operation) {
  engine::LogWarning(std::string(operation) + ": not linked");
}

void ScreenLinks::CreatePrivateRoom() {
  Missing("CreatePrivateRoom");
}

void ScreenLinks::CreateGameRoomWithBot() {
  Missing("CreateGameRoomWithBot");
}

void ScreenLinks::StartRandomGame() {
  Missing("StartRandomGame");
}

bool ScreenLinks::JoinRoomByCode(const std::string&) {
  Missing("JoinRoomByCode");
  // False is the answer for "no request could be sent", so a caller does not wait for a room.
  return false;
}

void ScreenLinks::ClearOnlineReady() {
  Missing("ClearOnlineReady");
}

std::string ScreenLinks::BackendPlayerId() {
  Missing("BackendPlayerId");
  return {};
}

void ScreenLinks::DestroyOnlineManagers() {
  Missing("DestroyOnlineManagers");
}

void ScreenLinks::LinkSocialAccount() {
  Missing("LinkSocialAccount");
}

void ScreenLinks::MatchPlayer() {
  Missing("MatchPlayer");
}

bool ScreenLinks::IsLevelRewardPending() {
  Missing("IsLevelRewardPending");
  return false;
}

void ScreenLinks::ShowLevelRewardPopup() {
  Missing("ShowLevelRewardPopup");
}

float ScreenLinks::LevelFillAmount() {
  Missing("LevelFillAmount");
  // Zero is the low end of the 0..1 range, an empty bar.
  return 0;
}

void ScreenLinks::SetupWheelTimerMainMenu() {
  Missing("SetupWheelTimerMainMenu");
}

bool ScreenLinks::RefreshDailyRewards() {
  Missing("RefreshDailyRewards");
  return false;
}

std::vector<CoinStorePack> ScreenLinks::CoinPacks() {
  Missing("CoinPacks");
  return {};
}

void ScreenLinks::BuyProductConsume(int productIndex) {
  // The temporary string lives until the whole call ends, so the pointer from c_str() stays valid
  // inside Missing.
  Missing(("BuyProductConsume " + std::to_string(productIndex)).c_str());
}

}  // namespace zelmora
