/*
 * Follows experience points from a gain to a paid reward: a gain is added to the total in the
 * preferences, compared with the threshold of the current level, and at most one level is raised
 * and a reward marked as pending. The popup then turns the pending mark into a claim, which the
 * server pays once per level. The later tests cover the threshold formula outside the table, a
 * restart, and the level table in the assets folder. Most cases use the short table 10, 25, 45, so
 * the sums can be done by hand.
 */
#include <filesystem>

#include "engine/preferences.h"
#include "progress/rewards/player_xp_manager.h"
#include "progress/rewards/reward_assets.h"
#include "reward_fixture.h"

namespace zelmora {
namespace {

using platform::PlacementResult;
using testing::RewardFixture;

// Entry n of the table is the XP at which level n ends: 10 XP lead to level 2, 25 to level 3 and
// 45 to level 4.
struct LevelsTest : RewardFixture {
  PlayerXPManager* xp = nullptr;

  LevelsTest() { xp = &UseTable({10, 25, 45}); }
  PlayerXPManager& UseTable(std::vector<float> values) {
    PlayerXPManager& manager = PlayerXPManager::Instance();
    XpManager* table = manager.sceneObject().GetComponent<XpManager>();
    // Added only once. A second UseTable in the same test refills the same component, so `xpData`
    // never points to an old table.
    if (!table) table = &manager.sceneObject().AddComponent<XpManager>();
    XPGroup group;
    // The table is looked up by this name; under another name the manager behaves as if it had
    // none.
    group.GraphName = "XP";
    group.XPValueList = std::move(values);
    table->XPGroupList = {group};
    manager.xpData = table;
    return manager;
  }
  int level() { return record().GetPlayerXPLevel(); }
};

TEST_F(LevelsTest, ReachingAThresholdRaisesTheLevelAndLeavesARewardPending) {
  xp->AddPlayerXP(9);
  EXPECT_EQ(level(), 1);
  EXPECT_FALSE(xp->GetRewardAvailable());
  // The threshold itself counts: 9 + 1 = 10 is enough.
  xp->AddPlayerXP(1);
  EXPECT_EQ(level(), 2);
  EXPECT_TRUE(xp->GetRewardAvailable());
  EXPECT_TRUE(Logged("Level UP 2"));
  EXPECT_EQ(backend->Pushed("PlayerXPLevel"), (std::vector<std::string>{"2"}));
  // The bar covers the span of the current level only: (15 - 10) / (25 - 10) = 1/3.
  xp->AddPlayerXP(5);  // 15 XP at level 2
  EXPECT_FLOAT_EQ(xp->GetImageFillAmount(), 1.0f / 3);
  EXPECT_EQ(device.app().prefs().GetInt("mKey_playerXP"), 15);
}

TEST_F(LevelsTest, OneGainRaisesAtMostOneLevel) {
  xp->AddPlayerXP(9);
  xp->AddPlayerXP(20);  // 29 passes 10 and 25
  EXPECT_EQ(level(), 2);
  // The level left behind by the big gain catches up on the next one, however small.
  xp->AddPlayerXP(1);  // 30 >= 25
  EXPECT_EQ(level(), 3);
  // Two level-ups before a claim: one reward.
  xp->ShowUIPopupReward();
  ASSERT_TRUE(Popup("RewardXPLevelUp")->buttons[0]->Press());
  Run(0.2);
  // Pending is a mark and not a count, so two level-ups add a single 500 to the 1000.
  EXPECT_EQ(coins(), 1500);
  EXPECT_EQ(server->Balance(), 1500);
}

TEST_F(LevelsTest, TheAwardsOfMatchStartAndFinish) {
  struct Case {
    const char* name;
    std::function<void()> award;
    int xp;
  };
  const std::vector<Case> cases{
      {"started", [&] { xp->AddOnGamePlayed(); }, 1},
      {"won", [&] { xp->AddOnGameWin(); }, 2},
      {"runner-up", [&] { xp->AddOnGameRunnerUp(); }, 1},
      {"finished first", [&] { xp->AddOnGameFinished("me", "me"); }, 2},
      {"finished later", [&] { xp->AddOnGameFinished("_BOT1", "me"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Differences are compared because the total runs on through the cases. It reaches 7 and then
    // 9 with the last win, below the first threshold of 10.
    const int before = xp->playerXP();
    c.award();
    EXPECT_EQ(xp->playerXP() - before, c.xp);
  }
  // The matches reach the manager through the device's award slot.
  auto* award = engine::AppContext::Current().Get<IExperienceAward>();
  ASSERT_EQ(award, static_cast<IExperienceAward*>(xp));
  const int before = xp->playerXP();
  award->AddOnGameWin();
  EXPECT_EQ(xp->playerXP() - before, 2);
}

TEST_F(LevelsTest, ClaimingGrantsTheRewardOnce) {
  xp->AddPlayerXP(10);
  xp->ShowUIPopupReward();
  xp->ShowUIPopupReward();  // the main menu asks again: still one popup
  ASSERT_EQ(device.OpenPopups().size(), 1u);
  engine::Popup* popup = Popup("RewardXPLevelUp");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->text(0), "+500 Coins");
  EXPECT_FALSE(popup->buttons[1]->sceneObject().activeSelf());  // no video ready
  EXPECT_TRUE(Logged("UIPopup: Level UP Reward"));
  EXPECT_EQ(device.audio().Count("clipCoinBonus"), 1);

  popup->buttons[0]->Press();
  // Checked before any frame runs: the mark goes at the press, not with the server's answer, so a
  // second press in between finds nothing to claim.
  EXPECT_FALSE(xp->GetRewardAvailable());
  Run(0.3);
  EXPECT_EQ(coins(), 1500);
  EXPECT_TRUE(device.OpenPopups().empty());
  // A popup left over from before the claim grants nothing more.
  xp->ShowUIPopupReward();
  Popup("RewardXPLevelUp")->buttons[0]->Press();
  Run(0.3);
  EXPECT_EQ(coins(), 1500);
  // Nor does a second claim of the level that reaches the server.
  xp->SetRewardAvailable();
  xp->ShowUIPopupReward();
  Popup("RewardXPLevelUp")->buttons[0]->Press();
  Run(0.3);
  EXPECT_EQ(coins(), 1500);
  EXPECT_EQ(server->Balance(), 1500);
  ASSERT_TRUE(Popup("PopupBtn1"));
  EXPECT_EQ(Popup("PopupBtn1")->text(1), "This level's reward was paid already.");
}

TEST_F(LevelsTest, TheDoubleButtonPlaysAVideoAndGrantsByItsEnd) {
  struct Case {
    PlacementResult result;
    int coins;
    const char* title;
    const char* message;
  };
  for (const Case& c :
       {Case{PlacementResult::Finished, 2000, "Double Reward", "You Got +1000 coins."},
        Case{PlacementResult::Skipped, 1500, "Reward", "You Got +500 coins."}}) {
    SCOPED_TRACE(c.title);
    // The new record comes with a new server account, so level 2 counts as unpaid again, and with
    // the XP at zero the next 10 points raise the level once more.
    SetRecord({{"Coins", "1000"}, {"PlayerXPLevel", "1"}});
    device.app().prefs().SetInt("mKey_playerXP", 0);
    xp->AddPlayerXP(10);
    VideoReady(c.result);
    xp->ShowUIPopupReward();
    engine::Popup* popup = Popup("RewardXPLevelUp");
    // The second button shows only while a video is ready, so VideoReady has to come before the
    // popup.
    ASSERT_TRUE(popup->buttons[1]->sceneObject().activeSelf());
    popup->buttons[1]->Press();
    Run(0.3);
    EXPECT_EQ(coins(), c.coins);
    EXPECT_FALSE(xp->GetRewardAvailable());
    engine::Popup* told = Popup("PopupBtn1");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->text(0), c.title);
    EXPECT_EQ(told->text(1), c.message);
    told->buttons[0]->Press();
    Run(0.3);
  }
}

TEST_F(LevelsTest, BeyondTheTableTheLastStepRepeats) {
  // The last step is 45 - 25 = 20. Level 4 ends at 45 + 20 = 65 and level 6 at 45 + 3 * 20 = 105.
  EXPECT_FLOAT_EQ(ThresholdOf({10, 25, 45}, 4), 65);
  EXPECT_FLOAT_EQ(ThresholdOf({10, 25, 45}, 6), 105);
  EXPECT_FLOAT_EQ(ThresholdOf({10, 25, 45}, 0), 0);
  // With one entry the step is counted from zero: 10 + 2 * 10 = 30.
  EXPECT_FLOAT_EQ(ThresholdOf({10}, 3), 30);
  EXPECT_FLOAT_EQ(ThresholdOf({10, 10}, 3), 11);  // a step of at least 1
  // -1 stands for "no table". Callers must handle it, since any XP total is above it.
  EXPECT_FLOAT_EQ(ThresholdOf({}, 1), -1);

  SetRecord({{"Coins", "1000"}, {"PlayerXPLevel", "4"}});
  device.app().prefs().SetInt("mKey_playerXP", 50);
  EXPECT_FLOAT_EQ(xp->GetImageFillAmount(), 0.25f);  // (50 - 45) / (65 - 45)
  xp->AddPlayerXP(15);
  EXPECT_EQ(record().GetPlayerXPLevel(), 5);
}

// Level 2 of this table runs from 10 to 10. A span of zero shows a full bar.
TEST_F(LevelsTest, AnEmptyLevelSpanOrAMissingTableNeverDividesByZero) {
  UseTable({10, 10, 20});
  SetRecord({{"Coins", "1000"}, {"PlayerXPLevel", "2"}});
  EXPECT_FLOAT_EQ(xp->GetImageFillAmount(), 1);

  xp->xpData->XPGroupList[0].GraphName = "Other";
  EXPECT_FLOAT_EQ(xp->xpData->GetXPValue("XP", 2), -1);
  EXPECT_TRUE(Logged("GraphName is invalid!"));
  EXPECT_FLOAT_EQ(xp->GetImageFillAmount(), 1);
  xp->AddPlayerXP(1);  // no table: every gain raises the level
  EXPECT_EQ(record().GetPlayerXPLevel(), 3);
}

// Two devices run one after the other on one preferences file. Each pass ends with its device
// destroyed, so the second can know the pending reward and the 12 XP only from the file.
TEST(LevelReward, StillPendingAfterARestart) {
  const auto path = std::filesystem::temp_directory_path() / "zelmora_levels_restart.json";
  // A file left by an aborted run would add its XP to the 12 expected below.
  std::filesystem::remove(path);
  for (int run = 0; run < 2; ++run) {
    engine::headless::HeadlessDevice device("device", 1,
                                            std::make_unique<engine::FilePreferences>(path));
    engine::AppContext::Scope scope(device.app());
    PlayerXPManager& xp = PlayerXPManager::Instance();
    XpManager& table = xp.sceneObject().AddComponent<XpManager>();
    XPGroup group;
    group.GraphName = "XP";
    group.XPValueList = {10, 25, 45};
    table.XPGroupList = {group};
    xp.xpData = &table;
    if (run == 0) {
      xp.AddPlayerXP(12);
      EXPECT_TRUE(xp.GetRewardAvailable());
    } else {
      EXPECT_TRUE(xp.GetRewardAvailable());
      EXPECT_EQ(xp.playerXP(), 12);
    }
  }
  std::filesystem::remove(path);
}

TEST(LevelTableAsset, HasAHundredNonDecreasingLevels) {
  const RewardAssets assets = LoadRewardAssets(ZELMORA_ASSETS_DIR);
  ASSERT_EQ(assets.levelTables.size(), 1u);
  const XPGroup& table = assets.levelTables[0];
  EXPECT_EQ(table.GraphName, "XP");
  ASSERT_GE(table.XPValueList.size(), 100u);
  EXPECT_TRUE(std::is_sorted(table.XPValueList.begin(), table.XPValueList.end()));
  // A few matches (2 to 3 XP each) reach level 2; late levels take far more.
  EXPECT_LE(table.XPValueList[0], 12);
  // The step from entry 99 to entry 100 must be more than ten times the first entry.
  EXPECT_GT(table.XPValueList[99] - table.XPValueList[98], 10 * table.XPValueList[0]);
}

}  // namespace
}  // namespace zelmora
