/*
 * Checks views, popups, the message bus, events and the harness's taps. View tests put a View and
 * a journal component on one object, ask the app's views to show or hide it, and step frames while
 * the hide runs. Popup tests build instances from a registered function and press their buttons.
 * The bus and event tests need no device; they change listeners from inside a call to settle which
 * of them still run.
 */
#include <gtest/gtest.h>

#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "engine/message_bus.h"
#include "engine/ui.h"
#include "engine/views.h"

namespace zelmora::engine {
namespace {

constexpr double kFrame = 1.0 / 30;

// Each entry carries the frame number, as in disable@9, so a test checks when an event came as
// well as its order.
class ViewJournal : public Component, public platform::IViewEvents {
 public:
  explicit ViewJournal(std::vector<std::string>& journal) : journal_(journal) {}
  void OnViewEnable() override { journal_.push_back("enable@" + Frame()); }
  void OnViewDisable() override { journal_.push_back("disable@" + Frame()); }

 private:
  std::string Frame() { return std::to_string(app().clock().frameCount()); }
  std::vector<std::string>& journal_;
};

struct ViewsTest : ::testing::Test {
  // Declared before the device so that it is destroyed after it, as the components refer to it.
  std::vector<std::string> journal;
  headless::HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  void Frames(int n) {
    for (int i = 0; i < n; ++i) device.Step(kFrame);
  }
};

TEST_F(ViewsTest, EnableWhenShowStartsDisableWhenHideHasFinished) {
  SceneObject& menu = device.app().scene().CreateChild("MainMenu");
  // Without a second argument the view starts hidden, which switches its object off. Passing true,
  // as the next test does, starts it shown.
  menu.AddComponent<View>("viewMainMenu");
  menu.AddComponent<ViewJournal>(journal);
  EXPECT_FALSE(menu.activeSelf());
  device.app().views().ShowView("viewMainMenu");
  // The enable event comes inside ShowView, before any frame has run.
  EXPECT_EQ(journal, (std::vector<std::string>{"enable@0"}));
  EXPECT_TRUE(device.IsShown("MainMenu"));
  Frames(3);
  device.app().views().HideView("viewMainMenu");
  EXPECT_TRUE(device.IsShown("MainMenu"));  // fading out
  // The hide was asked for after frame 3 and is finished on frame 9. The disable event belongs to
  // that end, not to the HideView call.
  Frames(10);
  EXPECT_EQ(journal, (std::vector<std::string>{"enable@0", "disable@9"}));
  EXPECT_FALSE(device.IsShown("MainMenu"));
  // An unknown name is reported in the log and otherwise ignored.
  device.app().views().ShowView("viewNope");
  EXPECT_TRUE(device.app().log().capture().Contains("No view named viewNope"));
}

TEST_F(ViewsTest, ShowDuringHideWins) {
  SceneObject& v = device.app().scene().CreateChild("V");
  v.AddComponent<View>("v", true);
  v.AddComponent<ViewJournal>(journal);
  device.app().views().HideView("v");
  Frames(2);
  device.app().views().ShowView("v");
  // Long enough for the hide to have finished had it not been cancelled. The journal therefore has
  // an enable on frame 2 and no disable at all.
  Frames(10);
  EXPECT_TRUE(device.IsShown("V"));
  EXPECT_EQ(journal, (std::vector<std::string>{"enable@2"}));
}

TEST_F(ViewsTest, EachPopupRequestIsAFreshInstanceWithItsOwnCallbacks) {
  // The function given here is the recipe for an instance, and each GetPopup below yields a
  // separate popup built from it.
  device.app().views().RegisterPopup(
      "PopupBtn1", [](SceneObject& root, Popup& popup) { BuildStandardPopup(root, popup, 2, 1); });
  Popup* first = device.app().views().GetPopup("PopupBtn1");
  Popup* second = device.app().views().GetPopup("PopupBtn1");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, second);
  int pressed_first = 0, pressed_second = 0;
  first->SetTexts({"Oops", "No room"});
  first->SetButtonTexts({"Ok"});
  first->SetButtonCallback(0, [&] { ++pressed_first; });
  // Only one text is given, so the second slot of this popup reads as empty and nothing carries
  // over from the first popup.
  second->SetTexts({"Other"});
  second->SetButtonCallback(0, [&] { ++pressed_second; });
  first->Show();
  second->Show();
  EXPECT_EQ(device.OpenPopups().size(), 2u);
  EXPECT_EQ(first->text(0), "Oops");
  EXPECT_EQ(second->text(0), "Other");
  EXPECT_EQ(second->text(1), "");
  // Press runs the callback before it returns and reports whether the press counted. It also
  // starts the closing that makes the next press fail.
  EXPECT_TRUE(first->buttons[0]->Press());
  EXPECT_EQ(pressed_first, 1);
  EXPECT_EQ(pressed_second, 0);
  EXPECT_FALSE(first->buttons[0]->Press());  // closing: a second press does nothing
  EXPECT_EQ(pressed_first, 1);
  // Gives the first popup time to finish closing, after which the lookup by name finds the second.
  Frames(10);
  EXPECT_EQ(device.OpenPopups().size(), 1u);
  EXPECT_EQ(device.FindPopup("PopupBtn1"), second);
  EXPECT_EQ(device.app().views().GetPopup("Missing"), nullptr);
}

TEST(MessageBus, ListenersAddedAndRemovedEvenDuringASend) {
  MessageBus bus;
  std::vector<std::string> journal;
  // Declared ahead of the first listener, which captures it by reference. It gets its real value
  // after that listener is added but before anything is sent.
  MessageBus::ListenerId second = 0;
  bus.AddListener("OnCoinValueChanged", [&](const std::any&) {
    journal.push_back("first");
    bus.RemoveListener("OnCoinValueChanged", second);
  });
  second =
      bus.AddListener("OnCoinValueChanged", [&](const std::any&) { journal.push_back("second"); });
  // The first listener removes the second during this send, and the second is then not called: on
  // the bus a removal counts at once.
  bus.Send("OnCoinValueChanged");
  // Sending a name that has no listeners does nothing.
  bus.Send("OnSomethingElse");
  EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
  EXPECT_EQ(bus.listenerCount("OnCoinValueChanged"), 1u);
}

TEST(Event, ListenersChangedDuringAnInvocationCountFromTheNext) {
  // Each invocation calls the listeners there were when it began, whatever
  // they add or clear meanwhile.
  Event<int> event;
  std::vector<std::string> journal;
  event.AddListener([&](int n) {
    journal.push_back("first " + std::to_string(n));
    // Added during invocation 1 but not called in it, so this listener's first entry is added 2.
    if (n == 1) event.AddListener([&](int m) { journal.push_back("added " + std::to_string(m)); });
    // The list is cleared during invocation 3, yet second and added still run for 3. Invocation 4
    // then finds no listeners and logs nothing.
    if (n == 3) event.RemoveAllListeners();
  });
  event.AddListener([&](int n) { journal.push_back("second " + std::to_string(n)); });
  // Taken before any invocation, so the copy holds two listeners and misses both the addition and
  // the clearing. Its first listener still refers to the original event, but 5 triggers neither
  // change.
  Event<int> copy = event;  // a copy keeps its own list
  event.Invoke(1);
  event.Invoke(2);
  event.Invoke(3);
  event.Invoke(4);
  copy.Invoke(5);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"first 1", "second 1", "first 2", "second 2", "added 2",
                                      "first 3", "second 3", "added 3", "first 5", "second 5"}));
  EXPECT_EQ(event.size(), 0u);
  EXPECT_EQ(copy.size(), 2u);
}

TEST_F(ViewsTest, HarnessTapsOnlyVisibleInteractableButtons) {
  SceneObject& panel = device.app().scene().CreateChild("Panel");
  auto& button = panel.CreateChild("BtnPlay").AddComponent<Button>();
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  EXPECT_TRUE(device.Tap("Panel/BtnPlay"));
  button.interactable = false;
  EXPECT_FALSE(device.Tap("Panel/BtnPlay"));
  button.interactable = true;
  // The button's own flags are untouched; it cannot be tapped because its parent is inactive.
  panel.SetActive(false);
  EXPECT_FALSE(device.Tap("Panel/BtnPlay"));
  EXPECT_FALSE(device.Tap("Panel/Missing"));
  // The three refused taps did not reach the click listener.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace zelmora::engine
