#pragma once
// The one place that knows the game's top-level views and shows the standard
// popups of the catalogue (coins, free videos, rooms, disconnection), and the
// two coin effects of the reward screens: coins flying to the coin label and
// a label counting from an old to a new amount.

#include <string>

#include "core/persistent_singleton.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "screens/fx_coin.h"

namespace zelmora {

class UIManager : public PersistentSingleton<UIManager> {
 public:
  // Views, set when the scene is built; the code never creates views.
  engine::Ref<engine::View> viewLogin;
  engine::Ref<engine::View> viewMainMenu;
  engine::Ref<engine::View> viewMatchMaking;
  engine::Ref<engine::View> viewPrivateRoom;
  engine::Ref<engine::View> viewPassPlay;
  engine::Ref<engine::View> viewPlayerSearch;
  engine::Ref<engine::View> viewGame;
  engine::Ref<engine::View> viewGameOver;
  engine::Ref<engine::View> viewConnectionLost;
  engine::Ref<engine::View> viewSpinWheel;

  // The analytics service's key (20 upper-case letters and digits); the
  // default is a placeholder of that form.
  std::string ANALYTICS_API_KEY = "ZELMORA0ANALYTICS000";

  // The fly-coin effect: the coin, how many fly, and the range of their
  // random start offsets (both bounds included).
  FXCoinTemplate prfFXCoin;
  int fxCoinCount = 20;
  float fxCoinRangeMin = -500;
  float fxCoinRangeMax = 500;

  // Starts the analytics service (crash reporting and logging on, verbose)
  // with ANALYTICS_API_KEY; logged when the device has none.
  void Start() override;

  // Popups of the catalogue. Each shows a fresh instance of its template with
  // the catalogue's title and message; its button plays the popup-close
  // sound and hides that instance.
  void ShowPopupPurchaseCompleted(int coins);
  // "Buy Coins": its button plays the close sound, opens the coin store and
  // hides the popup.
  void ShowPopupNoMoreCoins();
  void ShowCoinStore();
  void ShowPopupDailyRewards();
  void ShowPopupFreeVideoAdsCompleted(int coins);
  void ShowPopupFreeVideoAdsNotAvailable();
  void ShowPopupFreeVideoAdsNotCompleted();
  void ShowPopupNoRoomToJoin();
  void ShowPopupGameDisconnected();
  // Returns the popup shown (null without the template), so that the caller
  // can close it when the rejoin is over.
  engine::Popup* ShowPopupGameReconnectAndRejoin();
  // Shows `popup` with texts and a button that plays the close sound, runs
  // `then` and hides the popup.
  engine::Popup* ShowMessage(const std::string& popup, const std::string& title,
                             const std::string& message, std::function<void()> then = {});

  // The coin effect. With `onlyText`, only counts `lblCoin` from the previous
  // to the current amount after 0.01 s. Otherwise fxCoinCount coins appear
  // at random offsets around this object, pop out 0.25 s + i * 0.01 s after
  // the call, fly for 0.5 s from 1.25 s + i * 0.01 s to the label (upwards,
  // to (0, -1000), without one), shrink and fade from 1.5 s to 1.9 s and are
  // destroyed 0.21 s later; the label counts from 1.25 s to 1.55 s.
  // `lblCoin` may be null.
  void ShowFXCoin(engine::Label* lblCoin, float previousCoinsAmount, float currentCoinsAmount,
                  bool onlyText);

  // After `delay` seconds, writes floor(lerp(previous, current, t / 0.3 s))
  // into the label each frame as a plain number and, on the first frame 0.3 s
  // or more after the start, the current amount. Several countings of one
  // label may run at once; all end on their current amount. Stops if the
  // label goes away.
  void UpdateCoinsAmount(float delay, engine::Label* lblCoin, float previousCoinsAmount,
                         float currentCoinsAmount);

  // Seconds a count takes.
  static constexpr float kCountSeconds = 0.3f;

 protected:
  // Sets the 30 fps target, registers the default popup templates and gives
  // the coin template a drawn coin when it has no picture.
  void AwakeSingleton() override;

 private:
  engine::Routine CountCoins(float delay, engine::Ref<engine::Label> label, float previous,
                             float current);
  void FlyCoin(int index, engine::Label* lblCoin);
};

}  // namespace zelmora
