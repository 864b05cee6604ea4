// zelmora-server against hostile and broken clients: every bad frame,
// oversized message, unknown operation, early request, forged or expired
// token and foreign write gets a clear error, and the server stays healthy.
// Also the rate limits, the authentication deadline and a graceful stop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"
#include "raw_client.h"
#include "running_server.h"
#include "server/room_hub.h"
#include "services/backend/token_issuer.h"

namespace zelmora::net_testing {
namespace {

// The server answers HTTP and a fresh WebSocket client can still ping.
void ExpectHealthy(uint16_t port) {
  // /healthz is read over plain HTTP without a ticket, so this half of the check depends on no
  // account and no room connection.
  const HttpReply health = HttpCall(port, http::verb::get, "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  // This socket never authenticates: ping is answered before authentication, which lets every test
  // call the helper without a token.
  RawWebSocket ws(port);
  ws.Text(R"({"op":"ping","t":7})");
  std::optional<Json> pong = ws.Next();
  // A failed ASSERT returns from this helper only. The calling test is marked as failed but
  // carries on after the call.
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["ev"], "pong");
  // The number sent in t comes back unchanged, which ties the pong to this very ping.
  EXPECT_EQ((*pong)["t"], 7);
}

// All cases share one socket that is never authenticated, so each answer also proves that the bad
// frame before it left the connection open.
TEST(ServerProtocol, BrokenFramesGetAClearErrorAndTheConnectionStays) {
  Running s;
  RawWebSocket ws(s.port());
  // Malformed raise_event and join frames get BadFrame here, not NotConnected, so a frame's shape
  // is checked before its sender. 4294967296 is 2^32, one more than 32 bits can hold; 1.5 is not
  // whole; "6;2" lacks the type key of {"s":"6;2"}; the join has no nickname. Protocol 2 is
  // UnsupportedVersion, while leaving the protocol out is BadFrame.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json at all", "BadFrame"},
      {"[1,2,3]", "BadFrame"},
      {R"({"no_op":1})", "BadFrame"},
      {R"({"op":"teleport"})", "UnknownOperation"},
      {R"({"op":"raise_event","code":"fifty"})", "BadFrame"},
      {R"({"op":"raise_event","code":300})", "BadFrame"},
      {R"({"op":"raise_event","code":50,"payload":{"i":1.5}})", "BadFrame"},
      {R"({"op":"raise_event","code":50,"payload":{"i":4294967296}})", "BadFrame"},
      {R"({"op":"raise_event","code":50,"payload":"6;2"})", "BadFrame"},
      {R"({"op":"join","name":"R"})", "BadFrame"},
      {R"({"op":"authenticate","protocol":2,"parameters":{}})", "UnsupportedVersion"},
      {R"({"op":"authenticate","parameters":{}})", "BadFrame"},
  };
  // One answer is read for each frame sent. A second answer to any frame would shift the pairs and
  // fail the next case.
  for (const auto& [frame, code] : cases) {
    ws.Text(frame);
    std::optional<Json> answer = ws.Next();
    ASSERT_TRUE(answer) << frame;
    EXPECT_EQ((*answer)["ev"], "error") << frame;
    EXPECT_EQ((*answer)["code"], code) << frame;
    EXPECT_FALSE((*answer)["message"].get<std::string>().empty()) << frame;
  }
  // A binary message is refused like a bad text frame and does not close the socket, as the ping
  // after it shows.
  ws.Binary("\x01\x02");
  std::optional<Json> binary = ws.Next();
  ASSERT_TRUE(binary);
  EXPECT_EQ((*binary)["code"], "BadFrame");
  ws.Text(R"({"op":"ping","t":1})");
  std::optional<Json> pong = ws.Next();
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["ev"], "pong");

  // A text frame that is not UTF-8 breaks the WebSocket protocol itself: the
  // connection closes with the standard "invalid payload" code.
  ws.Text("{\"op\":\"join\",\"name\":\"\xff\xfe\",\"nickname\":\"n\"}");
  // Next() comes back empty once the connection has closed, so the close code is read after it.
  EXPECT_FALSE(ws.Next());
  EXPECT_EQ(ws.reason().code, websocket::close_code::bad_payload);
  ExpectHealthy(s.port());
}

// These frames are well formed, so the answer is request_failed rather than error: the request is
// refused, not the frame. One socket carries all three, so a refusal does not end the connection.
TEST(ServerProtocol, RequestsBeforeAuthenticationAreRefused) {
  Running s;
  RawWebSocket ws(s.port());
  for (const char* frame :
       {R"({"op":"join_lobby"})", R"({"op":"raise_event","code":50,"payload":{"i":1}})",
        R"({"op":"create","name":"R","nickname":"n"})"}) {
    ws.Text(frame);
    std::optional<Json> answer = ws.Next();
    ASSERT_TRUE(answer) << frame;
    EXPECT_EQ((*answer)["ev"], "request_failed") << frame;
    EXPECT_EQ((*answer)["code"], "NotConnected") << frame;
  }
}

TEST(ServerProtocol, AnOversizedMessageClosesWithTooBigAndNothingElseSuffers) {
  server::ServerConfig config = LoopbackConfig();
  // The limit is lowered so that a small message can cross it; the server has to be built after
  // the change because it takes its configuration at construction.
  config.limits.max_message_bytes = 4096;
  Running s(config);
  // Opened before the oversized message, this socket shows that existing connections survive.
  // ExpectHealthy can only speak for new ones.
  RawWebSocket bystander(s.port());
  RawWebSocket ws(s.port());
  // Leading spaces are legal JSON, so it is the size that counts: 5000 spaces and 13 characters of
  // ping make 5013 bytes against a limit of 4096.
  ws.Text(std::string(5000, ' ') + R"({"op":"ping"})");
  EXPECT_FALSE(ws.Next());
  EXPECT_EQ(ws.reason().code, websocket::close_code::too_big);
  bystander.Text(R"({"op":"ping","t":2})");
  EXPECT_TRUE(bystander.NextOf("pong"));
  ExpectHealthy(s.port());
}

// The web client's files answer HEAD with GET's headers and no body.
TEST(ServerProtocol, TheWebClientsFilesAnswerHeadWithTheHeadersOfGet) {
  // The process id in the name keeps test processes running side by side out of each other's
  // directory.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zelmora-head-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disk before the server starts.
  std::ofstream(root / "index.html") << "<!doctype html><title>Zelmora</title>";
  std::ofstream(root / "index.js") << "console.log('zelmora');";
  server::ServerConfig config = LoopbackConfig();
  config.web_root = root.string();
  Running s(config);
  // The cut falls just after the blank line that ends the headers, hence the 4 for its characters.
  // With no blank line, npos + 4 wraps round to 3, and a longer answer then fails the comparisons
  // below.
  const auto headersOf = [](const std::string& answer) {
    return answer.substr(0, answer.find("\r\n\r\n") + 4);
  };
  for (const char* path : {"/", "/index.js"}) {
    SCOPED_TRACE(path);
    // The text starts at the space after the method, so GET and HEAD send the same bytes apart
    // from that word. Connection: close asks the server to end the connection after its answer.
    const std::string request =
        std::string(" ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const std::string get = RawHttp(s.port(), "GET" + request);
    const std::string head = RawHttp(s.port(), "HEAD" + request);
    ASSERT_NE(get.find("200 OK"), std::string::npos) << get;
    // GET must really carry a body here, or the comparison with HEAD would prove nothing about
    // leaving it out.
    EXPECT_GT(get.size(), headersOf(get).size());
    // The same headers (the length of GET's body among them), nothing after.
    EXPECT_EQ(head, headersOf(get));
  }
  // An error answer to HEAD follows the same rule: the 404 shows in the status line and no body
  // comes after the headers.
  const std::string missing = RawHttp(
      s.port(), "HEAD /nothing.js HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(missing.find("404"), std::string::npos) << missing;
  EXPECT_EQ(missing, headersOf(missing));
  std::filesystem::remove_all(root);
}

TEST(ServerProtocol, ForgedExpiredAndBorrowedTokensAreRefused) {
  Running s;
  std::string alice;
  const std::string alice_token = RoomToken(s.port(), "alice", &alice);
  std::string bob;
  // Only bob's id is needed, so his token is dropped. The login inside RoomToken makes him a real
  // user whom alice's token can be tried on.
  RoomToken(s.port(), "bob", &bob);
  services::TokenIssuer foreign("some-other-key-0123456789abcdef");
  // This issuer signs with the server's own key, so its tokens pass the signature check and have
  // to be stopped by a later one. The foreign issuer differs only in its key.
  services::TokenIssuer own(LoopbackConfig().signing_key);
  const int64_t later = server::WallClockMs() + 3600000;
  struct Case {
    std::string user, token, reason;
  };
  // The expected text tells the checks apart, since every case ends with the same cause. An expiry
  // of 1 is one millisecond after the epoch, long past, while later is an hour ahead. The third
  // token is genuine and unexpired but was issued to alice, not bob.
  const std::vector<Case> cases = {
      {alice, foreign.Issue({"room", alice, kWorldApp, later}), "bad token signature"},
      {alice, own.Issue({"room", alice, kWorldApp, 1}), "token expired"},
      {bob, alice_token, "token bound to another user"},
      {alice, own.Issue({"session", alice, kWorldTitle, later}), "another purpose"},
      {alice, "garbage", "malformed"},
  };
  // Each case needs its own socket because a failed authentication ends the connection.
  for (const Case& c : cases) {
    RawWebSocket ws(s.port());
    ws.Text(services::net::EncodeRequest(
        services::room_request::Authenticate{c.user, {{"username", c.user}, {"Token", c.token}}}));
    std::optional<Json> answer = ws.Next();
    ASSERT_TRUE(answer) << c.reason;
    EXPECT_EQ((*answer)["ev"], "disconnected");
    EXPECT_EQ((*answer)["cause"], "AuthenticationFailed");
    EXPECT_NE((*answer)["message"].get<std::string>().find(c.reason), std::string::npos)
        << (*answer)["message"];
    EXPECT_FALSE(ws.Next());  // and the server closes
  }
  // The token that was refused for bob still works for alice, so a failed attempt neither uses it
  // up nor locks its owner out.
  RawWebSocket good(s.port());
  EXPECT_TRUE(good.Authenticate(alice, alice_token));
  ExpectHealthy(s.port());
}

TEST(ServerProtocol, SilenceBeforeAuthenticationEndsTheConnection) {
  server::ServerConfig config = LoopbackConfig();
  // The short deadline keeps the test quick. The client sends nothing after the handshake, so the
  // answer read below is one the server starts by itself.
  config.limits.auth_timeout_ms = 150;
  Running s(config);
  RawWebSocket ws(s.port());
  std::optional<Json> answer = ws.Next();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["code"], "AuthenticationTimeout");
  EXPECT_FALSE(ws.Next());
  EXPECT_EQ(ws.reason().code, websocket::close_code::policy_error);
}

// What a hostile client tries over the network: a balance no ledger could
// hold, a ticket used again after its logout, a guest's device id alone.
TEST(ServerProtocol, ImpossibleBalancesAndRevokedTicketsAreRefused) {
  Running s(LoopbackConfig());
  const uint16_t port = s.port();
  auto [ticket, me] = HttpLogin(port, "mallory", kWorldTitle);
  // The ticket is a parameter because the test reads with two of them, the first and the one from
  // the later login. The whole reply is returned so that callers can check the status or the
  // value.
  const auto coins = [&](const std::string& t) {
    return HttpCall(port, http::verb::post, "/v1/backend/user-data/get", "{}", t);
  };
  const std::string start = coins(ticket).json()["result"]["data"]["Coins"]["value"];
  // 2147483648 is 2^31, one above the largest signed 32-bit number. The others are a negative
  // amount, a number in exponent form and one too long for 64 bits.
  for (const char* value : {"2147483648", "-5000000", "1e9", "9999999999999999999999"}) {
    const HttpReply r = HttpCall(port, http::verb::post, "/v1/backend/user-data/update",
                                 Json{{"data", {{"Coins", value}}}}.dump(), ticket);
    EXPECT_EQ(r.status, 400) << value;
    EXPECT_EQ(r.json()["error"]["code"], "InvalidRequest") << value;
  }
  // The stored text is unchanged, so a refused value was not cut down to the nearest allowed one
  // either.
  EXPECT_EQ(coins(ticket).json()["result"]["data"]["Coins"]["value"], start);
  EXPECT_EQ(HttpCall(port, http::verb::post, "/v1/backend/logout", "{}", ticket).status, 200);
  // Logout is in the list too: a second logout with the same ticket is an error, not a quiet
  // success.
  for (const std::string path : {"/v1/backend/user-data/get", "/v1/backend/logout"}) {
    const HttpReply r = HttpCall(port, http::verb::post, path, "{}", ticket);
    EXPECT_EQ(r.status, 401) << path;
    EXPECT_EQ(r.json()["error"]["code"], "InvalidSessionTicket") << path;
    // A forged ticket gets the same 401 and InvalidSessionTicket, so only the message shows that
    // this one was recognised and revoked.
    EXPECT_NE(r.body.find("revoked"), std::string::npos) << r.body;
  }
  // Logging out ends the ticket, not the account: the same device logs in again and its new ticket
  // works.
  EXPECT_EQ(coins(HttpLogin(port, "mallory", kWorldTitle).first).status, 200);
  // Whoever learns the device id cannot log in with it alone.
  const HttpReply borrowed = HttpCall(
      port, http::verb::post, "/v1/backend/login/custom-id",
      Json{{"title_id", kWorldTitle}, {"custom_id", "mallory"}, {"create_account", true}}.dump());
  EXPECT_EQ(borrowed.status, 401);
  EXPECT_EQ(borrowed.json()["error"]["code"], "InvalidGuestSecret");
  ExpectHealthy(port);
}

// A hostile client tries every write of the server's own keys and replays
// every reward: each is refused with its documented code, nothing is paid
// twice, and the balance moves only by what the server paid.
TEST(ServerProtocol, ServerOwnedKeysAndReplayedRewardsAreRefused) {
  server::ServerConfig config = LoopbackConfig();
  // The proof requests below need this setting; a server without it answers them with
  // NotAuthorized.
  config.local_rewards = true;
  Running s(config);
  const uint16_t port = s.port();
  auto [ticket, me] = HttpLogin(port, "mallory", kWorldTitle);
  const auto call = [&](const char* path, const Json& body) {
    return HttpCall(port, http::verb::post, path, body.dump(), ticket);
  };
  // The balance is stored as text and is fetched anew on each call, so it checks what was saved
  // and not just what a claim reported.
  const auto balance = [&] {
    return std::stoll(std::string(call("/v1/backend/user-data/get", Json::object())
                                      .json()["result"]["data"]["Coins"]["value"]));
  };
  int64_t expected = balance();
  for (const char* key :
       {"WheelLastFreeSpinMs", "WheelLastSpin", "WheelLastPrize", "DailyRewardLastClaimMs",
        "DailyRewardLastClaimDay", "LevelRewardPaid", "FortuneWheelLastFreeTime", "GamesPlayed",
        "TotalEarnings", "TwoPlayerWins", "FourPlayerWins"}) {
    const HttpReply r = call("/v1/backend/user-data/update", {{"data", {{key, "0"}}}});
    EXPECT_EQ(r.status, 403) << key;
    EXPECT_EQ(r.json()["error"]["code"], "ProtectedKey") << key;
  }
  const auto proof = [&](const char* kind, const char* product = "") {
    return std::string(call("/v1/backend/reward/proof", {{"kind", kind}, {"product_id", product}})
                           .json()["result"]["value"]);
  };
  // Both proofs are fetched once, before the loop, so that the second claim sends the very same
  // token and counts as a replay.
  const std::string video = proof("video_completion");
  const std::string receipt = proof("store_receipt", "zelmora.coins.5000");
  struct Case {
    const char* name;
    Json claim;
    const char* replayed;  // the code of the same claim sent again
  };
  // Claims that carry a request id or a proof are recognised when repeated and get AlreadyClaimed.
  // The free spin and the daily reward carry neither, so their repeat is refused as
  // RewardNotReady.
  const std::vector<Case> cases{
      {"free spin", {{"kind", "wheel_free_spin"}}, "RewardNotReady"},
      {"paid spin", {{"kind", "wheel_paid_spin"}, {"request_id", "spin-1"}}, "AlreadyClaimed"},
      {"daily reward", {{"kind", "daily_reward"}}, "RewardNotReady"},
      {"rewarded video", {{"kind", "rewarded_video"}, {"video_token", video}}, "AlreadyClaimed"},
      {"coin pack", {{"kind", "coin_pack"}, {"receipt", receipt}}, "AlreadyClaimed"},
      {"emoji", {{"kind", "chat_emoji"}, {"request_id", "emoji-1"}}, "AlreadyClaimed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpReply paid = call("/v1/backend/reward/claim", c.claim);
    ASSERT_EQ(paid.status, 200) << paid.body;
    // The amount is taken from the reply, so the test fixes no prize sizes; it only demands that
    // the balance moves by exactly what was reported.
    expected += paid.json()["result"]["coins"].get<int64_t>();
    EXPECT_EQ(paid.json()["result"]["balance"].get<int64_t>(), expected);
    const HttpReply again = call("/v1/backend/reward/claim", c.claim);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.json()["error"]["code"], c.replayed);
    // Read again after the replay, so a second payment would show even if the answer had been 409.
    EXPECT_EQ(balance(), expected);
  }
  // Rewards it has not earned, proofs it made up, a kind that does not exist.
  const std::vector<std::pair<Json, const char*>> refused{
      {{{"kind", "level_reward"}}, "RewardNotReady"},
      {{{"kind", "link_bonus"}}, "RewardNotReady"},
      {{{"kind", "rewarded_video"}, {"video_token", video + "x"}}, "InvalidRewardProof"},
      {{{"kind", "coin_pack"}, {"receipt", video}}, "InvalidRewardProof"},
      {{{"kind", "jackpot"}}, "BadRequest"},
  };
  for (const auto& [claim, code] : refused) {
    const HttpReply r = call("/v1/backend/reward/claim", claim);
    // The status is only required not to be 200, because these refusals are of different kinds;
    // the code is what each case pins down.
    EXPECT_NE(r.status, 200) << claim.dump();
    EXPECT_EQ(r.json()["error"]["code"], code) << claim.dump();
  }
  EXPECT_EQ(balance(), expected);
  ExpectHealthy(port);
}

// The ticket is valid and the request is one that the rewards test makes with success, so the
// refusal comes from the server's configuration and not from the login.
TEST(ServerProtocol, AServerWithoutTheLocalProvidersHandsOutNoProofs) {
  Running s(LoopbackConfig());
  auto [ticket, me] = HttpLogin(s.port(), "mallory", kWorldTitle);
  const HttpReply r = HttpCall(s.port(), http::verb::post, "/v1/backend/reward/proof",
                               R"({"kind":"video_completion"})", ticket);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.json()["error"]["code"], "NotAuthorized");
}

TEST(ServerProtocol, HttpRefusalsAreClearAndLeaveTheServerHealthy) {
  server::ServerConfig config = LoopbackConfig();
  config.limits.max_body_bytes = 1024;
  Running s(config);
  const uint16_t port = s.port();
  auto [alice_ticket, alice] = HttpLogin(port, "alice", kWorldTitle);
  auto [bob_ticket, bob] = HttpLogin(port, "bob", kWorldTitle);
  services::TokenIssuer foreign("some-other-key-0123456789abcdef");
  const std::string forged =
      foreign.Issue({"session", alice, kWorldTitle, server::WallClockMs() + 3600000});

  struct Case {
    http::verb method;
    std::string target, body, bearer;
    int status;
    std::string code;
  };
  // Each case pins both status and code. Coins as the number 5 is a BadRequest because values must
  // be strings. The 2000 nines would also be an impossible balance, but TooLarge is expected, so
  // the body limit of 1024 has to act before the value is looked at.
  const std::vector<Case> cases = {
      {http::verb::post, "/v1/backend/user-data/update",
       Json{{"player_id", alice}, {"data", {{"Coins", "0"}}}}.dump(), bob_ticket, 403,
       "NotAuthorized"},
      {http::verb::post, "/v1/backend/user-data/get", "{}", forged, 401, "InvalidSessionTicket"},
      {http::verb::post, "/v1/backend/user-data/get", "{}", "", 401, "NotLoggedIn"},
      {http::verb::post, "/v1/backend/user-data/get", "{not json", alice_ticket, 400, "BadRequest"},
      {http::verb::post, "/v1/backend/user-data/update", R"({"data":{"Coins":5}})", alice_ticket,
       400, "BadRequest"},
      {http::verb::post, "/v1/backend/login/custom-id",
       Json{{"title_id", "WRONG"}, {"custom_id", "x"}}.dump(), "", 400, "InvalidTitleId"},
      {http::verb::get, "/v1/backend/user-data/get", "", alice_ticket, 405, "MethodNotAllowed"},
      {http::verb::post, "/v1/backend/teleport", "{}", alice_ticket, 404, "NotFound"},
      {http::verb::post, "/v1/backend/user-data/update",
       Json{{"data", {{"Coins", std::string(2000, '9')}}}}.dump(), alice_ticket, 413, "TooLarge"},
  };
  for (const Case& c : cases) {
    const HttpReply r = HttpCall(port, c.method, c.target, c.body, c.bearer);
    // Only the first 40 characters of the body are printed, which keeps the 2000 digits out of a
    // failure message.
    EXPECT_EQ(r.status, c.status) << c.target << " " << c.body.substr(0, 40);
    EXPECT_EQ(r.json()["error"]["code"], c.code) << r.body;
  }
  // Another player's private data is never read, his public data is.
  HttpCall(port, http::verb::post, "/v1/backend/user-data/update",
           Json{{"data", {{"Secret", "s"}}}, {"permission", "private"}}.dump(), alice_ticket);
  // Reading another player's data succeeds and leaves the private key out, whereas writing it is
  // refused with 403. A reader thus gets no error that would reveal the key.
  const HttpReply peek = HttpCall(port, http::verb::post, "/v1/backend/user-data/get",
                                  Json{{"player_id", alice}}.dump(), bob_ticket);
  EXPECT_EQ(peek.status, 200);
  EXPECT_FALSE(peek.json()["result"]["data"].contains("Secret"));

  // These two requests are written to the socket by hand, as the first is not valid HTTP at all.
  const std::string garbage = RawHttp(port, "THIS IS NOT HTTP\r\n\r\n");
  EXPECT_NE(garbage.find("400"), std::string::npos) << garbage;
  const std::string huge_header =
      RawHttp(port, "GET /healthz HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n");
  EXPECT_NE(huge_header.find("431"), std::string::npos) << huge_header.substr(0, 80);
  ExpectHealthy(port);
}

// Room requests over a budget wait for it: every one is answered, none
// refused, at the budget's pace.
TEST(ServerProtocol, RoomRequestsOverTheBudgetAreHeldBackPerConnectionAndPerAccount) {
  struct Case {
    const char* name;
    server::RateLimit connection, account;
    int connections;
  };
  // A limit is a rate per second and a burst. In each case the other limit is set to a million, so
  // that only the one being tested can slow the pings.
  for (const Case& c : {Case{"per connection", {20, 5}, {1e6, 1e6}, 1},
                        Case{"per account", {1e6, 1e6}, {20, 5}, 2}}) {
    SCOPED_TRACE(c.name);
    server::ServerConfig config = LoopbackConfig();
    config.rate_limits.room_per_connection = c.connection;
    config.rate_limits.room_per_account = c.account;
    Running s(config);
    const uint16_t port = s.port();
    std::string user;
    const std::string token = RoomToken(port, "dev", &user);
    // A second connection of the same user shares the account's budget.
    std::vector<std::unique_ptr<RawWebSocket>> sockets;
    for (int i = 0; i < c.connections; ++i) {
      sockets.push_back(std::make_unique<RawWebSocket>(port));
      // The second socket logs in again from the same device, which gives the same user a token of
      // its own.
      ASSERT_TRUE(sockets.back()->Authenticate(user, i == 0 ? token : RoomToken(port, "dev")));
    }
    RawWebSocket& ws = *sockets.back();
    const auto start = std::chrono::steady_clock::now();
    constexpr int kPings = 16;
    // All pings are sent before any answer is read, so they pile up at the server and overrun the
    // burst.
    for (int i = 0; i < kPings; ++i) ws.Text(R"({"op":"ping","t":1})");
    for (int i = 0; i < kPings; ++i) {
      std::optional<Json> frame = ws.Next();
      ASSERT_TRUE(frame);
      EXPECT_EQ((*frame)["ev"], "pong") << frame->dump();
    }
    // The burst passes at once; the rest come at 20 a second.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Of 16 pings 5 pass as the burst, and the other 11 at 20 a second take about 0.55 seconds.
    // The bound of 0.4 leaves some slack.
    EXPECT_GE(seconds, 0.4);
    // How many requests were held depends on timing, so the test only asks that the counter no
    // longer stands at zero.
    EXPECT_EQ(HttpCall(port, http::verb::get, "/metrics")
                  .body.find("zelmora_rate_limited_total{kind=\"room\"} 0\n"),
              std::string::npos)
        << "held requests are counted";
    ExpectHealthy(port);
  }
}

TEST(ServerProtocol, HttpRequestsOverTheAccountsBudgetAreRefusedWithRetryAfter) {
  server::ServerConfig config = LoopbackConfig();
  config.rate_limits.http_per_connection = {1000, 1000};
  // One request a second with a burst of three. The limit per connection is set far higher, so the
  // refusals can only come from the account's budget.
  config.rate_limits.http_per_account = {1, 3};
  Running s(config);
  const uint16_t port = s.port();
  auto [ticket, id] = HttpLogin(port, "http-dev", kWorldTitle);
  int too_many = 0;
  std::string retry_after;
  for (int i = 0; i < 6; ++i) {
    const HttpReply r = HttpCall(port, http::verb::post, "/v1/backend/user-data/get", "{}", ticket);
    if (r.status == 429) {
      ++too_many;
      retry_after = r.retry_after;
      EXPECT_EQ(r.json()["error"]["code"], "RateLimited");
    }
  }
  // Three of the six requests can use the burst, which leaves at least three refused as long as
  // the loop ends before the budget refills.
  EXPECT_GE(too_many, 3);
  // At one request a second the next is allowed within a second, and the header gives whole
  // seconds.
  EXPECT_EQ(retry_after, "1");
  ExpectHealthy(port);
}

// Match events a client sends faster than its budget all reach the room, in
// order, and no request fails.
TEST(ServerProtocol, EventsOverTheBudgetReachTheRoomInOrder) {
  server::ServerConfig config = LoopbackConfig();
  config.rate_limits.room_per_connection = {40, 3};
  NetHarness h(config);
  bool ready = false;
  const size_t sender = ConnectedGuest(h, "sender", &ready);
  ASSERT_TRUE(ready);
  const size_t receiver = ConnectedGuest(h, "receiver", &ready);
  ASSERT_TRUE(ready);
  platform::RoomOptions options;
  h.Rooms(sender).CreateRoom("R", options);
  ASSERT_TRUE(h.RunUntil([&] { return h.Rooms(sender).InRoom(); }));
  // The receiver must be in the room before the first event is raised, or the count of events
  // below could fall short.
  h.Rooms(receiver).JoinRoom("R");
  ASSERT_TRUE(h.RunUntil([&] { return h.Rooms(receiver).InRoom(); }));
  constexpr int kEvents = 20;
  // All 20 are raised at once against a burst of 3, so about 17 have to wait, close to half a
  // second at 40 a second. Each payload is its own index.
  for (int i = 0; i < kEvents; ++i) h.Rooms(sender).RaiseEvent(50, platform::RoomValue(i), {});
  ASSERT_TRUE(h.RunUntil([&] { return h.Heard(receiver).events.size() >= kEvents; }));
  // Payload i at position i rules out a lost, repeated or reordered event among the twenty.
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(h.Heard(receiver).events[i].payload.AsInt(), i);
  // rfind with position 0 matches only at the start of the line, so this asks that no line begins
  // with those words.
  for (const std::string& line : h.Heard(sender).lines)
    EXPECT_EQ(line.rfind("operation-failed", 0), std::string::npos) << line;
}

TEST(ServerProtocol, AReaderThatFallsBehindIsClosedInsteadOfGrowingTheServer) {
  server::ServerConfig config = LoopbackConfig();
  // Each event carries 1000 characters, so fewer than 70 of them fill this queue. The rate limits
  // are lifted so that the flood is not held back before it gets there.
  config.limits.max_queued_bytes = 64 * 1024;
  config.rate_limits.room_per_connection = {1e6, 1e6};
  config.rate_limits.room_per_account = {1e6, 1e6};
  Running s(config);
  const uint16_t port = s.port();
  std::string sender_id, reader_id;
  const std::string sender_token = RoomToken(port, "sender", &sender_id);
  const std::string reader_token = RoomToken(port, "reader", &reader_id);
  RawWebSocket sender(port), reader(port);
  ASSERT_TRUE(sender.Authenticate(sender_id, sender_token));
  ASSERT_TRUE(reader.Authenticate(reader_id, reader_token));
  sender.Text(R"({"op":"create","name":"S","nickname":"s"})");
  ASSERT_TRUE(sender.NextOf("joined"));
  reader.Text(R"({"op":"join","name":"S","nickname":"r"})");
  ASSERT_TRUE(reader.NextOf("joined"));
  // The reader stops reading; the socket buffers fill, then the queue.
  const std::string event = services::net::EncodeRequest(
      services::room_request::RaiseEvent{50, platform::RoomValue(std::string(1000, 'x')), false});
  // Some 20 MB in all, far more than the queue limit, so that the socket buffers between server
  // and reader overflow as well.
  for (int i = 0; i < 20000; ++i) sender.Text(event);
  sender.Text(R"({"op":"ping","t":9})");
  // The pong shows that the sender is still served after its flood; the reader's trouble does not
  // spread to it.
  ASSERT_TRUE(sender.NextOf("pong"));
  // Nothing may be read from the reader before this point, because reading would drain the buffers
  // and the server might never have to close it.
  EXPECT_TRUE(MetricsShow(port, "zelmora_slow_consumers_closed_total 1\n"));
  // What the reader gets is what was written before the close, then the close.
  while (reader.Next()) {
  }
  EXPECT_EQ(reader.reason().code, websocket::close_code::policy_error);
  ExpectHealthy(port);
}

TEST(ServerProtocol, StoppingFinishesWritesAndClosesEveryConnection) {
  // Held by pointer so that the test can destroy the server itself and time it, with the client's
  // socket still open.
  auto s = std::make_unique<Running>();
  const uint16_t port = s->port();
  std::string user;
  const std::string token = RoomToken(port, "dev", &user);
  RawWebSocket ws(port);
  ASSERT_TRUE(ws.Authenticate(user, token));
  ws.Text(R"({"op":"join_lobby"})");
  EXPECT_TRUE(ws.NextOf("room_list"));
  const auto started = std::chrono::steady_clock::now();
  s->server.Stop();
  EXPECT_FALSE(ws.Next());
  EXPECT_EQ(ws.reason().code, websocket::close_code::going_away);
  // The destructor calls Stop() a second time and then waits for the server to finish, so the
  // three seconds below cover the whole shutdown.
  s.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST(ServerProtocol, MetricsCountPlayersRoomsAndEvents) {
  Running s;
  const uint16_t port = s.port();
  std::string alice_id, bob_id;
  const std::string alice_token = RoomToken(port, "ma", &alice_id);
  const std::string bob_token = RoomToken(port, "mb", &bob_id);
  RawWebSocket alice(port), bob(port);
  ASSERT_TRUE(alice.Authenticate(alice_id, alice_token));
  ASSERT_TRUE(bob.Authenticate(bob_id, bob_token));
  alice.Text(R"({"op":"create","name":"M","nickname":"a"})");
  ASSERT_TRUE(alice.NextOf("joined"));
  bob.Text(R"({"op":"join","name":"M","nickname":"b"})");
  ASSERT_TRUE(bob.NextOf("joined"));
  for (int i = 0; i < 3; ++i) alice.Text(R"({"op":"raise_event","code":50,"payload":{"s":"6;0"}})");
  // Waiting until bob has heard all three events ensures they were relayed before the metrics are
  // read.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(bob.NextOf("event"));
  // Refused requests are counted by kind, every one (they are logged once).
  for (int i = 0; i < 2; ++i) {
    // Bob is already in room M, so joining it again is refused.
    bob.Text(R"({"op":"join","name":"M","nickname":"b"})");
    ASSERT_TRUE(bob.NextOf("request_failed"));
  }
  ASSERT_TRUE(MetricsShow(port, "zelmora_rooms 1\n"));  // a tick counts the rooms
  // One reading serves all the checks, so every line is judged against the same moment.
  const std::string metrics = HttpCall(port, http::verb::get, "/metrics").body;
  // Where a value is known, the line break is part of the search, so that 3 cannot match 30. The
  // duration series are searched without a value because their counts vary. Create stays at 0, as
  // alice's successful request is not a refusal.
  for (const char* line :
       {"zelmora_events_relayed_total 3\n", "zelmora_rooms 1\n", "zelmora_players 2\n",
        "zelmora_room_requests_refused_total{request=\"Join\"} 2\n",
        "zelmora_room_requests_refused_total{request=\"Create\"} 0\n",
        "zelmora_connections{kind=\"websocket\"} 2\n", "# TYPE zelmora_connections gauge",
        "zelmora_request_duration_seconds_count{kind=\"room\"}",
        "zelmora_request_duration_seconds_bucket{kind=\"http\",le=\"+Inf\"}"})
    EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
}

}  // namespace
}  // namespace zelmora::net_testing
