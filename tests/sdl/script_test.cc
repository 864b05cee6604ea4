/*
 * Feeds short text scripts to the parser and plays the result against made-up clock times. Parsing
 * turns each well-formed line into a command and logs one error for each line it rejects. The
 * player then hands over, at each Due call, the commands that have come due, so the tests call Due
 * with rising times and compare the joined texts. No real time passes.
 */
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/sdl/script.h"

namespace zelmora::engine::sdl {
namespace {

using Kind = ScriptCommand::Kind;

TEST(Script, ParsesCommandsAndSkipsBadLines) {
  Logger log("test", LogLevel::Error);
  const Script script = ParseScript(
      "# a comment\n"
      "wait 0.5\n"
      "tap Buttons/Play\n"
      "tap 360, 640.5\n"
      "tap Board/Cell 1\n"  // names may hold spaces
      "key Space\n"
      "back\r\n"
      "type Asha #1\n"
      "screenshot /tmp/a.png\n"
      "focus off\n"
      "pause on\n"
      "\n"
      "wait -1\n"
      "wait soon\n"
      "key NoSuchKey\n"
      "jump 3\n"
      "tap\n"
      "focus maybe\n",
      log);
  // A tap with two numbers becomes a point and any other tap a path, so "Board/Cell 1" stays a
  // path although it ends in a number.
  const std::vector<Kind> kinds = {Kind::Wait,  Kind::TapPath, Kind::TapPoint, Kind::TapPath,
                                   Kind::Key,   Kind::Back,    Kind::Type,     Kind::Screenshot,
                                   Kind::Focus, Kind::Pause};
  ASSERT_EQ(script.commands.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(script.commands[i].kind, kinds[i]) << i;
  EXPECT_DOUBLE_EQ(script.commands[0].seconds, 0.5);
  EXPECT_EQ(script.commands[1].text, "Buttons/Play");
  EXPECT_FLOAT_EQ(script.commands[2].point.x, 360);
  EXPECT_FLOAT_EQ(script.commands[2].point.y, 640.5f);
  EXPECT_EQ(script.commands[3].text, "Board/Cell 1");
  EXPECT_EQ(script.commands[4].key, ' ');
  EXPECT_EQ(script.commands[6].text, "Asha #1");
  EXPECT_FALSE(script.commands[8].on);
  EXPECT_TRUE(script.commands[9].on);
  EXPECT_EQ(script.commands[9].line, 11);
  // One error line per bad command, naming its line.
  EXPECT_EQ(log.capture().Count("Script line"), 6);
  EXPECT_TRUE(log.capture().Contains("Script line 16: unknown command 'jump'"));
}

TEST(Script, WaitsHoldBackWhatFollowsOnTheScriptsOwnSchedule) {
  Logger log("test", LogLevel::Error);
  ScriptPlayer player(ParseScript("tap a\nwait 1\ntap b\ntap c\nwait 0.5\ntap d\n", log));
  // The two waits add up, 1 + 0.5; taps take no time.
  EXPECT_DOUBLE_EQ(player.Duration(), 1.5);
  auto texts = [](const std::vector<ScriptCommand>& due) {
    std::string out;
    for (const auto& c : due) out += c.text;
    return out;
  };
  EXPECT_EQ(texts(player.Due(0)), "a");
  EXPECT_EQ(texts(player.Due(0.99)), "");
  // A late frame does not push later commands back.
  EXPECT_EQ(texts(player.Due(1.2)), "bc");
  // The second wait started at 1.0, when the first ran out, not at 1.2, when the late frame
  // noticed. So d is due at 1.5 rather than 1.7.
  EXPECT_EQ(texts(player.Due(1.49)), "");
  EXPECT_FALSE(player.finished());
  EXPECT_EQ(texts(player.Due(1.5)), "d");
  EXPECT_TRUE(player.finished());
}

TEST(Script, WaitForHoldsBackUntilTheObjectShowsOrItsTimeRunsOut) {
  Logger log("test", LogLevel::Error);
  const Script script = ParseScript(
      "waitfor Menu/Play 3\ntap a\nwait 1\ntap b\nwaitfor Game 2\ntap c\nquit\n"
      "waitfor\nwaitfor X soon\n",
      log);
  ASSERT_EQ(script.commands.size(), 7u);
  EXPECT_EQ(script.commands[0].kind, Kind::WaitFor);
  EXPECT_EQ(script.commands[0].text, "Menu/Play");
  EXPECT_DOUBLE_EQ(script.commands[0].seconds, 3);
  EXPECT_EQ(script.commands[6].kind, Kind::Quit);
  EXPECT_EQ(log.capture().Count("Script line"), 2);

  ScriptPlayer player(script);
  std::string shownPath;
  // Reads shownPath by reference, so assigning it between two Due calls makes the object appear to
  // the player.
  const auto shown = [&](const std::string& path) { return path == shownPath; };
  auto texts = [](const std::vector<ScriptCommand>& due) {
    std::string out;
    // The "!" marks a wait that was handed back. A wait that was met leaves nothing in the text,
    // as "a" alone at 2.7 shows.
    for (const auto& c : due) out += c.kind == Kind::WaitFor ? "!" + c.text : c.text;
    return out;
  };
  EXPECT_EQ(texts(player.Due(0, shown)), "");
  EXPECT_EQ(texts(player.Due(2.5, shown)), "");
  shownPath = "Menu/Play";
  // The waits after it count from the moment the object showed.
  EXPECT_EQ(texts(player.Due(2.7, shown)), "a");
  EXPECT_EQ(texts(player.Due(3.6, shown)), "");
  EXPECT_EQ(texts(player.Due(3.7, shown)), "b");
  // "Game" never shows: after 2 s the wait is handed back as a timeout.
  EXPECT_EQ(texts(player.Due(5.6, shown)), "");
  // b came at 3.7, so the 2 s for "Game" end at 5.7. The script carries on after a timeout: c
  // follows in the same call.
  EXPECT_EQ(texts(player.Due(5.7, shown)), "!Gamec");
  EXPECT_TRUE(player.finished());
}

TEST(Script, MissingFileIsAnError) {
  Logger log("test", LogLevel::Error);
  EXPECT_FALSE(LoadScript("/nonexistent/zelmora/script.txt", log).has_value());
  EXPECT_TRUE(log.capture().Contains("Script not readable"));
}

}  // namespace
}  // namespace zelmora::engine::sdl
