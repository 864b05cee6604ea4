// The dice as components: the forced six of the pass-and-play die, the
// local online die that spins from the tap until the server's value lands,
// and the roll animation that ends in SetDiceValue and the move offer.

#include "board_fixture.h"

namespace zelmora::testing {
namespace {

struct DiceTest : BoardSceneTest {
  // A die with a roll animation object (stepped only when a test advances
  // the clock).
  template <class T>
  T& NewDie(const std::string& name) {
    auto& object = device.app().scene().CreateChild(name);
    object.AddComponent<engine::Button>();
    auto& die = object.AddComponent<T>();
    die.diceAnim = &object.CreateChild("Anim");
    return die;
  }
};

TEST_F(DiceTest, PassPlayDieForcesASixAfterItsAllowanceAndRestartsBelowZero) {
  int forced = 0;
  for (int die_number = 0; die_number < 40; ++die_number) {
    auto& die = NewDie<PassPlayDiceController>("PP" + std::to_string(die_number));
    die.passController = controller;
    ASSERT_GE(die.forceSixRollStep(), 3);
    ASSERT_LT(die.forceSixRollStep(), 7);
    ASSERT_EQ(die.forceSixCount(), 0);
    for (int roll = 0; roll < 30; ++roll) {
      const int count = die.forceSixCount();
      die.RollDice();
      if (count >= die.forceSixRollStep()) {
        EXPECT_EQ(die.steps, 6);
        ++forced;
      }
      if (die.steps == 6) {
        EXPECT_GE(die.forceSixCount(), -6);
        EXPECT_LE(die.forceSixCount(), -2);
      } else {
        EXPECT_EQ(die.forceSixCount(), count + 1);
      }
    }
  }
  EXPECT_GT(forced, 0);
  EXPECT_TRUE(device.app().log().capture().Contains("PassPlay - Value: "));
}

TEST_F(DiceTest, LocalOnlineDieSpinsFromTheTapAndLandsOnTheServersValue) {
  GameManager::Instance().type = MyGameType::OnlineRandom;
  auto& die = NewDie<GameDiceController>("Mine");
  die.controller = controller;
  die.isMyDice = true;
  controller->seat = 2;
  die.RollDice();
  EXPECT_TRUE(journal->Has("event 53 2")) << "the roll is asked of the server, for its seat";
  EXPECT_TRUE(die.Spinning());
  EXPECT_TRUE(die.diceAnim->activeSelf());
  EXPECT_EQ(controller->pauses, 1);

  // The answer comes while the clip plays: the die lands when it ends.
  Advance(0.3);
  die.LandOn(4);
  EXPECT_FALSE(die.Spinning());
  EXPECT_FALSE(device.app().log().capture().Contains("Set dice value called"));
  Advance(0.4);
  EXPECT_TRUE(device.app().log().capture().Contains("Set dice value called"));
  EXPECT_EQ(die.steps, 4);
  EXPECT_FALSE(die.diceAnim->activeSelf());

  // A late answer: the die spins on past its clip and lands at once.
  device.app().log().capture().Clear();
  die.RollDice();
  Advance(1.5);
  EXPECT_TRUE(die.Spinning());
  EXPECT_TRUE(die.diceAnim->activeSelf());
  EXPECT_FALSE(device.app().log().capture().Contains("Set dice value called"));
  die.LandOn(6);
  EXPECT_TRUE(device.app().log().capture().Contains("Set dice value called"));
  EXPECT_EQ(die.steps, 6);

  // A spin stopped without a value hides the animation; nothing lands.
  device.app().log().capture().Clear();
  die.RollDice();
  die.StopSpinning();
  EXPECT_FALSE(die.diceAnim->activeSelf());
  Advance(1);
  EXPECT_FALSE(device.app().log().capture().Contains("Set dice value called"));

  // Another player's die on this device ignores taps.
  auto& theirs = NewDie<GameDiceController>("Theirs");
  theirs.controller = controller;
  const size_t lines = journal->lines.size();
  theirs.RollDice();
  EXPECT_EQ(journal->lines.size(), lines);
}

TEST_F(DiceTest, ATapRollsAnimatesForAboutHalfASecondThenOffersTheMove) {
  MakeSeats<PassPlayPawnController>(2);
  auto* die = GameManager::Instance().currentPlayer->dice->GetComponent<PassPlayDiceController>();
  for (int face = 0; face < 6; ++face)
    die->diceValueSprites[face] = engine::MakePicture("face" + std::to_string(face + 1), 0, 0);
  die->EnableShot();
  ASSERT_TRUE(device.Tap("Dice0"));
  EXPECT_FALSE(die->button->interactable);
  EXPECT_TRUE(die->diceAnim->activeSelf());
  EXPECT_FALSE(die->diceValueObject->activeSelf());
  EXPECT_EQ(controller->pauses, 1);
  EXPECT_EQ(device.audio().Count("clipDiceRoll"), 1);
  Advance(0.55);
  EXPECT_FALSE(device.app().log().capture().Contains("Set dice value called"));
  Advance(0.1);
  EXPECT_TRUE(device.app().log().capture().Contains("Set dice value called"));
  EXPECT_FALSE(die->diceAnim->activeSelf());
  auto* face = die->diceValueObject->GetComponent<engine::Image>();
  EXPECT_EQ(face->picture->name, "face" + std::to_string(die->steps));
  // SetDiceValue and the move offer each restart the clock.
  EXPECT_EQ(controller->restarts, 2);
  EXPECT_EQ(controller->steps, die->steps);
}

TEST_F(DiceTest, AnIdleDieKeepsShowingItsLastRollButNotOverTheAnimation) {
  MakeSeats<PassPlayPawnController>(2);
  auto* die = GameManager::Instance().currentPlayer->dice->GetComponent<PassPlayDiceController>();
  for (int face = 0; face < 6; ++face)
    die->diceValueSprites[face] = engine::MakePicture("face" + std::to_string(face + 1), 0, 0);
  die->EnableShot();
  ASSERT_TRUE(device.Tap("Dice0"));
  // The turn passes while the die still rolls: no face pops up over it.
  die->DisableShot();
  EXPECT_FALSE(die->diceValueObject->activeSelf());
  Advance(0.7);
  ASSERT_FALSE(die->diceAnim->activeSelf());
  const std::string rolled = "face" + std::to_string(die->steps);
  for (const auto& idle : {&DiceController::DisableShot, &DiceController::EnableDiceShadow}) {
    (die->*idle)();
    ASSERT_TRUE(die->diceValueObject->activeSelf());
    EXPECT_EQ(die->diceValueObject->GetComponent<engine::Image>()->picture->name, rolled);
  }
}

}  // namespace
}  // namespace zelmora::testing
