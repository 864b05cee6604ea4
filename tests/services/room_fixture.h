#pragma once
// Drives RoomServiceLogic directly: connections are plain ids and every
// notice lands in a per-connection inbox the test reads.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/rooms/room_service_logic.h"

namespace zelmora::services::testing {

inline constexpr const char* kAppId = "00000000-0000-4000-8000-000000000001";
inline constexpr const char* kSigningKey = "test-signing-key-0123456789abcdef";

class RecordingSink : public RoomNoticeSink {
 public:
  void Deliver(ConnectionId connection, RoomNotice notice) override {
    inbox[connection].push_back(std::move(notice));
  }
  // Every notice of type T the connection got since the last Clear.
  template <class T>
  std::vector<T> Of(ConnectionId connection) const {
    std::vector<T> out;
    auto it = inbox.find(connection);
    if (it == inbox.end()) return out;
    for (const RoomNotice& n : it->second)
      if (const T* t = std::get_if<T>(&n)) out.push_back(*t);
    return out;
  }
  template <class T>
  size_t Count(ConnectionId connection) const {
    return Of<T>(connection).size();
  }
  void Clear() { inbox.clear(); }

  std::map<ConnectionId, std::vector<RoomNotice>> inbox;
};

// Where every RoomsTest's logic keeps its rooms: memory unless a test
// program over another directory sets it.
inline std::function<std::unique_ptr<RoomDirectory>()>& DirectoryUnderTest() {
  static std::function<std::unique_ptr<RoomDirectory>()> make;
  return make;
}

class RoomsTest : public ::testing::Test {
 protected:
  RoomsTest() {
    // Tests that are not about keep-alive never ping.
    config.default_keep_alive_ms = 3'600'000;
    Rebuild();
  }

  // Makes a fresh logic with the current `config`.
  void Rebuild() {
    config.app_id = kAppId;
    logic.reset();
    logic = std::make_unique<RoomServiceLogic>(
        config, tokens, sink, LogSink{}, DirectoryUnderTest() ? DirectoryUnderTest()() : nullptr);
  }

  std::string TokenFor(const std::string& user, int64_t lifetime_ms = 60'000) {
    return tokens.Issue({"room", user, kAppId, now + lifetime_ms});
  }

  // An authenticated connection of `user`.
  ConnectionId Connect(const std::string& user) {
    const ConnectionId c = logic->Open(now);
    Do(c, room_request::Authenticate{user, {{"username", user}, {"Token", TokenFor(user)}}});
    EXPECT_EQ(sink.Count<room_notice::Connected>(c), 1u) << user;
    return c;
  }

  void Do(ConnectionId c, RoomRequest request) { logic->Handle(c, request, now); }

  // `c` creates a room and the test checks it got in.
  void Create(ConnectionId c, const std::string& name, RoomOptions options = {}) {
    Do(c, room_request::Create{name, options, "nick" + std::to_string(c)});
    ASSERT_EQ(sink.Count<room_notice::Joined>(c), 1u) << LastError(c);
  }
  void Join(ConnectionId c, const std::string& name) {
    Do(c, room_request::Join{name, "nick" + std::to_string(c)});
  }

  // The code of the last refusal `c` received, as text for messages.
  std::string LastError(ConnectionId c) const {
    const auto failures = sink.Of<room_notice::RequestFailed>(c);
    return failures.empty() ? "none" : failures.back().error.message;
  }
  std::optional<RoomErrorCode> LastErrorCode(ConnectionId c) const {
    const auto failures = sink.Of<room_notice::RequestFailed>(c);
    if (failures.empty()) return std::nullopt;
    return failures.back().error.code;
  }

  std::vector<std::string> ListedNames(ConnectionId c) const {
    const auto lists = sink.Of<room_notice::RoomList>(c);
    std::vector<std::string> names;
    if (!lists.empty())
      for (const RoomInfo& r : lists.back().rooms) names.push_back(r.name);
    return names;
  }

  TokenIssuer tokens{kSigningKey};
  RecordingSink sink;
  RoomServiceConfig config;
  std::unique_ptr<RoomServiceLogic> logic;
  int64_t now = 10'000;
};

}  // namespace zelmora::services::testing
