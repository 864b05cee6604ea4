// Room permissions over the real network, by clients that write the frames
// themselves: a joiner cannot change what the master runs, nobody writes the
// referee's keys or another player's finish mark, and a private room is
// found only by its code.

#include <gtest/gtest.h>

#include "running_server.h"

namespace zelmora::net_testing {
namespace {

// The next request_failed, skipping anything else the connection hears.
std::string RefusalCode(RawWebSocket& ws) {
  std::optional<Json> failed = ws.NextOf("request_failed");
  if (!failed) return "none";
  EXPECT_FALSE((*failed)["message"].get<std::string>().empty());
  return (*failed)["code"];
}

TEST(RoomPermissions, AJoinerCannotRewriteTheMastersRoomOverTheNetwork) {
  Running s;
  auto master = RawPlayer(s.port(), "perm-master");
  auto joiner = RawPlayer(s.port(), "perm-joiner");
  master->Text(R"({"op":"create","name":"P1","nickname":"m","options":{"max_players":2,)"
               R"("custom_properties":{"m":{"s":"MiniOnlineRandom500"},"pc":{"i":500}}}})");
  ASSERT_TRUE(master->NextOf("joined"));
  joiner->Text(R"({"op":"join","name":"P1","nickname":"j"})");
  std::optional<Json> joined = joiner->NextOf("joined");
  ASSERT_TRUE(joined);
  const int joiner_actor = (*joined)["actor"];

  const std::pair<std::string, std::string> cases[] = {
      {R"({"op":"set_properties","changes":{"pc":{"i":0}}})", "NotMasterClient"},
      {R"({"op":"set_properties","changes":{"bt":{"s":"6,6;0.25"}}})", "NotMasterClient"},
      {R"({"op":"set_properties","changes":{"fin1":{"i":1}}})", "NotPermitted"},
      {R"({"op":"set_properties","changes":{"ref.places":{"s":"x"}}})", "NotPermitted"},
      {R"({"op":"set_flags","open":false})", "NotMasterClient"},
      {R"({"op":"set_flags","visible":false})", "NotMasterClient"},
  };
  for (const auto& [frame, code] : cases) {
    joiner->Text(frame);
    EXPECT_EQ(RefusalCode(*joiner), code) << frame;
  }
  // His own finish mark goes through, and it is the first change the master hears.
  joiner->Text(R"({"op":"set_properties","changes":{"fin)" + std::to_string(joiner_actor) +
               R"(":{"i":1}}})");
  std::optional<Json> changed = master->NextOf("properties_changed");
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["changed"].size(), 1u);
  EXPECT_TRUE((*changed)["changed"].contains("fin" + std::to_string(joiner_actor)));
  master->Text(R"({"op":"set_flags","open":false})");
  std::optional<Json> flags = joiner->NextOf("flags_changed");
  ASSERT_TRUE(flags);
  EXPECT_EQ((*flags)["open"], false);
}

TEST(RoomPermissions, APrivateRoomIsNotListedAndIsJoinedByItsCodeOverTheNetwork) {
  Running s;
  auto host = RawPlayer(s.port(), "priv-host");
  auto watcher = RawPlayer(s.port(), "priv-watcher");
  watcher->Text(R"({"op":"join_lobby"})");
  std::optional<Json> empty = watcher->NextOf("room_list");
  ASSERT_TRUE(empty);
  host->Text(R"({"op":"create","name":"00417285","nickname":"h","options":{"max_players":2,)"
             R"("is_visible":true,"custom_properties":{"pc":{"i":500},)"
             R"("gameMode":{"s":"Classic"}},"lobby_property_keys":["pc","gameMode"]}})");
  ASSERT_TRUE(host->NextOf("joined"));
  // A plain room made after it is listed alone.
  auto other = RawPlayer(s.port(), "priv-other");
  other->Text(R"({"op":"create","name":"PLAIN","nickname":"o"})");
  ASSERT_TRUE(other->NextOf("joined"));
  std::optional<Json> list;
  for (int i = 0; i < 5; ++i) {
    list = watcher->NextOf("room_list");
    ASSERT_TRUE(list);
    if (!(*list)["rooms"].empty()) break;
  }
  ASSERT_EQ((*list)["rooms"].size(), 1u) << list->dump();
  EXPECT_EQ((*list)["rooms"][0]["name"], "PLAIN");
  watcher->Text(R"({"op":"leave_lobby"})");
  watcher->Text(R"({"op":"join_random","expected":{"pc":{"i":500}},"nickname":"w"})");
  EXPECT_EQ(RefusalCode(*watcher), "NoMatchFound");
  watcher->Text(R"({"op":"join","name":"00417285","nickname":"w"})");
  std::optional<Json> joined = watcher->NextOf("joined");
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)["room"]["properties"]["pc"]["i"], 500);
}

}  // namespace
}  // namespace zelmora::net_testing
