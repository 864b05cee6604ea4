#pragma once
// The screens' links to the real parts of the game: the online manager and
// the Facebook manager registered in GameManager, the waiting room, the
// PlayerXPManager, the scene's fortune wheel and daily-rewards controller,
// and the IAPManager. A part the device lacks is logged as missing and the
// call does nothing (the same as an unlinked device).

#include "screens/screen_links.h"

namespace zelmora {

class LiveScreenLinks : public ScreenLinks {
 public:
  void CreatePrivateRoom() override;
  void CreateGameRoomWithBot() override;
  void StartRandomGame() override;
  bool JoinRoomByCode(const std::string& code) override;
  void ClearOnlineReady() override;
  std::string BackendPlayerId() override;
  void DestroyOnlineManagers() override;
  void LinkSocialAccount() override;

  void MatchPlayer() override;

  bool IsLevelRewardPending() override;
  void ShowLevelRewardPopup() override;
  float LevelFillAmount() override;
  void SetupWheelTimerMainMenu() override;
  bool RefreshDailyRewards() override;

  std::vector<CoinStorePack> CoinPacks() override;
  void BuyProductConsume(int productIndex) override;
};

}  // namespace zelmora
