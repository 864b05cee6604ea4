// The "Gameplay" popup from the settings: the auto-move toggles start from
// their defaults (on offline, off online) and write the preferences the
// move offer reads, and its button opens the rules page.

#include <gtest/gtest.h>

#include <string>

#include "app_device.h"
#include "core/config/play_options.h"
#include "engine/app_context.h"
#include "engine/ui.h"
#include "screens/gameplay_view.h"
#include "screens/tutorial_view.h"

namespace zelmora::testing {
namespace {

// Gives null when the popup, the named object or its Toggle is missing, so the caller needs a
// single check.
engine::Toggle* ToggleIn(engine::Popup* popup, const char* name) {
  engine::SceneObject* object = popup ? popup->sceneObject().FindDescendant(name) : nullptr;
  return object ? object->GetComponent<engine::Toggle>() : nullptr;
}

TEST(GameplaySettings, TheAutoMoveTogglesAndTheRules) {
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  device.Frames(30);
  ASSERT_TRUE(device.Tap("BtnSettings"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("BtnGameplay"));
  device.Frames(10);
  engine::Popup* gameplay = device.headless().FindPopup("Gameplay");
  ASSERT_NE(gameplay, nullptr);
  engine::Toggle* offline = ToggleIn(gameplay, "ToggleAutoMoveOffline");
  engine::Toggle* online = ToggleIn(gameplay, "ToggleAutoMoveOnline");
  ASSERT_TRUE(offline && online);
  EXPECT_TRUE(offline->isOn());
  EXPECT_FALSE(online->isOn());
  {
    // Press is called directly here instead of through device.Tap, so the test enters the app's
    // context itself.
    engine::AppContext::Scope scope(device.app());
    ASSERT_TRUE(online->Press());
    ASSERT_TRUE(offline->Press());
    auto& prefs = device.app().prefs();
    // Each press flipped a default, so the answers are the reverse of the starting state. The
    // online toggle decides for OnlineRandom and Private, the offline one for PassNPlay and
    // VsComputer.
    EXPECT_TRUE(AutoMoves(prefs, MyGameType::OnlineRandom));
    EXPECT_TRUE(AutoMoves(prefs, MyGameType::Private));
    EXPECT_FALSE(AutoMoves(prefs, MyGameType::PassNPlay));
    EXPECT_FALSE(AutoMoves(prefs, MyGameType::VsComputer));
  }
  ASSERT_TRUE(device.Tap("BtnRules"));
  device.Frames(10);
  engine::Popup* rules = device.headless().FindPopup("Rules");
  ASSERT_NE(rules, nullptr);
  engine::SceneObject* text = rules->sceneObject().FindDescendant("RulesText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetComponent<engine::Label>()->text, kRulesText);
}

// The tutorial from the "Gameplay" popup: its steps in order, Back and Next,
// "Play" on the last, and seen once finished or skipped.
TEST(GameplaySettings, TheTutorialWalksItsStepsAndIsSeenOnceDoneOrSkipped) {
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  device.Frames(30);
  ASSERT_TRUE(device.Tap("BtnSettings"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("BtnGameplay"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("BtnTutorial"));
  device.Frames(10);
  engine::Popup* popup = device.headless().FindPopup("Tutorial");
  ASSERT_NE(popup, nullptr);
  auto* tutorial = popup->sceneObject().GetComponent<TutorialViewController>();
  ASSERT_NE(tutorial, nullptr);
  const auto steps = TutorialSteps();
  // The step label checked below spells out "of 7", so adding a step means changing both places.
  ASSERT_EQ(steps.size(), 7u);
  engine::AppContext::Scope scope(device.app());
  // The tutorial opens on its first step, where Back has nowhere to go.
  EXPECT_FALSE(tutorial->btnBack->interactable);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(tutorial->lblTitle->text, steps[i].title);
    EXPECT_EQ(tutorial->lblStep->text, std::to_string(i + 1) + " of 7");
    EXPECT_EQ(tutorial->lblNext->text, i + 1 == steps.size() ? "Play" : "Next");
    // Next is pressed six times for seven steps, which leaves the last step open; one more press
    // would finish the tutorial inside the loop.
    if (i + 1 < steps.size()) {
      ASSERT_TRUE(tutorial->btnNext->Press());
    }
  }
  // From index 6 Back leads to index 5, and the Next after it returns to the last step.
  ASSERT_TRUE(tutorial->btnBack->Press());
  EXPECT_EQ(tutorial->step(), 5);
  ASSERT_TRUE(tutorial->btnNext->Press());
  // Having reached the last step does not count as seen; the flag is still 0 until "Play" is
  // pressed.
  EXPECT_EQ(device.app().prefs().GetInt(std::string(kTutorialSeenKey)), 0);
  // On the last step this same button is "Play": it closes the popup and sets the flag.
  ASSERT_TRUE(tutorial->btnNext->Press());
  device.Frames(30);
  EXPECT_EQ(device.headless().FindPopup("Tutorial"), nullptr);
  EXPECT_EQ(device.app().prefs().GetInt(std::string(kTutorialSeenKey)), 1);

  // Replayed, it starts again; Skip ends it.
  device.app().prefs().SetInt(std::string(kTutorialSeenKey), 0);
  ASSERT_TRUE(device.Tap("BtnTutorial"));
  device.Frames(10);
  // Looked up again because the first popup has closed, so the earlier popup and tutorial pointers
  // no longer apply.
  popup = device.headless().FindPopup("Tutorial");
  ASSERT_NE(popup, nullptr);
  // step() counts from 0, while the label shown to the player counts from 1.
  EXPECT_EQ(popup->sceneObject().GetComponent<TutorialViewController>()->step(), 0);
  ASSERT_TRUE(device.Tap("BtnSkip"));
  device.Frames(30);
  EXPECT_EQ(device.headless().FindPopup("Tutorial"), nullptr);
  // The flag was put back to 0 before the replay, so the 1 comes from Skip and not from the first
  // round.
  EXPECT_EQ(device.app().prefs().GetInt(std::string(kTutorialSeenKey)), 1);
}

}  // namespace
}  // namespace zelmora::testing
