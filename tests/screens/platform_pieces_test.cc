/*
 * Tests small desktop helpers without any game scene: building a mail link, sharing, writing
 * analytics, and asking for a rating. Tests that need an application make their own headless
 * device and enter its scope, so nothing carries over between them. Answers given through
 * callbacks are collected while the device is stepped by hand. File tests work in temporary
 * folders, and several put a plain file where a folder is needed to force a failure.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/config/game_config.h"
#include "engine/headless/headless_device.h"
#include "screens/analytics_file.h"
#include "screens/desktop_share_sheet.h"
#include "screens/rating_prompt.h"
#include "screens/review_prompt_dialog.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;

// One step of the device at 30 frames per second.
constexpr double kFrame = 1.0 / 30;

// Clears what an earlier run left and returns the path without creating it. The process id in the
// name keeps test runs at the same time apart. Callers rely on the path being free: some let the
// tested code create the folder, others put a file there.
std::filesystem::path TempDir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("zelmora-screens-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

TEST(MailToUrl, EncodesEveryFieldSoNoTextAddsFieldsOrLeavesTheAddress) {
  platform::MailRequest mail;
  // Left unencoded, the "?" and "=" in this subject could be read as a further cc field. Encoded,
  // they stay text: "?" becomes %3F and "=" becomes %3D.
  mail.subject = "Help & more?cc=evil@example.com";
  mail.body = "Line one\nLine two: 100%";
  // The empty entry is dropped and leaves no stray comma. The cc list below holds nothing but an
  // empty entry, so the link has no cc field at all.
  mail.to = {"support@zelmora.example", ""};
  mail.cc = {""};
  mail.bcc = {"a b@x.example"};
  EXPECT_EQ(MailToUrl(mail),
            "mailto:support@zelmora.example"
            "?subject=Help%20%26%20more%3Fcc%3Devil%40example.com"
            "&body=Line%20one%0ALine%20two%3A%20100%25"
            "&bcc=a%20b@x.example");
}

TEST(DesktopShareSheet, CopiesTheTextSavesAnAttachedPictureAndAnswersNextFrame) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  const auto pictures = TempDir("pictures");
  DesktopShareSheet sheet(device.app(), pictures);
  // A list and not a single value, so that a second answer would show up as well.
  std::vector<platform::ShareResult> results;
  // The picture is just four bytes, and the saved file must have that same size, 4.
  sheet.Share({"Join me", {0x89, 'P', 'N', 'G'}, 10, 20},
              [&](platform::ShareResult r) { results.push_back(r); });
  EXPECT_EQ(device.system().clipboard, "Join me");
  EXPECT_TRUE(results.empty()) << "never inside the call";
  device.Step(kFrame);
  EXPECT_EQ(results, (std::vector<platform::ShareResult>{platform::ShareResult::Shared}));
  // An ASSERT, since file_size throws when the file does not exist.
  ASSERT_TRUE(std::filesystem::exists(sheet.lastPicture()));
  EXPECT_EQ(sheet.lastPicture().parent_path(), pictures);
  EXPECT_EQ(std::filesystem::file_size(sheet.lastPicture()), 4u);
  std::filesystem::remove_all(pictures);
}

TEST(DesktopShareSheet, APictureThatCannotBeSavedIsAFailure) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  const auto blocked = TempDir("blocked");
  // A plain file takes the folder's place, so "pictures" cannot be created beneath it and saving
  // has to fail.
  std::ofstream(blocked.string()) << "a file where the folder should be";
  DesktopShareSheet sheet(device.app(), blocked / "pictures");
  // Starts as Shared so that Failed can only come from the callback.
  platform::ShareResult result = platform::ShareResult::Shared;
  sheet.Share({"Join me", {1, 2, 3}, 0, 0}, [&](platform::ShareResult r) { result = r; });
  device.Step(kFrame);
  EXPECT_EQ(result, platform::ShareResult::Failed);
  EXPECT_TRUE(device.app().log().capture().Contains("Could not save the shared picture"));
  std::filesystem::remove_all(blocked);
}

TEST(AnalyticsFile, WritesOneJsonObjectPerEventAndKeepsEarlierLines) {
  const auto dir = TempDir("analytics");
  const auto path = dir / "analytics.jsonl";
  {
    // The inner block ends the first writer before the second one opens the same path, which then
    // has to append. Opening it afresh would lose the first two lines.
    AnalyticsFile file(path);
    file.Start("SECRETKEY00000000000", {});
    file.LogEvent("game_start",
                  {{"game_mode", "Mini"}, {"game_type", "OnlineRandom"}, {"game_bet", "500"}});
  }
  AnalyticsFile again(path);
  // Quotes have to be escaped, and the byte 0xff is not valid UTF-8, on which the JSON library's
  // dump throws by default. The line must be written all the same.
  again.LogEvent("odd \"name\"", {{"text", std::string("bad \xff byte")}});

  std::ifstream in(path);
  std::vector<nlohmann::json> lines;
  // parse throws on a broken line, so each line has to be a complete JSON value by itself. Three
  // are expected: the start, game_start and the odd name.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["event"], "analytics_start");
  EXPECT_EQ(lines[0].dump().find("SECRETKEY"), std::string::npos) << "the key is not written";
  EXPECT_EQ(lines[1]["event"], "game_start");
  EXPECT_EQ(lines[1]["fields"]["game_bet"], "500");
  EXPECT_EQ(lines[1]["time"].get<std::string>().size(), 24u);  // 2030-05-17T10:00:00.000Z
  EXPECT_EQ(lines[2]["event"], "odd \"name\"");
  std::filesystem::remove_all(dir);
}

TEST(AnalyticsFile, AnUnwritableFileIsLoggedOnceAndTheGameGoesOn) {
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  const auto blocked = TempDir("analytics-blocked");
  std::ofstream(blocked.string()) << "not a folder";
  AnalyticsFile file(blocked / "analytics.jsonl");
  // Two events meet the same failure but the log holds one message, so the writer has to remember
  // that it failed.
  file.LogEvent("a", {});
  file.LogEvent("b", {});
  EXPECT_EQ(device.app().log().capture().Count("cannot be opened"), 1);
  std::filesystem::remove_all(blocked);
}

TEST(ReviewPromptDialog, EachAnswerIsRememberedAndRateNowOpensTheStorePage) {
  // Each row gives the button pressed and what must follow. Rate now stores rated and opens one
  // page, Later stores neither flag, and Never stores just its own.
  const struct {
    int button;  // Rate now, Later, Never
    bool rated, never, opened;
  } cases[] = {{0, true, false, true}, {1, false, false, false}, {2, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // A new device for each row, because an answer stored by one row would show up in the history
    // read by the next.
    HeadlessDevice device;
    AppContext::Scope scope(device.app());
    ReviewPromptDialog prompt(device.app());
    bool granted = false, ended = false;
    prompt.RequestReview([&](bool ok) { granted = ok; });
    device.Step(kFrame);
    ASSERT_TRUE(granted);
    // Launching follows the granted request, and the callback must run for any of the three
    // answers, since the caller waits for it to go on.
    prompt.LaunchReview([&] { ended = true; });
    engine::Popup* popup = device.FindPopup(ReviewPromptDialog::kPopupName);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->buttons.size(), 3u);
    ASSERT_TRUE(popup->buttons[c.button]->Press());
    EXPECT_TRUE(ended);
    const RatingHistory history = RatingPrompt::Read(device.app().prefs());
    EXPECT_EQ(history.rated, c.rated);
    EXPECT_EQ(history.never, c.never);
    EXPECT_EQ(device.system().opened.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(device.system().opened[0], GameConfig::Instance().urlRateUs());
    }
  }
}

TEST(RatingPrompt, AsksAfterAWinOnceDueAndNeverAfterRatingOrNever) {
  // The time is fixed and passed in, so the limit of seven days can be tested exactly, without the
  // real clock.
  const TickTime now = FromTicks(638'000'000'000'000'000);
  // A negative number gives a time ahead: daysAgo(-30) lies 30 days after now.
  const auto daysAgo = [&](int days) { return now - std::chrono::hours(24 * days); };
  // A win is due from the third match on, and again once 7 days have passed since the last time,
  // so 2 matches or 6 days are too few. Rated and never rule it out in any case. A last time in
  // the future counts as due, or a clock once set wrong would silence the prompt for long.
  const struct {
    const char* name;
    RatingHistory history;
    bool won;
    bool due;
  } cases[] = {
      {"a loss", {false, false, std::nullopt, 5}, false, false},
      {"a win, never asked", {false, false, std::nullopt, 5}, true, true},
      {"the second match", {false, false, std::nullopt, 2}, true, false},
      {"the third match", {false, false, std::nullopt, 3}, true, true},
      {"rated", {true, false, std::nullopt, 5}, true, false},
      {"said never", {false, true, std::nullopt, 5}, true, false},
      {"asked 6 days ago", {false, false, daysAgo(6), 5}, true, false},
      {"asked 7 days ago", {false, false, daysAgo(7), 5}, true, true},
      {"asked far in the future", {false, false, daysAgo(-30), 5}, true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(RatingPrompt::Due(c.history, now, c.won), c.due) << c.name;

  // Stored and read back; a broken time reads as never asked.
  HeadlessDevice device;
  AppContext::Scope scope(device.app());
  auto& prefs = device.app().prefs();
  RatingPrompt::NoteAsked(prefs, daysAgo(1));
  EXPECT_EQ(RatingPrompt::Read(prefs).lastAsked, daysAgo(1));
  prefs.SetString(RatingPrompt::kAskedAtPrefKey, "yesterday");
  EXPECT_FALSE(RatingPrompt::Read(prefs).lastAsked.has_value());
  // A time that cannot be read costs only lastAsked; the match count is still read.
  EXPECT_EQ(RatingPrompt::Read(prefs).matchesPlayed, 1);
}

}  // namespace
}  // namespace zelmora
