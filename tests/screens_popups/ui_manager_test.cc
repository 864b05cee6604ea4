/*
 * Tests the popups and coin effects of UIManager, and the coin label format, on a bare headless
 * device without the app's scene. The fixture installs analytics and the default sounds, creates
 * the manager and steps one frame so that it can start. Tests then ask for a popup or an effect,
 * step to a chosen moment and look at the open popups, the recorded sounds, the labels and the
 * coin objects under the manager. The effect tests count on frames of 1/30 s, so changing a delay
 * or duration in the manager means changing the times here too.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "engine/headless/headless_device.h"
#include "engine/headless/recording_analytics.h"
#include "engine/views.h"
#include "screens/coin_label.h"
#include "screens/ui_manager.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::Popup;
using engine::headless::HeadlessDevice;
using engine::headless::RecordingAnalytics;

constexpr double kFrame = 1.0 / 30;

struct UIManagerTest : ::testing::Test {
  // Declared before the scope, which refers to its app: members are built in this order and
  // destroyed in reverse.
  HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  UIManager* ui = nullptr;

  UIManagerTest() {
    // Must come before the manager's first frame, because the manager logs "No analytics service"
    // when it finds none.
    device.app().Set<platform::IAnalytics>(analytics);
    SetDefaultClips(AudioManager::Instance());
    ui = &UIManager::Instance();
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Step(kFrame);
  }
  // Frames until `seconds` of device time have passed since the start.
  void Until(double seconds) {
    while (device.app().clock().time() + 1e-9 < seconds) device.Step(kFrame);
  }
  // Names come in the order the popups were opened, oldest first.
  std::vector<std::string> OpenNames() {
    std::vector<std::string> names;
    for (Popup* p : device.OpenPopups()) names.push_back(p->popupName);
    return names;
  }
  // The label hangs under the scene, not under the manager, so it is not among the manager's
  // children when a test expects them all to be gone.
  engine::Label& MakeLabel(engine::Vec2 position) {
    engine::SceneObject& object = device.app().scene().CreateChild("lblCoin");
    object.position = position;
    return object.AddComponent<engine::Label>();
  }
  // Leaves out coins already marked for destruction, as they may still be listed as children for a
  // while.
  std::vector<engine::SceneObject*> Coins() {
    std::vector<engine::SceneObject*> coins;
    engine::SceneObject& root = ui->sceneObject();
    for (size_t i = 0; i < root.childCount(); ++i)
      if (root.child(i).name() == "FXCoin" && !root.child(i).destroying())
        coins.push_back(&root.child(i));
    return coins;
  }
};

TEST_F(UIManagerTest, StartsAnalyticsAndTargetsThirtyFramesASecond) {
  EXPECT_EQ(analytics->startedKeys, (std::vector<std::string>{ui->ANALYTICS_API_KEY}));
  EXPECT_EQ(ui->ANALYTICS_API_KEY.size(), 20u);
  EXPECT_TRUE(analytics->lastOptions.crashReporting);
  EXPECT_TRUE(analytics->lastOptions.logging);
  EXPECT_EQ(analytics->lastOptions.logLevel, platform::AnalyticsLogLevel::Verbose);
  EXPECT_EQ(device.app().clock().targetFrameRate(), 30);
  // Checks registration only and opens nothing; the printed name tells which template is absent.
  for (const char* name : {"PopupBtn1", "PopupNoMoreCoins", "RewardXPLevelUp", "CoinStore",
                           "Settings", "PlayerProfile", "DailyRewards"})
    EXPECT_TRUE(device.app().views().HasPopup(name)) << name;
}

// Uses its own device instead of the fixture, whose constructor would have created the manager
// before the template could be registered.
TEST(UIManagerSetUp, KeepsTemplatesRegisteredBeforeIt) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  // The four buttons mark this template, so the count at the end tells that the popup was built
  // from it.
  device.app().views().RegisterPopup("CoinStore", [](engine::SceneObject& root, Popup& popup) {
    engine::BuildStandardPopup(root, popup, 3, 4);
  });
  UIManager::Instance();
  device.Step(kFrame);
  // No analytics service is set in this test, so the manager reports that and carries on.
  EXPECT_TRUE(device.app().log().capture().Contains("No analytics service"));
  Popup* store = device.app().views().GetPopup("CoinStore");
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->buttons.size(), 4u);
}

TEST_F(UIManagerTest, CatalogueTextsAndClosingButtons) {
  struct Case {
    std::function<void()> show;
    std::string title, message;
  };
  const Case cases[] = {
      {[&] { ui->ShowPopupPurchaseCompleted(25000); }, "Purchase Completed",
       "Thank you for purchasing, 25000 Coins have been added to your wallet."},
      {[&] { ui->ShowPopupFreeVideoAdsCompleted(200); }, "Free Coins",
       "You have received 200 coins and added to your wallet."},
      {[&] { ui->ShowPopupFreeVideoAdsNotAvailable(); }, "No Free Coins",
       "Free coins not available. Try again later."},
      {[&] { ui->ShowPopupFreeVideoAdsNotCompleted(); }, "No Free Coins",
       "Watch video ads till end to get the reward."},
      {[&] { ui->ShowPopupNoRoomToJoin(); }, "Room not found",
       "No room available with the code. Check code and try again."},
      {[&] { ui->ShowPopupGameDisconnected(); }, "Disconnected",
       "You lost last game as you were disconnected."},
      {[&] { ui->ShowPopupGameReconnectAndRejoin(); }, "Rejoining Room", "Rejoining your room."},
  };
  for (const Case& c : cases) {
    c.show();
    auto open = device.OpenPopups();
    // Each case must leave nothing open, or the next one would find two popups here.
    ASSERT_EQ(open.size(), 1u) << c.title;
    Popup* popup = open[0];
    EXPECT_EQ(popup->popupName, "PopupBtn1");
    EXPECT_EQ(popup->text(0), c.title);
    EXPECT_EQ(popup->text(1), c.message);
    const int closes = device.audio().Count("clipPopupClose");
    ASSERT_TRUE(popup->buttons[0]->Press());
    EXPECT_EQ(device.audio().Count("clipPopupClose"), closes + 1) << c.title;
    // The popup leaves the list of open ones at the press itself, before any frame. The eight
    // frames after it, about 0.27 s, give the closing time to run before the next case.
    EXPECT_TRUE(device.OpenPopups().empty());
    Frames(8);
  }
}

TEST_F(UIManagerTest, TwoRequestsAreTwoInstances) {
  ui->ShowPopupNoRoomToJoin();
  ui->ShowPopupNoRoomToJoin();
  auto open = device.OpenPopups();
  ASSERT_EQ(open.size(), 2u);
  ASSERT_NE(open[0], open[1]);
  Popup* second = open[1];
  open[0]->buttons[0]->Press();
  Frames(10);
  // Pressing the first popup's button closes that one alone; the second stays open and its button
  // can still be pressed.
  EXPECT_EQ(device.OpenPopups(), std::vector<Popup*>{second});
  EXPECT_TRUE(second->buttons[0]->interactable);
}

TEST_F(UIManagerTest, NoMoreCoinsButtonOpensTheCoinStore) {
  ui->ShowPopupNoMoreCoins();
  Popup* popup = device.FindPopup("PopupNoMoreCoins");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->text(0), "Buy Coins");
  EXPECT_EQ(popup->text(1), "Insufficient coins for the selected bet.");
  EXPECT_EQ(popup->buttons[0]->sceneObject().GetComponentInChildren<engine::Label>()->text,
            "Buy Coins");
  popup->buttons[0]->Press();
  // An absolute count works here, as the device is new for each test and no other popup has closed
  // on it.
  EXPECT_EQ(device.audio().Count("clipPopupClose"), 1);
  Frames(10);
  EXPECT_EQ(OpenNames(), std::vector<std::string>{"CoinStore"});
  EXPECT_EQ(device.FindPopup("PopupNoMoreCoins"), nullptr);
}

TEST_F(UIManagerTest, NoMoreCoinsHasAWayOutAndBackClosesTheTopPopup) {
  // "Not Now" closes it and opens nothing.
  ui->ShowPopupNoMoreCoins();
  Popup* popup = device.FindPopup("PopupNoMoreCoins");
  ASSERT_NE(popup, nullptr);
  // Guards the use of buttons[1] below.
  ASSERT_EQ(popup->buttons.size(), 2u);
  EXPECT_EQ(popup->buttons[1]->sceneObject().GetComponentInChildren<engine::Label>()->text,
            "Not Now");
  popup->buttons[1]->Press();
  Frames(10);
  EXPECT_TRUE(OpenNames().empty());

  // The back key closes the newest popup only, one per press.
  ui->ShowCoinStore();
  ui->ShowPopupNoMoreCoins();
  // PopupNoMoreCoins was shown last, so it goes first and the store is still there for the second
  // press.
  device.PressBack();
  Frames(10);
  EXPECT_EQ(OpenNames(), std::vector<std::string>{"CoinStore"});
  device.PressBack();
  Frames(10);
  EXPECT_TRUE(OpenNames().empty());
}

TEST_F(UIManagerTest, NamedSlotsOpen) {
  ui->ShowCoinStore();
  ui->ShowPopupDailyRewards();
  EXPECT_EQ(OpenNames(), (std::vector<std::string>{"CoinStore", "DailyRewards"}));
}

TEST_F(UIManagerTest, CountingLabelEndsExactlyOnTheTarget) {
  // Runs once upward and once downward. With 500 to cover in nine steps, the second value is
  // floor(155.55) = 155 going up and floor(544.44) = 544 going down.
  for (const auto& [from, to] : {std::pair{100.f, 600.f}, std::pair{600.f, 100.f}}) {
    engine::Label& label = MakeLabel({});
    label.text = "start";
    ui->UpdateCoinsAmount(0.1f, &label, from, to);
    // Two frames are 0.067 s, short of the 0.1 s delay, so the old text must still stand.
    Frames(2);  // within the delay
    EXPECT_EQ(label.text, "start");
    std::vector<int> shown;
    for (int i = 0; i < 14; ++i) {
      Frames(1);
      // Skips frames before the first write, when the text is not yet a number that stoi could
      // read.
      if (label.text != "start") shown.push_back(std::stoi(label.text));
    }
    ASSERT_GE(shown.size(), 9u);
    // The first write is the starting value itself, so the ten writes are steps 0 to 9 of nine.
    // That leaves exactly nine entries before the target, and all later ones must equal it.
    EXPECT_EQ(shown.front(), static_cast<int>(from));
    EXPECT_EQ(shown.back(), static_cast<int>(to));
    // The value may repeat but must not turn back on its way to the target.
    for (size_t i = 1; i < shown.size(); ++i) {
      if (to > from)
        EXPECT_GE(shown[i], shown[i - 1]);
      else
        EXPECT_LE(shown[i], shown[i - 1]);
    }
    // Intermediate values are floored fractions of the way, one a frame.
    EXPECT_EQ(shown[1], static_cast<int>(std::floor(from + (to - from) * (1.f / 9))));
    // The count takes 0.3 s: ten writes at 30 fps, then it stays.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), static_cast<int>(to)),
              static_cast<long>(shown.size()) - 9);
  }
}

TEST_F(UIManagerTest, CoinsPopRippleFlyToTheLabelAndAreGone) {
  const double start = device.app().clock().time();
  engine::Label& label = MakeLabel({-200, -560});
  label.text = "100";
  ui->ShowFXCoin(&label, 100, 600, false);
  auto coins = Coins();
  ASSERT_EQ(coins.size(), 20u);
  std::vector<engine::Vec2> starts;
  for (auto* coin : coins) {
    EXPECT_GE(coin->position.x, -500);
    EXPECT_LE(coin->position.x, 500);
    EXPECT_GE(coin->position.y, -500);
    EXPECT_LE(coin->position.y, 500);
    // A coin starts clear and with no size, so nothing shows until its own delay has passed.
    EXPECT_EQ(coin->color.a, 0);
    EXPECT_EQ(coin->size, (engine::Vec2{0, 0}));
    starts.push_back(coin->position);
  }
  // The label and the coins have different parents, so the label's place is turned into the coins'
  // coordinates before positions are compared.
  const engine::Vec2 target = coins[0]->LocalPositionFor(label.sceneObject().WorldPosition());

  // The coins start 0.01 s apart, 0.25 + 19 x 0.01 = 0.44, which makes the ripple. At 0.40 s the
  // first is growing and the last has not begun.
  Until(start + 0.40);  // coin 0 grows from 0.25 s, coin 19 waits until 0.44 s
  EXPECT_GT(coins[0]->size.x, 0);
  EXPECT_EQ(coins[19]->size.x, 0);
  Until(start + 1.20);  // all full size, none moved, label untouched
  for (size_t i = 0; i < coins.size(); ++i) {
    EXPECT_FLOAT_EQ(coins[i]->size.x, 64);
    EXPECT_EQ(coins[i]->position, starts[i]);
    EXPECT_FLOAT_EQ(coins[i]->color.a, 1);
  }
  EXPECT_EQ(label.text, "100");
  Until(start + 1.60);
  // The count takes 0.3 s, so it must begin by about 1.30 s to be done here.
  EXPECT_EQ(label.text, "600");
  Until(start + 2.00);  // every flight is over, the fade has ended
  for (auto* coin : coins) {
    EXPECT_NEAR(coin->position.x, target.x, 0.01);
    EXPECT_NEAR(coin->position.y, target.y, 0.01);
    EXPECT_FLOAT_EQ(coin->scale.x, 0.5f);
    EXPECT_FLOAT_EQ(coin->color.a, 0);
  }
  EXPECT_EQ(Coins().size(), 20u);  // destroyed 0.21 s after the fade
  Until(start + 2.20);
  // Counts the children themselves, because Coins() would pass over one that is only marked for
  // destruction.
  EXPECT_EQ(ui->sceneObject().childCount(), 0u);
}

TEST_F(UIManagerTest, WithoutALabelCoinsFlyUpAndNothingCounts) {
  const double start = device.app().clock().time();
  ui->ShowFXCoin(nullptr, 100, 600, false);
  auto coins = Coins();
  ASSERT_EQ(coins.size(), 20u);
  Until(start + 2.0);
  for (auto* coin : coins) {
    // Without a label all coins share one fixed target, (0, -1000); up is negative y.
    EXPECT_NEAR(coin->position.x, 0, 0.01);
    EXPECT_NEAR(coin->position.y, -1000, 0.01);
  }
  EXPECT_EQ(ui->runningRoutines(), 0u);
}

TEST_F(UIManagerTest, OnlyTextCountsWithoutCoins) {
  engine::Label& label = MakeLabel({});
  label.text = "5";
  ui->ShowFXCoin(&label, 5, 50, true);
  EXPECT_TRUE(Coins().empty());
  // Twelve frames are 0.4 s, enough for the 0.3 s count.
  Frames(12);
  EXPECT_EQ(label.text, "50");
  EXPECT_TRUE(Coins().empty());

  ui->fxCoinCount = 0;
  ui->ShowFXCoin(&label, 50, 70, false);
  EXPECT_TRUE(Coins().empty());
  // With a coin count of zero the label is not counted either: after two full seconds it still
  // reads 50, not 70.
  Frames(60);
  EXPECT_EQ(label.text, "50");
}

TEST_F(UIManagerTest, CountingStopsWhenTheLabelGoes) {
  engine::Label& label = MakeLabel({});
  ui->UpdateCoinsAmount(0, &label, 0, 100);
  // Three frames are 0.1 s, so the 0.3 s count is still under way when its label is destroyed. The
  // reference must not be used after that.
  Frames(3);
  label.sceneObject().Destroy();
  Frames(20);
  EXPECT_EQ(ui->runningRoutines(), 0u);
}

TEST(CoinLabel, GroupsOfThreeWithAtLeastTwoDigits) {
  // The minus sign does not count as one of the two digits, so -5 gives "-05". LLONG_MIN has no
  // positive counterpart in long long, so a formatter that simply negates its input would overflow
  // on it.
  const std::pair<long long, std::string> cases[] = {
      {0, "00"},
      {5, "05"},
      {10, "10"},
      {999, "999"},
      {1000, "1 000"},
      {5000, "5 000"},
      {10000, "10 000"},
      {123456, "123 456"},
      {1000000, "1 000 000"},
      {-5, "-05"},
      {-5000, "-5 000"},
      {2147483647, "2 147 483 647"},
      {LLONG_MIN, "-9 223 372 036 854 775 808"},
  };
  for (const auto& [coins, text] : cases) EXPECT_EQ(FormatCoinLabel(coins), text) << coins;
}

}  // namespace
}  // namespace zelmora
