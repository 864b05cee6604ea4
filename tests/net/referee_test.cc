// The referee over the real network, by clients that write the frames
// themselves: dice come from the server to every device, a refused request
// is counted and reaches nobody, and GET /stats/dice shows every value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "legal_turns.h"
#include "rules/seat_order.h"
#include "running_server.h"
#include "services/net/net_dice_stats.h"

namespace zelmora::net_testing {
namespace {

TEST(RefereeOverTheNetwork, RollsComeFromTheServerAndTheStatisticsShowThem) {
  Running s;
  auto roller = RawPlayer(s.port(), "dice-roller");
  auto other = RawPlayer(s.port(), "dice-other");
  roller->Text(R"({"op":"create","name":"D1","nickname":"r","options":{"max_players":2,)"
               R"("custom_properties":{"m":{"s":"MiniOnlineRandom500"}}}})");
  ASSERT_TRUE(roller->NextOf("joined"));
  other->Text(R"({"op":"join","name":"D1","nickname":"o"})");
  ASSERT_TRUE(other->NextOf("joined"));
  // Seats in byte order of the ids: "o" holds seat 0 and rolls first.
  MatchState mirror(OnlineMatchSetup(BoardKind::Mini, {"r", "o"}, 0, TurnOrder::Strict));
  constexpr int kRolls = 30;
  const std::vector<std::string> rolls =
      PlayLegalRolls({other.get(), roller.get()}, mirror, kRolls);
  ASSERT_EQ(rolls.size(), static_cast<size_t>(kRolls));
  for (const std::string& text : rolls) {
    ASSERT_EQ(text.size(), 3u) << text;
    EXPECT_GE(text[0], '1');
    EXPECT_LE(text[0], '6');
  }
  // A request for a seat that does not exist: refused, counted, not relayed.
  roller->Text(R"({"op":"raise_event","code":53,"payload":{"i":5}})");
  std::optional<Json> refused = roller->NextOf("request_failed");
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["code"], "RuleRefused");
  EXPECT_TRUE(MetricsShow(s.port(), "zelmora_events_refused_total 1\n"));
  other->Text(R"({"op":"ping","t":3})");
  std::optional<Json> next = other->Next();
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["ev"], "pong");

  const HttpReply stats = HttpCall(s.port(), http::verb::get, "/stats/dice");
  ASSERT_EQ(stats.status, 200);
  const Json j = Json::parse(stats.body);
  ASSERT_EQ(j["groups"].size(), 1u) << stats.body;
  const Json& group = j["groups"][0];
  EXPECT_EQ(group["room_kind"], "random");
  EXPECT_EQ(group["seat_kind"], "human");
  EXPECT_EQ(group["rolls"], kRolls);
  int sum = 0;
  for (int count : group["faces"]) sum += count;
  EXPECT_EQ(sum, kRolls);
  EXPECT_TRUE(group["against_rule"]["p_value"].is_null());  // too few rolls to judge
  EXPECT_EQ(j["predicted"]["human"].size(), 6u);
  EXPECT_FALSE(j["rule"].get<std::string>().empty());
  EXPECT_EQ(HttpCall(s.port(), http::verb::post, "/stats/dice").status, 405);
}

// What the game's Dice screen reads: the server's counts through the game's
// own network client, and a clear failure when no server answers.
TEST(RefereeOverTheNetwork, TheGamesDiceClientReadsTheServersCountsOrSaysItCannot) {
  Running s;
  auto roller = RawPlayer(s.port(), "counted-roller");
  auto other = RawPlayer(s.port(), "counted-other");
  roller->Text(R"({"op":"create","name":"C1","nickname":"r","options":{"max_players":2,)"
               R"("custom_properties":{"m":{"s":"ClassicOnlineRandom0"}}}})");
  ASSERT_TRUE(roller->NextOf("joined"));
  other->Text(R"({"op":"join","name":"C1","nickname":"s"})");
  ASSERT_TRUE(other->NextOf("joined"));
  // The referee answers only the seat whose roll is due: legal turns.
  constexpr int kRolls = 12;
  MatchState mirror(OnlineMatchSetup(BoardKind::Classic, {"r", "s"}, 0, TurnOrder::Strict));
  ASSERT_EQ(PlayLegalRolls({roller.get(), other.get()}, mirror, kRolls).size(),
            static_cast<size_t>(kRolls));

  TaskQueue queue;
  auto network = std::make_shared<services::net::NetworkThread>();
  const auto post = [&queue](std::function<void()> task) { queue.Post(std::move(task)); };
  const auto fetch = [&](const std::string& address) {
    services::net::NetDiceStats dice(network, {.server = address, .connect_timeout_ms = 2000},
                                     post);
    std::optional<platform::DiceCounts> counts;
    std::optional<platform::BackendError> error;
    dice.Fetch([&](const platform::DiceCounts& c) { counts = c; },
               [&](const platform::BackendError& e) { error = e; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!counts && !error && std::chrono::steady_clock::now() < deadline) {
      queue.Drain();
      queue.WaitBriefly();
    }
    return std::make_pair(counts, error);
  };

  const auto [counts, error] = fetch("ws://127.0.0.1:" + std::to_string(s.port()));
  ASSERT_TRUE(counts) << (error ? error->message : "no answer");
  EXPECT_EQ(counts->rolls, kRolls);
  EXPECT_EQ(counts->humanRolls, kRolls);
  EXPECT_EQ(counts->computerRolls, 0);
  int64_t sum = 0;
  for (int64_t face : counts->faces) sum += face;
  EXPECT_EQ(sum, kRolls);
  EXPECT_FALSE(counts->pValue);  // too few rolls to judge
  EXPECT_GE(counts->longestRunWithoutSix, 0);

  const auto [none, refused] = fetch("ws://127.0.0.1:1");
  EXPECT_FALSE(none);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, platform::BackendErrorCode::ServiceUnavailable);
}

// Answers the Dice screen cannot read are refused with a reason, never
// half read.
TEST(DiceStatsAnswer, AMalformedAnswerIsRefusedWithItsReason) {
  const struct {
    const char* body;
    const char* why;
  } cases[] = {
      {"[1,2]", "one JSON object"},
      {R"({"groups":[]})", "all"},
      {R"({"all":{"rolls":3,"faces":[1,2],"longest_run_without_six":1,"against_rule":{}}})",
       "faces"},
      {R"({"all":{"rolls":-1,"faces":[0,0,0,0,0,0],"longest_run_without_six":0,)"
       R"("against_rule":{}}})",
       "rolls"},
      {R"({"all":{"rolls":1,"faces":[0,0,0,0,0,1],"longest_run_without_six":0,)"
       R"("against_rule":{}},"groups":[{"seat_kind":"human"}]})",
       "rolls"},
  };
  for (const auto& c : cases) {
    const auto decoded = services::net::DecodeDiceStats(c.body);
    EXPECT_FALSE(decoded.value) << c.body;
    EXPECT_NE(decoded.error.message.find(c.why), std::string::npos)
        << c.body << ": " << decoded.error.message;
  }
}

// The dice a server rolls for the same requests, with its seed set to `seed`.
std::vector<std::string> RollsOf(uint64_t seed) {
  server::ServerConfig config = LoopbackConfig();
  config.seed = seed;
  Running s(config);
  auto roller = RawPlayer(s.port(), "seeded-roller");
  auto other = RawPlayer(s.port(), "seeded-other");
  roller->Text(R"({"op":"create","name":"S1","nickname":"r","options":{"max_players":2,)"
               R"("custom_properties":{"m":{"s":"ClassicOnlineRandom0"}}}})");
  EXPECT_TRUE(roller->NextOf("joined"));
  other->Text(R"({"op":"join","name":"S1","nickname":"s"})");
  EXPECT_TRUE(other->NextOf("joined"));
  MatchState mirror(OnlineMatchSetup(BoardKind::Classic, {"r", "s"}, 0, TurnOrder::Strict));
  const std::vector<std::string> rolls = PlayLegalRolls({roller.get(), other.get()}, mirror, 24);
  return rolls;
}

TEST(RefereeOverTheNetwork, TheSameServerSeedRollsTheSameDice) {
  const std::vector<std::string> first = RollsOf(42);
  ASSERT_EQ(first.size(), 24u);
  EXPECT_EQ(RollsOf(42), first);
  EXPECT_NE(RollsOf(43), first);
}

}  // namespace
}  // namespace zelmora::net_testing
