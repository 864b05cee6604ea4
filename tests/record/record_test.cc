/*
 * Tests the player record, a table of fetched text values with typed readers that fall back to
 * defaults. A writer changes the local copy, pushes the change to the backend and, for some
 * values, announces it on the message bus. The fake backend lists each push at once but answers on
 * a later frame, so tests read its updates directly and step a frame before looking at
 * completions. A record built as the player's own also fills the shared GameManager. The last test
 * covers the tick and month arithmetic behind the fortune wheel's time.
 */
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "core/ticks.h"
#include "engine/headless/headless_device.h"
#include "engine/message_bus.h"
#include "progress/avatar_db.h"
#include "support/fake_backend.h"

namespace zelmora {
namespace {

using engine::AppContext;
using engine::headless::HeadlessDevice;
using testing::FakeBackend;
using Changes = MyPlayerData::Changes;

// Wraps plain pairs in the form a fetch delivers. If a key is repeated, the last value wins.
platform::UserData Fetched(const Changes& values) {
  platform::UserData data;
  for (const auto& [key, value] : values)
    data[key] = {value, 0, platform::UserDataPermission::Public};
  return data;
}

// Keeps the order and any duplicates, so a test can compare the sequence in which keys are sent.
std::vector<std::string> Keys(const Changes& changes) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : changes) keys.push_back(key);
  return keys;
}

// The device comes first because the scope and the backend are both built from its app. The
// listeners write to messages through this, and the bus they sit on belongs to the same fixture.
struct RecordTest : ::testing::Test {
  HeadlessDevice device;
  AppContext::Scope scope{device.app()};
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>(device.app());
  std::vector<std::string> messages;

  RecordTest() {
    device.app().Set<platform::Backend>(backend);
    for (const char* name : {"OnCoinValueChanged", "OnPlayerXPLevelChanged"})
      device.app().bus().AddListener(name,
                                     [this, name](const std::any&) { messages.push_back(name); });
  }
  bool Logged(const std::string& text) { return device.app().log().capture().Contains(text); }
  void Frame() { device.Step(1.0 / 30); }
};

// A record with no fetched data still computes and sends: 0 coins plus 100 is pushed as "100". The
// local table is not created by the push, so data stays without a value.
TEST_F(RecordTest, EmptyRecordGivesDefaultsAndStillPushes) {
  MyPlayerData empty;
  EXPECT_EQ(empty.GetCoins(), 0);
  EXPECT_EQ(empty.GetPlayedGamesCount(), 0);
  EXPECT_EQ(empty.GetTotalEarnings(), 0);
  EXPECT_EQ(empty.GetTwoPlayerWins(), 0);
  EXPECT_EQ(empty.GetFourPlayerWins(), 0);
  EXPECT_EQ(empty.GetPlayerXPLevel(), 1);
  EXPECT_EQ(empty.GetAvatarIndex(), "0");
  EXPECT_EQ(empty.GetPlayerName(), "Error");
  EXPECT_EQ(empty.GetPlayerCountry(), "None");
  EXPECT_EQ(empty.GetEmoji(), "error");
  EXPECT_EQ(empty.GetChats(), "");

  empty.AddCoins(100);
  ASSERT_EQ(backend->updates.size(), 1u);
  EXPECT_EQ(backend->updates[0].data, (std::map<std::string, std::string>{{"Coins", "100"}}));
  EXPECT_EQ(backend->updates[0].permission, platform::UserDataPermission::Public);
  EXPECT_EQ(messages, (std::vector<std::string>{"OnCoinValueChanged"}));
  EXPECT_FALSE(empty.data.has_value());
  EXPECT_TRUE(Logged("Print Data: Coins | Value: 100"));
  EXPECT_FALSE(Logged("SAVE: "));
}

// Each addition starts from the local copy, not from the last answer: 5000 becomes 4500 and then
// 4000. Waiting for the backend, or reading its old value, would push 4500 twice.
TEST_F(RecordTest, CoinAdditionsInARowAccumulateOnTheLocalCopy) {
  MyPlayerData record(Fetched({{"Coins", "5000"}}), false);
  record.AddCoins(-500);
  record.AddCoins(-500);
  EXPECT_EQ(backend->Pushed("Coins"), (std::vector<std::string>{"4500", "4000"}));
  EXPECT_EQ(backend->updates.size(), 2u);
  EXPECT_EQ(record.GetCoins(), 4000);
  EXPECT_EQ(messages.size(), 2u);
  // Sent without waiting for the first answer; both answers arrive next frame.
  Frame();
  EXPECT_EQ(device.app().log().capture().Count("Data updated successfull "), 2);
}

// 2147483000 + 1000 is more than a 32-bit integer can hold, so the sum stops at 2147483647 and
// does not wrap to a negative balance.
TEST_F(RecordTest, CoinSumStaysWithin32Bits) {
  MyPlayerData record(Fetched({{"Coins", "2147483000"}}), false);
  record.AddCoins(1000);
  EXPECT_EQ(record.GetCoins(), 2147483647);
}

// A push updates only keys that the fetched table already has. PlayerXPLevel is sent as "4" but is
// absent locally, so its reader goes on giving the default of 1.
TEST_F(RecordTest, PushedKeyTheFetchedDataLacksIsNotAddedLocally) {
  MyPlayerData record(Fetched({{"Coins", "10"}, {"PlayerName", "Asha"}}), false);
  EXPECT_EQ(record.GetPlayerCountry(), "None");
  EXPECT_EQ(record.GetPlayerXPLevel(), 1);
  record.UpdateUserData({{"PlayerName", "Ravi"}, {"PlayerXPLevel", "4"}});
  ASSERT_EQ(backend->updates.size(), 1u);
  EXPECT_EQ(backend->updates[0].data,
            (std::map<std::string, std::string>{{"PlayerName", "Ravi"}, {"PlayerXPLevel", "4"}}));
  EXPECT_EQ(record.GetPlayerName(), "Ravi");
  EXPECT_EQ(record.GetPlayerXPLevel(), 1);
  EXPECT_FALSE(record.data->count("PlayerXPLevel"));
  EXPECT_EQ(device.app().log().capture().Count("SAVE: "), 2);
  EXPECT_EQ(device.app().log().capture().Count("AA"), 1);
}

TEST_F(RecordTest, CompletionReportsTheBackendAnswer) {
  MyPlayerData record(Fetched({{"Coins", "10"}}), false);
  std::vector<bool> results;
  record.UpdateUserData({{"Coins", "20"}}, [&](bool ok) { results.push_back(ok); });
  EXPECT_TRUE(results.empty());  // never inside the call
  Frame();
  // Set only after the first answer has arrived, so the first push succeeds and the second is
  // refused.
  backend->failWith = "storage is down";
  record.UpdateUserData({{"Coins", "30"}}, [&](bool ok) { results.push_back(ok); });
  Frame();
  EXPECT_EQ(results, (std::vector<bool>{true, false}));
  EXPECT_TRUE(Logged("Data updated error storage is down"));
  EXPECT_EQ(record.GetCoins(), 30);  // the local copy keeps the refused value

  // Takes the backend out of the app while the fixture still holds it. Even then the completion is
  // called with false by the next frame, so a caller waiting for it is not left hanging.
  device.app().Reset<platform::Backend>();
  record.UpdateUserData({{"Coins", "40"}}, [&](bool ok) { results.push_back(ok); });
  Frame();
  EXPECT_EQ(results.back(), false);
  EXPECT_TRUE(Logged("Data updated error No backend"));
}

// The whole text must be a number: "12abc" gives the default and not 12, and an empty level gives
// 1. A negative number is well formed and is returned as it stands.
TEST_F(RecordTest, MalformedIntegersFallBackToDefaults) {
  MyPlayerData record(Fetched({{"Coins", "12abc"}, {"PlayerXPLevel", ""}, {"GamesPlayed", "-3"}}),
                      false);
  EXPECT_EQ(record.GetCoins(), 0);
  EXPECT_EQ(record.GetPlayerXPLevel(), 1);
  EXPECT_EQ(record.GetPlayedGamesCount(), -3);
  EXPECT_TRUE(Logged("Not an integer under Coins"));
}

TEST_F(RecordTest, WritersPushAndAnnounce) {
  MyPlayerData record(Fetched({{"AvatarIndex", "2"}, {"PlayerName", "Asha"}}), false);
  record.SetPlayerXPLevel(3);
  record.SetAvatarIndex(9);
  record.SetPlayerName("Meera");
  EXPECT_EQ(backend->Pushed("PlayerXPLevel"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(backend->Pushed("AvatarIndex"), (std::vector<std::string>{"9"}));
  EXPECT_EQ(backend->Pushed("PlayerName"), (std::vector<std::string>{"Meera"}));
  // Of the three writes only the level is announced on the two messages the fixture listens to,
  // and that although the fetched data had no level.
  EXPECT_EQ(messages, (std::vector<std::string>{"OnPlayerXPLevelChanged"}));
  EXPECT_EQ(record.GetAvatarIndex(), "9");
  EXPECT_EQ(record.GetPlayerName(), "Meera");
  // The shared name follows SetPlayerName even though this record was not built as the player's
  // own.
  EXPECT_EQ(GameManager::Instance().nameMy, "Meera");
}

// Building the record with true is enough to fill the shared state; no further call is made. An
// index can be a special word or a catalogue number.
TEST_F(RecordTest, OwnDataFillsTheSharedState) {
  AvatarDB& avatars = AvatarDB::Instance();
  for (int i = 0; i < 12; ++i)
    avatars.avatars.push_back(engine::MakePicture("a" + std::to_string(i), 8, 8));
  GameManager& gm = GameManager::Instance();
  gm.facebookAvatar = engine::MakePicture("facebook", 50, 50);
  struct Case {
    std::string index;
    engine::Picture expected;
  };
  // Twelve avatars give the indexes 0 to 11, so "12" is out of range. It comes after "7", so a
  // null there also shows that the picture from the previous record is replaced and not left
  // behind.
  for (const Case& c : {Case{"fb", gm.facebookAvatar}, Case{"7", avatars.avatars[7]},
                        Case{"12", nullptr}, Case{"gpgs", nullptr}}) {
    MyPlayerData mine(Fetched({{"AvatarIndex", c.index}, {"PlayerName", "Asha"}}), true);
    EXPECT_EQ(gm.avatarMy, c.expected) << c.index;
  }
  EXPECT_EQ(gm.nameMy, "Asha");
  EXPECT_EQ(gm.countryMy, "None");
  EXPECT_TRUE(Logged("MY DATA LOADED"));

  // The marker name would be overwritten if another player's record touched the shared state.
  gm.nameMy = "unchanged";
  MyPlayerData theirs(Fetched({{"PlayerName", "Other"}}), false);
  EXPECT_EQ(gm.nameMy, "unchanged");
}

// A stored time is returned as it is. Without one, the answer is a month before now, and neither
// read may cause a push.
TEST_F(RecordTest, LastFortuneTimeIsReadAndNeverPushed) {
  MyPlayerData with(Fetched({{"FortuneWheelLastFreeTime", "638000000000000000"}}), false);
  EXPECT_EQ(with.GetLastFortuneTime(), "638000000000000000");
  EXPECT_TRUE(backend->updates.empty());

  MyPlayerData without(Fetched({{"Coins", "1"}}), false);
  // The default depends on the clock, so its exact value cannot be known. Taking the same
  // calculation just before and just after the call gives the bounds it must lie between.
  const int64_t low = ToTicks(OneMonthBefore(TickNow()));
  const std::string got = without.GetLastFortuneTime();
  const int64_t high = ToTicks(OneMonthBefore(TickNow()));
  ASSERT_TRUE(ParseTicks(got));
  EXPECT_GE(*ParseTicks(got), low);
  EXPECT_LE(*ParseTicks(got), high);
  // The server owns the wheel's clock: a client write of it would be refused.
  EXPECT_TRUE(backend->Pushed("FortuneWheelLastFreeTime").empty());
}

TEST_F(RecordTest, InitialDataComesInTwoOrderedParts) {
  // Only the number of avatars matters here, so one picture fills all twelve slots.
  AvatarDB::Instance().avatars.assign(12, engine::MakePicture("a", 8, 8));
  // The match figures are the server's: a new account writes none of them.
  const std::vector<std::string> part1_keys{"Chats", "Emoji", "Coins", "AvatarIndex",
                                            "TitleFirstLogin"};
  // A Facebook account starts with 10000 coins and the avatar "fb", a guest with 5000 and a random
  // catalogue index. The values are read by position, which is why the key order is compared
  // first.
  const Changes facebook = MyPlayerData::InitialUserDataPart1(true);
  EXPECT_EQ(Keys(facebook), part1_keys);
  EXPECT_EQ(facebook[2].second, "10000");
  EXPECT_EQ(facebook[3].second, "fb");
  EXPECT_EQ(facebook[4].second, "1");
  // The guest's avatar is drawn at random, so the range is tested over many draws.
  for (int i = 0; i < 50; ++i) {
    const Changes guest = MyPlayerData::InitialUserDataPart1(false);
    EXPECT_EQ(Keys(guest), part1_keys);
    EXPECT_EQ(guest[2].second, "5000");
    const int avatar = std::stoi(guest[3].second);
    EXPECT_GE(avatar, 0);
    EXPECT_LT(avatar, 12);
  }
  {
    const Changes part2 = MyPlayerData::InitialUserDataPart2();
    EXPECT_EQ(Keys(part2), (std::vector<std::string>{"PlayerXPLevel", "PlayerCountry"}));
    EXPECT_EQ(part2[0].second, "1");
    EXPECT_EQ(part2[1].second, "India");
  }
}

// Ticks are units of 100 nanoseconds counted from 1 January of year 1, so a day is 864000000000 of
// them. The 10957 days from 1970 to 2000 account for the difference between those two expected
// values.
TEST(Ticks, KnownDatesAndCalendarMonths) {
  using namespace std::chrono;
  const auto at = [](year_month_day date, hours h = hours{0}, minutes m = minutes{0}) {
    return TickTime(sys_days{date}) + h + m;
  };
  EXPECT_EQ(ToTicks(at(year{1} / 1 / 1)), 0);
  EXPECT_EQ(ToTicks(at(year{1970} / 1 / 1)), 621355968000000000);
  EXPECT_EQ(ToTicks(at(year{2000} / 1 / 1)), 630822816000000000);
  EXPECT_EQ(ToTicks(at(year{2024} / 2 / 29, hours{12})), 638448048000000000);
  EXPECT_EQ(FromTicks(630822816000000000), at(year{2000} / 1 / 1));

  struct Case {
    TickTime from, to;
  };
  // A month back keeps the time of day and, where the earlier month is shorter, falls on its last
  // day: 31 March becomes 29 February in 2024 and 28 February in 2023. January goes back to
  // December of the year before.
  for (const Case& c :
       {Case{at(year{2024} / 3 / 31), at(year{2024} / 2 / 29)},
        Case{at(year{2023} / 3 / 31), at(year{2023} / 2 / 28)},
        Case{at(year{2024} / 1 / 15, hours{10}, minutes{30}),
             at(year{2023} / 12 / 15, hours{10}, minutes{30})},
        Case{at(year{2024} / 7 / 31, hours{23}), at(year{2024} / 6 / 30, hours{23})}})
    EXPECT_EQ(OneMonthBefore(c.from), c.to);

  // Parsing takes the whole text or nothing, so "12x" is refused and not read as 12.
  EXPECT_FALSE(ParseTicks(""));
  EXPECT_FALSE(ParseTicks("12x"));
  EXPECT_EQ(ParseTicks("638448048000000000"), 638448048000000000);
}

}  // namespace
}  // namespace zelmora
