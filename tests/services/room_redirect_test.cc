// A node of a cluster sends a client asking for another node's room there,
// with a join token the other node takes; the directory is a stand-in that
// knows one room elsewhere and answers random joins when the test says.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "room_fixture.h"

namespace zelmora::services::testing {
namespace {

class ElsewhereDirectory final : public RoomDirectory {
 public:
  Room* Find(std::string_view name) override { return local_.Find(name); }
  Room& Add(const std::string& name, const RoomOptions& options) override {
    return local_.Add(name, options);
  }
  void Remove(std::string_view name) override { local_.Remove(name); }
  size_t Count() const override { return local_.Count(); }
  void ForEachByAge(const std::function<bool(Room&)>& visit) override {
    local_.ForEachByAge(visit);
  }
  int PlacesHeld(std::string_view user_id) const override { return local_.PlacesHeld(user_id); }
  void HoldPlace(const std::string& user_id) override { local_.HoldPlace(user_id); }
  void ReleasePlace(std::string_view user_id) override { local_.ReleasePlace(user_id); }

  std::optional<std::string> AddressHolding(std::string_view name) const override {
    if (name == "FAR" || listed.count(std::string(name))) return std::string("10.0.0.2:7350");
    return std::nullopt;
  }
  std::vector<ListedRoom> AllListedElsewhere() const override {
    std::vector<ListedRoom> all;
    for (const auto& [name, room] : listed) all.push_back(room);
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.order < b.order; });
    return all;
  }
  std::optional<ListedRoom> FindListedElsewhere(std::string_view name) const override {
    auto it = listed.find(std::string(name));
    if (it == listed.end()) return std::nullopt;
    return it->second;
  }
  void WatchElsewhere(std::function<void(const std::vector<std::string>&)> changed) override {
    watcher = std::move(changed);
  }
  // Another node's listed room changes (nullopt: it went), as the listener
  // hears it.
  void HearOf(const std::string& name, std::optional<ListedRoom> room) {
    if (room)
      listed[name] = *room;
    else
      listed.erase(name);
    watcher({name});
  }
  std::optional<std::string> AddressOfAnotherNode() const override { return other_node; }
  void NodeDraining() override { draining = true; }
  bool SeesOtherNodes() const override { return true; }
  void FindRandomElsewhere(const std::string&, const RoomProperties&, int,
                           std::function<void(std::optional<Elsewhere>)> done) override {
    asked.push_back(std::move(done));
  }

  // The answers the logic waits for, in the order it asked.
  std::vector<std::function<void(std::optional<Elsewhere>)>> asked;
  std::optional<std::string> other_node = "10.0.0.4:7350";
  std::map<std::string, ListedRoom> listed;
  std::function<void(const std::vector<std::string>&)> watcher;
  bool draining = false;

 private:
  MemoryRoomDirectory local_;
};

class RoomRedirectTest : public RoomsTest {
 protected:
  RoomRedirectTest() {
    auto directory = std::make_unique<ElsewhereDirectory>();
    directory_ = directory.get();
    logic =
        std::make_unique<RoomServiceLogic>(config, tokens, sink, LogSink{}, std::move(directory));
    logic->EnableRedirects(tokens);
  }

  // The one redirect `c` got, checked to carry a join token for `user`.
  room_notice::Redirected RedirectOf(ConnectionId c, const std::string& user) {
    const auto redirects = sink.Of<room_notice::Redirected>(c);
    EXPECT_EQ(redirects.size(), 1u);
    if (redirects.empty()) return {};
    EXPECT_EQ(tokens.Verify(redirects[0].token, "join", user, kAppId, now), TokenCheck::Valid);
    EXPECT_EQ(tokens.Verify(redirects[0].token, "join", user, kAppId,
                            now + RoomServiceLogic::kJoinTokenMs),
              TokenCheck::Expired)
        << "a join token is short-lived";
    return redirects[0];
  }

  ElsewhereDirectory* directory_;
};

TEST_F(RoomRedirectTest, AJoinByCodeOfAnotherNodesRoomIsSentThere) {
  const ConnectionId c = Connect("ann");
  Do(c, room_request::JoinLobby{true});
  Join(c, "FAR");
  EXPECT_EQ(RedirectOf(c, "ann").address, "10.0.0.2:7350");
  EXPECT_EQ(sink.Count<room_notice::LeftLobby>(c), 1u) << "a client sent on leaves the lobby";
  EXPECT_FALSE(LastErrorCode(c));
  Join(c, "NOWHERE");
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::RoomNotFound);
}

// Other nodes' rooms are in this node's lobby, after its own, and follow
// what the directory hears of them; joining one from the list is a join by
// name, which sends the client to its node.
TEST_F(RoomRedirectTest, TheLobbyListsOtherNodesRoomsAfterItsOwnAndFollowsThem) {
  const auto entry = [](const char* name, int players, int64_t order) {
    return RoomDirectory::ListedRoom{RoomInfo{name, players, 4, true, {{"m", "random"}}}, order};
  };
  directory_->listed["THERE2"] = entry("THERE2", 2, 7);
  directory_->listed["THERE1"] = entry("THERE1", 1, 3);
  const ConnectionId host = Connect("host");
  Create(host, "HERE", RoomOptions{});
  const ConnectionId w = Connect("watcher");
  Do(w, room_request::JoinLobby{true});
  EXPECT_EQ(ListedNames(w), (std::vector<std::string>{"HERE", "THERE1", "THERE2"}));

  struct Case {
    const char* what;
    const char* name;
    std::optional<RoomDirectory::ListedRoom> room;
    std::vector<std::string> updated, removed;
  };
  const std::vector<Case> cases = {
      {"a new room elsewhere", "THERE3", entry("THERE3", 1, 9), {"THERE3"}, {}},
      {"a player more", "THERE1", entry("THERE1", 2, 3), {"THERE1"}, {}},
      {"closed, hidden or removed", "THERE2", std::nullopt, {}, {"THERE2"}},
  };
  for (const Case& k : cases) {
    sink.Clear();
    now += 1000;  // within the member's lobby rate
    logic->Tick(now);
    directory_->HearOf(k.name, k.room);
    const auto changes = sink.Of<room_notice::RoomListChanged>(w);
    ASSERT_EQ(changes.size(), 1u) << k.what;
    std::vector<std::string> updated;
    for (const RoomInfo& r : changes[0].updated) updated.push_back(r.name);
    EXPECT_EQ(updated, k.updated) << k.what;
    EXPECT_EQ(changes[0].removed, k.removed) << k.what;
    if (k.room) {
      EXPECT_EQ(changes[0].updated.at(0), k.room->entry) << k.what;
    }
  }
  // The whole list, as a member that just came sees it.
  const ConnectionId late = Connect("late");
  Do(late, room_request::JoinLobby{false});
  EXPECT_EQ(ListedNames(late), (std::vector<std::string>{"HERE", "THERE1", "THERE3"}));
  // Chosen from the list: sent to the node holding it.
  Join(late, "THERE3");
  EXPECT_EQ(RedirectOf(late, "late").address, "10.0.0.2:7350");
}

TEST_F(RoomRedirectTest, AClientThatCameWithAJoinTokenIsNeverSentOn) {
  const std::string join = tokens.Issue({"join", "bob", kAppId, now + 5000});
  const ConnectionId c = logic->Open(now);
  Do(c, room_request::Authenticate{"bob", {{"username", "bob"}, {"Token", join}}});
  ASSERT_EQ(sink.Count<room_notice::Connected>(c), 1u) << "a join token authenticates";
  Join(c, "FAR");
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::RoomNotFound);
  Do(c, room_request::JoinRandom{{}, 0, "bob"});
  EXPECT_EQ(LastErrorCode(c), RoomErrorCode::NoMatchFound);
  EXPECT_TRUE(directory_->asked.empty());
  EXPECT_EQ(sink.Count<room_notice::Redirected>(c), 0u);

  // A join token for someone else, or of another purpose, is refused.
  const ConnectionId d = logic->Open(now);
  Do(d, room_request::Authenticate{"eve", {{"username", "eve"}, {"Token", join}}});
  EXPECT_EQ(sink.Count<room_notice::Connected>(d), 0u);
}

TEST_F(RoomRedirectTest, ARandomJoinWithNothingHereWaitsForTheOtherNodes) {
  struct Case {
    const char* what;
    std::optional<RoomDirectory::Elsewhere> answer;  // nullopt: no answer in time
    bool answered;
    bool redirected;
  };
  const std::vector<Case> cases = {
      {"a seat on another node", RoomDirectory::Elsewhere{"R9", "10.0.0.3:7350"}, true, true},
      {"no room anywhere", std::nullopt, true, false},
      {"the other nodes silent", std::nullopt, false, false},
  };
  const RoomOptions plain;
  int n = 0;
  for (const Case& k : cases) {
    const std::string user = "u" + std::to_string(n++);
    const ConnectionId c = Connect(user);
    directory_->asked.clear();
    Do(c, room_request::JoinRandom{{{"pc", 100}}, 0, user});
    ASSERT_EQ(directory_->asked.size(), 1u) << k.what;
    EXPECT_EQ(sink.Count<room_notice::RequestFailed>(c), 0u) << k.what << ": no answer yet";
    // Another entry while the answer is due is refused.
    Do(c, room_request::Create{"", plain, user});
    EXPECT_EQ(LastErrorCode(c), RoomErrorCode::InvalidRequest) << k.what;
    if (k.answered)
      directory_->asked[0](k.answer);
    else
      logic->Tick(now + RoomServiceLogic::kSeekTimeoutMs + 1);
    if (k.redirected) {
      EXPECT_EQ(RedirectOf(c, user).address, "10.0.0.3:7350") << k.what;
    } else {
      EXPECT_EQ(LastErrorCode(c), RoomErrorCode::NoMatchFound) << k.what;
      EXPECT_EQ(sink.Count<room_notice::Redirected>(c), 0u) << k.what;
    }
    // A late answer after the timeout changes nothing.
    if (!k.answered) directory_->asked[0](RoomDirectory::Elsewhere{"R9", "10.0.0.3:7350"});
    EXPECT_EQ(sink.Count<room_notice::Redirected>(c), k.redirected ? 1u : 0u) << k.what;
    // The connection can enter a room again.
    Do(c, room_request::Create{"", plain, user});
    EXPECT_EQ(sink.Count<room_notice::Joined>(c), 1u) << k.what << ": " << LastError(c);
  }
}

TEST_F(RoomRedirectTest, ADrainingNodeSendsNewRoomsAwayAndKeepsItsOwn) {
  const ConnectionId host = Connect("host");
  RoomOptions options;
  options.max_players = 2;
  Create(host, "OLD", options);
  logic->Drain();
  EXPECT_TRUE(directory_->draining) << "the other nodes are told";

  const ConnectionId c = Connect("cat");
  const RoomOptions plain;
  Do(c, room_request::Create{"", plain, "cat"});
  EXPECT_EQ(RedirectOf(c, "cat").address, "10.0.0.4:7350");
  EXPECT_EQ(logic->RoomCount(), 1u);
  // The rooms it has play on: they still take their players.
  const ConnectionId d = Connect("dan");
  Join(d, "OLD");
  EXPECT_EQ(sink.Count<room_notice::Joined>(d), 1u) << LastError(d);

  // With no other node to send it to, a create is refused.
  directory_->other_node.reset();
  const ConnectionId e = Connect("eve");
  Do(e, room_request::Create{"", plain, "eve"});
  EXPECT_EQ(LastErrorCode(e), RoomErrorCode::ServiceFull);
  EXPECT_EQ(logic->RoomCount(), 1u);
}

}  // namespace
}  // namespace zelmora::services::testing
