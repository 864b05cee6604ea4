/*
 * Turns room requests and notices into JSON frames and back. Encoding visits the variant, picks
 * the ToJson overload of the held type and dumps the tree. Decoding parses the text, reads the
 * "op" or "ev" name, and lets a chain of name tests fill the matching struct through a
 * FieldReader; the reader keeps the failure, so its ok() is checked after the fields are read.
 * Nested objects get readers of their own, whose errors are handed outward with a prefix.
 * raise_event requests and event notices first try a path without a tree and fall back to the
 * general one.
 */
#include "services/net/room_protocol.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "services/net/json_fields.h"

namespace zelmora::services::net {
namespace {

namespace rq = room_request;
namespace rn = room_notice;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
// Upper bound given to Int() wherever the result is cast to int, so the cast cannot change the
// number.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Indexed by the value of RoomRequestKind, so the names must stand in the enum's order. The assert
// below compares only the count; the order has to be kept by hand. These names travel in
// "request_failed" and "error" frames, so renaming one changes the protocol.
constexpr std::array<const char*, 12> kKindNames = {
    "Authenticate", "JoinLobby",     "LeaveLobby", "JoinRandom", "Create",     "Join",
    "Leave",        "SetProperties", "SetFlags",   "SetMaster",  "RaiseEvent", "SetKeepAlive"};
static_assert(kKindNames.size() == static_cast<size_t>(RoomRequestKind::SetKeepAlive) + 1);

// Finds an enum value by asking to_string for the name of each value from 0 to N - 1, so no second
// name table is needed. This relies on the enumerators being numbered from zero without gaps, and
// on N being the last one plus one.
template <class Enum, size_t N, class Name>
std::optional<Enum> EnumFromName(std::string_view name, Name to_string) {
  for (size_t i = 0; i < N; ++i)
    if (name == to_string(static_cast<Enum>(i))) return static_cast<Enum>(i);
  return std::nullopt;
}

// The search ends at StakeNotPaid. An error code added after it is recognised only when this bound
// is moved to the new last one.
std::optional<RoomErrorCode> ErrorCodeFromName(std::string_view name) {
  return EnumFromName<RoomErrorCode, static_cast<size_t>(RoomErrorCode::StakeNotPaid) + 1>(
      name, [](RoomErrorCode c) { return platform::ToString(c); });
}

// Bounded by ConnectionLost in the same way: it has to stay the last cause, or the bound must
// follow.
std::optional<DisconnectCause> CauseFromName(std::string_view name) {
  return EnumFromName<DisconnectCause, static_cast<size_t>(DisconnectCause::ConnectionLost) + 1>(
      name, [](DisconnectCause c) { return platform::ToString(c); });
}

// --- requests ----------------------------------------------------------------

Json OptionsToJson(const RoomOptions& o) {
  return Json{{"max_players", o.max_players},
              {"is_visible", o.is_visible},
              {"is_open", o.is_open},
              {"player_ttl_ms", o.player_ttl_ms},
              {"custom_properties", PropertiesToJson(o.custom_properties)},
              {"lobby_property_keys", o.lobby_property_keys}};
}

// Reads the nested "options" object with its own reader. The initial values of RoomOptions serve
// as fallbacks for max_players, is_visible and is_open, so those defaults are kept in one place.
RoomOptions OptionsFromJson(FieldReader& outer) {
  RoomOptions o;
  const Json& object = outer.Object("options", false);
  FieldReader f(object);
  o.max_players = static_cast<int>(f.Int("max_players", 0, kInt32Max, false, o.max_players));
  o.is_visible = f.Bool("is_visible", o.is_visible);
  o.is_open = f.Bool("is_open", o.is_open);
  o.player_ttl_ms = static_cast<int>(f.Int("player_ttl_ms", 0, kInt32Max, false, 0));
  o.custom_properties = f.Properties("custom_properties", false);
  o.lobby_property_keys = f.TextList("lobby_property_keys");
  // Callers look only at the outer reader, so a problem inside the options would go unnoticed
  // without this hand-over. The prefix tells which object the field belongs to.
  if (!f.ok()) outer.Fail("options: " + f.error());
  return o;
}

Json ToJson(const rq::Authenticate& r) {
  return {{"op", "authenticate"},
          {"protocol", kRoomProtocolVersion},
          {"user_id", r.user_id},
          {"parameters", r.parameters}};
}
Json ToJson(const rq::JoinLobby& r) {
  Json j = {{"op", "join_lobby"}};
  // Written only when set; the decoder takes a missing "changes" as false, so both forms mean the
  // same.
  if (r.changes) j["changes"] = true;
  return j;
}
Json ToJson(const rq::LeaveLobby&) {
  return {{"op", "leave_lobby"}};
}
Json ToJson(const rq::JoinRandom& r) {
  return {{"op", "join_random"},
          {"expected", PropertiesToJson(r.expected)},
          {"expected_max_players", r.expected_max_players},
          {"nickname", r.nickname}};
}
Json ToJson(const rq::Create& r) {
  return {{"op", "create"},
          {"name", r.name},
          {"options", OptionsToJson(r.options)},
          {"nickname", r.nickname}};
}
Json ToJson(const rq::Join& r) {
  return {{"op", "join"}, {"name", r.name}, {"nickname", r.nickname}};
}
Json ToJson(const rq::Leave& r) {
  return {{"op", "leave"}, {"become_inactive", r.become_inactive}};
}
Json ToJson(const rq::SetProperties& r) {
  return {{"op", "set_properties"}, {"changes", PropertiesToJson(r.changes)}};
}
// An unset flag is left out instead of being sent as false, because the decoder keeps "not
// mentioned" apart from false. Closing a room without touching its visibility gives just "op" and
// "open": false.
Json ToJson(const rq::SetFlags& r) {
  Json json = {{"op", "set_flags"}};
  if (r.open) json["open"] = *r.open;
  if (r.visible) json["visible"] = *r.visible;
  return json;
}
Json ToJson(const rq::SetMaster& r) {
  return {{"op", "set_master"}, {"actor", r.actor_number}};
}
Json ToJson(const rq::RaiseEvent& r) {
  return {{"op", "raise_event"},
          {"code", r.code},
          {"payload", ValueToJson(r.payload)},
          {"cache", r.add_to_cache}};
}
Json ToJson(const rq::SetKeepAlive& r) {
  return {{"op", "set_keep_alive"}, {"ms", r.keep_alive_ms}};
}
Json ToJson(const rq::Ping& r) {
  return {{"op", "ping"}, {"t", r.client_time_ms}};
}
Json ToJson(const rq::Disconnect&) {
  return {{"op", "disconnect"}};
}

// Reads the fields of one operation; `f` records the first problem.
std::optional<RoomRequest> RequestFromJson(const std::string& op, FieldReader& f) {
  // These names and field keys must match the ToJson overloads above. A bad field does not stop
  // the reading: the struct is still returned, and the caller has to drop it when f is not ok.
  if (op == "authenticate") {
    rq::Authenticate r;
    r.user_id = f.Text("user_id", false);
    r.parameters = f.TextMap("parameters");
    return r;
  }
  if (op == "join_lobby") return rq::JoinLobby{f.Bool("changes", false)};
  if (op == "leave_lobby") return rq::LeaveLobby{};
  if (op == "join_random") {
    rq::JoinRandom r;
    r.expected = f.Properties("expected", false);
    r.expected_max_players = static_cast<int>(f.Int("expected_max_players", 0, kInt32Max, false));
    r.nickname = f.Text("nickname");
    return r;
  }
  if (op == "create") {
    rq::Create r;
    r.name = f.Text("name", false);
    r.options = OptionsFromJson(f);
    r.nickname = f.Text("nickname");
    return r;
  }
  if (op == "join") {
    rq::Join r;
    r.name = f.Text("name");
    r.nickname = f.Text("nickname");
    return r;
  }
  if (op == "leave") return rq::Leave{f.Bool("become_inactive", false)};
  if (op == "set_properties") return rq::SetProperties{f.Properties("changes", true)};
  if (op == "set_flags") return rq::SetFlags{f.OptionalBool("open"), f.OptionalBool("visible")};
  if (op == "set_master")
    return rq::SetMaster{static_cast<int>(f.Int("actor", 0, kInt32Max, true))};
  if (op == "raise_event") {
    rq::RaiseEvent r;
    // The range 0 to 255 is that of uint8_t; without it the cast would wrap, and 256 would arrive
    // as event code 0.
    r.code = static_cast<uint8_t>(f.Int("code", 0, 255, true));
    r.payload = f.Value("payload");
    r.add_to_cache = f.Bool("cache", false);
    return r;
  }
  // Takes the whole int64 range, since the value is stored without narrowing; this decoder sets no
  // limit on the interval.
  if (op == "set_keep_alive") return rq::SetKeepAlive{f.Int("ms", kInt64Min, kInt64Max, true)};
  if (op == "ping") return rq::Ping{f.Int("t", kInt64Min, kInt64Max, false)};
  if (op == "disconnect") return rq::Disconnect{};
  // Empty means that the operation's name is unknown, and nothing else. The caller turns it into
  // "UnknownOperation", while field problems become "BadFrame".
  return std::nullopt;
}

// --- notices -----------------------------------------------------------------

Json PlayerToJson(const RoomPlayer& p) {
  return {{"actor", p.actor_number},
          {"nickname", p.nickname},
          {"user_id", p.user_id},
          {"inactive", p.is_inactive},
          {"connection_lost", p.connection_lost}};
}

// Shared by the single "player" object and the entries of a room's "players" list. It reports only
// into f, so the caller must check f and pass the error on.
RoomPlayer PlayerFromFields(FieldReader& f) {
  RoomPlayer p;
  p.actor_number = static_cast<int>(f.Int("actor", 0, kInt32Max, true));
  p.nickname = f.Text("nickname");
  p.user_id = f.Text("user_id");
  p.is_inactive = f.Bool("inactive", false);
  p.connection_lost = f.Bool("connection_lost", false);
  return p;
}

// Adds the key to the nested error, so a notice with a bad player reports "player: " followed by
// the field's problem.
RoomPlayer PlayerFromJson(FieldReader& outer, const char* key) {
  FieldReader f(outer.Object(key, true));
  RoomPlayer p = PlayerFromFields(f);
  if (!f.ok()) outer.Fail(std::string(key) + ": " + f.error());
  return p;
}

Json RoomToJson(const RoomSnapshot& r) {
  Json players = Json::array();
  for (const RoomPlayer& p : r.players) players.push_back(PlayerToJson(p));
  return {{"name", r.name},
          {"max_players", r.max_players},
          {"is_open", r.is_open},
          {"is_visible", r.is_visible},
          {"player_ttl_ms", r.player_ttl_ms},
          {"properties", PropertiesToJson(r.properties)},
          {"lobby_property_keys", r.lobby_property_keys},
          {"players", std::move(players)},
          {"master", r.master_actor}};
}

RoomSnapshot RoomFromJson(FieldReader& outer) {
  FieldReader f(outer.Object("room", true));
  RoomSnapshot r;
  r.name = f.Text("name");
  r.max_players = static_cast<int>(f.Int("max_players", 0, kInt32Max, true));
  r.is_open = f.Bool("is_open", true);
  r.is_visible = f.Bool("is_visible", true);
  r.player_ttl_ms = static_cast<int>(f.Int("player_ttl_ms", 0, kInt32Max, false));
  r.properties = f.Properties("properties", false);
  r.lobby_property_keys = f.TextList("lobby_property_keys");
  r.master_actor = static_cast<int>(f.Int("master", 0, kInt32Max, false));
  // A fresh reader for each entry keeps its error apart from the room's own. A bad entry is still
  // appended and the loop goes on, which does no harm because the failure makes the whole notice
  // be dropped. Such an error reaches the outer reader as "room: players: ...".
  for (const Json& item : f.Objects("players")) {
    FieldReader pf(item);
    r.players.push_back(PlayerFromFields(pf));
    if (!pf.ok()) f.Fail("players: " + pf.error());
  }
  if (!f.ok()) outer.Fail("room: " + f.error());
  return r;
}

Json RoomInfoToJson(const RoomInfo& r) {
  return {{"name", r.name},
          {"player_count", r.player_count},
          {"max_players", r.max_players},
          {"is_open", r.is_open},
          {"properties", PropertiesToJson(r.properties)}};
}

Json ToJson(const rn::Connected&) {
  return {{"ev", "connected"}};
}
Json ToJson(const rn::Disconnected& n) {
  return {{"ev", "disconnected"}, {"cause", platform::ToString(n.cause)}, {"message", n.message}};
}
Json ToJson(const rn::JoinedLobby&) {
  return {{"ev", "joined_lobby"}};
}
Json ToJson(const rn::LeftLobby&) {
  return {{"ev", "left_lobby"}};
}
Json ToJson(const rn::RoomList& n) {
  Json rooms = Json::array();
  for (const RoomInfo& r : n.rooms) rooms.push_back(RoomInfoToJson(r));
  return {{"ev", "room_list"}, {"rooms", std::move(rooms)}};
}
Json ToJson(const rn::RoomListChanged& n) {
  Json updated = Json::array();
  for (const RoomInfo& r : n.updated) updated.push_back(RoomInfoToJson(r));
  return {{"ev", "room_list_changed"}, {"updated", std::move(updated)}, {"removed", n.removed}};
}
Json ToJson(const rn::Created&) {
  return {{"ev", "created"}};
}
Json ToJson(const rn::Joined& n) {
  return {{"ev", "joined"},
          {"room", RoomToJson(n.room)},
          {"actor", n.local_actor},
          {"cached_events", n.cached_events}};
}
Json ToJson(const rn::RequestFailed& n) {
  return {{"ev", "request_failed"},
          {"request", RequestKindName(n.request)},
          {"code", platform::ToString(n.error.code)},
          {"message", n.error.message}};
}
Json ToJson(const rn::LeftRoom&) {
  return {{"ev", "left_room"}};
}
Json ToJson(const rn::PlayerEntered& n) {
  return {{"ev", "player_entered"}, {"player", PlayerToJson(n.player)}};
}
Json ToJson(const rn::PlayerLeft& n) {
  return {{"ev", "player_left"}, {"player", PlayerToJson(n.player)}};
}
Json ToJson(const rn::MasterSwitched& n) {
  return {{"ev", "master_switched"}, {"actor", n.actor_number}};
}
Json ToJson(const rn::PropertiesChanged& n) {
  return {{"ev", "properties_changed"}, {"changed", PropertiesToJson(n.changed)}};
}
Json ToJson(const rn::FlagsChanged& n) {
  return {{"ev", "flags_changed"}, {"open", n.open}, {"visible", n.visible}};
}
Json ToJson(const rn::Event& n) {
  return {{"ev", "event"},
          {"code", n.code},
          {"payload", ValueToJson(n.payload)},
          {"sender", n.sender_actor}};
}
Json ToJson(const rn::Pong& n) {
  return {{"ev", "pong"}, {"t", n.client_time_ms}};
}
Json ToJson(const rn::Redirected& n) {
  return {{"ev", "redirected"}, {"address", n.address}, {"token", n.token}};
}

// Declared ahead because NoticeFromJson calls it. The default key stands here, so the definition
// below must not repeat it.
std::vector<RoomInfo> RoomListFromJson(FieldReader& outer, const char* key = "rooms");

// Mirrors RequestFromJson: empty for an unknown notice name, otherwise a struct that counts only
// while f is ok. "error" frames never get here, as NoticeFromObject handles them first.
std::optional<RoomNotice> NoticeFromJson(const std::string& ev, FieldReader& f) {
  if (ev == "connected") return rn::Connected{};
  if (ev == "disconnected") {
    rn::Disconnected n;
    const std::string cause = f.Text("cause");
    // A cause this build cannot name fails the frame, unlike an unknown error code in
    // "request_failed", which is replaced by a general one.
    if (auto c = CauseFromName(cause))
      n.cause = *c;
    else
      f.Fail(fmt::format("unknown disconnect cause \"{}\"", cause));
    n.message = f.Text("message", false);
    return n;
  }
  if (ev == "redirected") return rn::Redirected{f.Text("address"), f.Text("token")};
  if (ev == "joined_lobby") return rn::JoinedLobby{};
  if (ev == "left_lobby") return rn::LeftLobby{};
  if (ev == "room_list") return rn::RoomList{RoomListFromJson(f)};
  // Braces evaluate their items from left to right, so when both lists are bad, the problem in
  // "updated" is met before the one in "removed".
  if (ev == "room_list_changed")
    return rn::RoomListChanged{RoomListFromJson(f, "updated"), f.TextList("removed")};
  if (ev == "created") return rn::Created{};
  if (ev == "joined") {
    rn::Joined n;
    n.room = RoomFromJson(f);
    n.local_actor = static_cast<int>(f.Int("actor", 0, kInt32Max, true));
    n.cached_events = static_cast<int>(f.Int("cached_events", 0, kInt32Max, false));
    return n;
  }
  if (ev == "request_failed") {
    rn::RequestFailed n;
    const std::string kind = f.Text("request");
    if (auto k = RequestKindFromName(kind))
      n.request = *k;
    else
      f.Fail(fmt::format("unknown request kind \"{}\"", kind));
    const std::string code = f.Text("code");
    // Codes this client does not know (a newer server) still fail the request.
    n.error.code = ErrorCodeFromName(code).value_or(RoomErrorCode::InvalidRequest);
    n.error.message = f.Text("message", false);
    return n;
  }
  if (ev == "left_room") return rn::LeftRoom{};
  if (ev == "player_entered") return rn::PlayerEntered{PlayerFromJson(f, "player")};
  if (ev == "player_left") return rn::PlayerLeft{PlayerFromJson(f, "player")};
  if (ev == "master_switched")
    return rn::MasterSwitched{static_cast<int>(f.Int("actor", 0, kInt32Max, true))};
  if (ev == "properties_changed") return rn::PropertiesChanged{f.Properties("changed", true)};
  if (ev == "flags_changed") return rn::FlagsChanged{f.Bool("open", true), f.Bool("visible", true)};
  if (ev == "event") {
    rn::Event n;
    n.code = static_cast<uint8_t>(f.Int("code", 0, 255, true));
    n.payload = f.Value("payload");
    n.sender_actor = static_cast<int>(f.Int("sender", 0, kInt32Max, true));
    return n;
  }
  if (ev == "pong") return rn::Pong{f.Int("t", kInt64Min, kInt64Max, false)};
  return std::nullopt;
}

// Gives up at the first bad room and returns an empty list, with the error stored in the outer
// reader under the list's key, for example "updated: ...". An empty result alone therefore does
// not tell a failure from an empty list; the outer reader does.
std::vector<RoomInfo> RoomListFromJson(FieldReader& outer, const char* key) {
  std::vector<RoomInfo> rooms;
  for (const Json& item : outer.Objects(key)) {
    FieldReader f(item);
    RoomInfo r;
    r.name = f.Text("name");
    r.player_count = static_cast<int>(f.Int("player_count", 0, kInt32Max, true));
    r.max_players = static_cast<int>(f.Int("max_players", 0, kInt32Max, true));
    r.is_open = f.Bool("is_open", true);
    r.properties = f.Properties("properties", false);
    if (!f.ok()) {
      outer.Fail(std::string(key) + ": " + f.error());
      return {};
    }
    rooms.push_back(std::move(r));
  }
  return rooms;
}

// --- the event fast paths ------------------------------------------------------
//
// Events are nearly all the traffic, so the raise_event request and the event
// notice are read and written without a JSON tree. The reader takes only the
// plain form (printable ASCII texts without escapes, integers as JSON writes
// them, each known key at most once, nothing else) and leaves everything else
// to the general path, so a frame decodes to the same request either way and
// every error message comes from one place.

class PlainReader {
 public:
  // Keeps only a view: the frame's text must outlive the reader and the views that Text() returns.
  explicit PlainReader(std::string_view text) : s_(text) {}

  // Consumes c if it is the next character after white space. On a mismatch nothing but white
  // space is skipped, so the caller can go on to try another form at the same place.
  bool Eat(char c) {
    SkipSpace();
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool AtEnd() {
    SkipSpace();
    return i_ == s_.size();
  }
  // Returns the characters between the quotes as a view into the frame, without a copy. Failing in
  // the middle leaves the position inside the text, which is fine because the callers then give up
  // the fast path.
  std::optional<std::string_view> Text() {
    if (!Eat('"')) return std::nullopt;
    const size_t start = i_;
    for (; i_ < s_.size(); ++i_) {
      const char c = s_[i_];
      // The length leaves out the closing quote and the increment steps past it. For "op" with its
      // quotes at the start of the text, start is 1, the closing quote is at 3, the length is 2
      // and reading goes on at 4.
      if (c == '"') return s_.substr(start, i_++ - start);
      // Bytes above 0x7f are refused whether char is signed or not: as negative numbers they are
      // below 0x20, as positive ones above 0x7e.
      if (c < 0x20 || c > 0x7e || c == '\\') return std::nullopt;
    }
    return std::nullopt;
  }
  // At most ten digits, no leading zero, no fraction or exponent (the
  // caller's next Eat fails on those), no "-0".
  std::optional<int64_t> Int() {
    SkipSpace();
    const bool negative = i_ < s_.size() && s_[i_] == '-';
    if (negative) ++i_;
    const size_t start = i_;
    int64_t value = 0;
    // Ten digits hold every int32 and stay far below the int64 limit, so the sum cannot overflow.
    // Callers still have to check the range they need.
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9' && i_ - start < 10)
      value = value * 10 + (s_[i_++] - '0');
    const size_t digits = i_ - start;
    // Refuses an empty number, "-0" and leading zeros such as "07", but lets a plain "0" through.
    if (digits == 0 || (s_[start] == '0' && (digits > 1 || negative))) return std::nullopt;
    // An eleventh digit means that the number was cut short. Without this check 12345678901 would
    // be seen as 1234567890 with a stray 1 behind it.
    if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') return std::nullopt;
    return negative ? -value : value;
  }
  // Does not look at what follows the word; in "nullx" the x is caught by the caller's next Eat.
  // The position never passes the end of the text, so substr gives an empty view there and does
  // not throw.
  bool Word(std::string_view word) {
    SkipSpace();
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }
  // null, {"i": int32} or {"s": text}.
  std::optional<RoomValue> Value() {
    if (Word("null")) return RoomValue();
    if (!Eat('{')) return std::nullopt;
    const std::optional<std::string_view> key = Text();
    if (!key || !Eat(':')) return std::nullopt;
    std::optional<RoomValue> value;
    if (*key == "i") {
      const std::optional<int64_t> n = Int();
      // Ten digits can exceed an int32: 2147483648 passes Int() but leaves value empty here, and
      // the general path decides about the frame.
      if (n && *n >= std::numeric_limits<int32_t>::min() && *n <= kInt32Max)
        value = RoomValue(static_cast<int32_t>(*n));
    } else if (*key == "s") {
      if (const std::optional<std::string_view> text = Text())
        value = RoomValue(std::string(*text));
    }
    // Closing right after one member refuses objects with a second key, such as both "i" and "s".
    if (!value || !Eat('}')) return std::nullopt;
    return value;
  }

 private:
  void SkipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

// Reads the keys in any order in one pass. "op" and "code" are required; "payload" and "cache"
// keep the initial values of RaiseEvent when missing. An empty result is no verdict on the frame:
// DecodeRequest then hands the same text to the general path, which finds the error, if there is
// one, and words it.
std::optional<rq::RaiseEvent> DecodePlainRaiseEvent(std::string_view text) {
  PlainReader r(text);
  if (!r.Eat('{')) return std::nullopt;
  rq::RaiseEvent event;
  bool op = false, code = false, payload = false, cache = false;
  do {
    const std::optional<std::string_view> key = r.Text();
    if (!key || !r.Eat(':')) return std::nullopt;
    // The flag is part of the condition, so a repeated key matches no branch and ends in the final
    // else.
    if (*key == "op" && !op) {
      const std::optional<std::string_view> name = r.Text();
      if (!name || *name != "raise_event") return std::nullopt;
      op = true;
    } else if (*key == "code" && !code) {
      const std::optional<int64_t> n = r.Int();
      if (!n || *n < 0 || *n > 255) return std::nullopt;
      event.code = static_cast<uint8_t>(*n);
      code = true;
    } else if (*key == "payload" && !payload) {
      std::optional<RoomValue> value = r.Value();
      if (!value) return std::nullopt;
      event.payload = std::move(*value);
      payload = true;
    } else if (*key == "cache" && !cache) {
      if (r.Word("true"))
        event.add_to_cache = true;
      else if (!r.Word("false"))
        return std::nullopt;
      cache = true;
    } else {
      return std::nullopt;
    }
  } while (r.Eat(','));
  // A comma before the closing brace has already failed in the loop, where a key must follow it.
  // AtEnd refuses anything but white space after the object.
  if (!r.Eat('}') || !r.AtEnd() || !op || !code) return std::nullopt;
  return event;
}

// Code 7 with the integer 3 from actor 2 becomes
// {"code":7,"ev":"event","payload":{"i":3},"sender":2}. A change to the keys in ToJson for Event
// must be made here too, or the two encoders part ways.
std::optional<std::string> EncodePlainEvent(const rn::Event& n) {
  // The bytes of the general encoder: keys in its (sorted) order, no spaces.
  std::string out = R"({"code":)";
  out.reserve(64 + n.payload.AsText().size());
  // to_string is needed because the code is a uint8_t: appending it directly would add one
  // character, not its digits.
  out += std::to_string(n.code);
  out += R"(,"ev":"event","payload":)";
  switch (n.payload.kind()) {
    case RoomValue::Kind::None:
      out += "null";
      break;
    case RoomValue::Kind::Int:
      out += R"({"i":)";
      out += std::to_string(n.payload.AsInt());
      out += '}';
      break;
    case RoomValue::Kind::Text:
      // The whole text is checked before any of it is appended. Quotes, backslashes, control
      // characters and bytes outside ASCII go to the general encoder, which knows how to escape.
      for (const char c : n.payload.AsText())
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return std::nullopt;
      out += R"({"s":")";
      out += n.payload.AsText();
      out += R"("})";
      break;
  }
  out += R"(,"sender":)";
  out += std::to_string(n.sender_actor);
  out += '}';
  return out;
}

namespace {

ProtocolError BadFrame(std::string message) {
  return {"BadFrame", std::move(message)};
}

}  // namespace

// The kind indexes the table directly, so it must be one of the enum's listed values.
const char* RequestKindName(RoomRequestKind kind) {
  return kKindNames[static_cast<size_t>(kind)];
}

std::optional<RoomRequestKind> RequestKindFromName(std::string_view name) {
  for (size_t i = 0; i < kKindNames.size(); ++i)
    if (name == kKindNames[i]) return static_cast<RoomRequestKind>(i);
  return std::nullopt;
}

std::string EncodeRequest(const RoomRequest& request) {
  // The visitor is generic, so an alternative added to RoomRequest without a ToJson overload does
  // not compile.
  return Dump(std::visit([](const auto& r) { return ToJson(r); }, request));
}

Decoded<RoomRequest> DecodeRequest(std::string_view text) {
  if (std::optional<rq::RaiseEvent> event = DecodePlainRaiseEvent(text))
    return {RoomRequest(std::move(*event)), {}};
  return DecodeRequestGeneral(text);
}

// The checks run from the outside in: one JSON object, then a readable "op", then a known
// operation, then its fields. Each error thus names the outermost problem, and an unknown
// operation is reported as such whatever else the frame holds.
Decoded<RoomRequest> DecodeRequestGeneral(std::string_view text) {
  std::optional<Json> json = ParseObject(text);
  if (!json) return {std::nullopt, BadFrame("a frame must be one JSON object")};
  FieldReader f(*json);
  const std::string op = f.Text("op");
  if (!f.ok()) return {std::nullopt, BadFrame(f.error())};
  std::optional<RoomRequest> request = RequestFromJson(op, f);
  if (!request)
    return {std::nullopt, {"UnknownOperation", fmt::format("unknown operation \"{}\"", op)}};
  if (op == "authenticate") {
    // The version is checked here because the Authenticate struct does not carry it. The full
    // integer range is allowed so that any other number, say 2, is answered with
    // "UnsupportedVersion" and not with a range error. The comparison waits for f to be ok, as a
    // failed read gives no version to compare.
    const int64_t version = f.Int("protocol", kInt64Min, kInt64Max, true);
    if (f.ok() && version != kRoomProtocolVersion)
      return {std::nullopt,
              {"UnsupportedVersion", fmt::format("protocol version {} is not supported (this "
                                                 "server speaks version {})",
                                                 version, kRoomProtocolVersion)}};
  }
  if (!f.ok()) return {std::nullopt, BadFrame(fmt::format("{}: {}", op, f.error()))};
  return {std::move(request), {}};
}

std::string EncodeNotice(const RoomNotice& notice) {
  // An event whose text needs escaping falls through to the general encoder, as do all other
  // notices.
  if (const auto* event = std::get_if<rn::Event>(&notice))
    if (std::optional<std::string> text = EncodePlainEvent(*event)) return std::move(*text);
  return EncodeNoticeGeneral(notice);
}

std::string EncodeNoticeGeneral(const RoomNotice& notice) {
  return Dump(std::visit([](const auto& n) { return ToJson(n); }, notice));
}

namespace {

Decoded<RoomNotice> NoticeFromObject(const Json& object) {
  FieldReader f(object);
  const std::string ev = f.Text("ev");
  if (!f.ok()) return {std::nullopt, BadFrame(f.error())};
  // An error frame is no RoomNotice, so it is handled before the lookup, which would call it
  // unknown. It is returned as an error with an empty value.
  if (ev == "error") {
    ProtocolError error{f.Text("code"), f.Text("message", false), std::nullopt};
    // Stays empty when the frame names no request or one not in the table.
    error.request = RequestKindFromName(f.Text("request", false));
    return {std::nullopt, std::move(error)};
  }
  std::optional<RoomNotice> notice = NoticeFromJson(ev, f);
  if (!notice) return {std::nullopt, BadFrame(fmt::format("unknown notice \"{}\"", ev))};
  if (!f.ok()) return {std::nullopt, BadFrame(fmt::format("{}: {}", ev, f.error()))};
  return {std::move(notice), {}};
}

}  // namespace

// Takes a single object only; a batched list is an error here and needs DecodeNotices.
Decoded<RoomNotice> DecodeNotice(std::string_view text) {
  std::optional<Json> json = ParseObject(text);
  if (!json) return {std::nullopt, BadFrame("a frame must be one JSON object")};
  return NoticeFromObject(*json);
}

std::vector<Decoded<RoomNotice>> DecodeNotices(std::string_view text) {
  // With exceptions off, broken text yields a discarded value that is neither object nor array, so
  // it ends in the last branch with one error.
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  std::vector<Decoded<RoomNotice>> out;
  if (json.is_object()) {
    out.push_back(NoticeFromObject(json));
  } else if (json.is_array()) {
    // A bad entry takes its place in the result as an error and does not affect its neighbours: a
    // list of a "created" notice and the number 5 gives one notice, then one error. An empty list
    // gives an empty result.
    for (const Json& item : json)
      out.push_back(item.is_object()
                        ? NoticeFromObject(item)
                        : Decoded<RoomNotice>{std::nullopt, BadFrame("a list entry is no object")});
  } else {
    out.push_back({std::nullopt, BadFrame("a frame must be a JSON object or a list of them")});
  }
  return out;
}

std::string EncodeProtocolError(const ProtocolError& error) {
  Json json = {{"ev", "error"}, {"code", error.code}, {"message", error.message}};
  // Left out when no request is concerned, which NoticeFromObject reads back as an empty kind.
  if (error.request) json["request"] = RequestKindName(*error.request);
  return Dump(json);
}

std::optional<RoomRequestKind> RequestKindOf(const RoomRequest& request) {
  // The variant's alternatives up to SetKeepAlive are listed in the order of
  // RoomRequestKind; Ping and Disconnect come after.
  static_assert(std::variant_size_v<RoomRequest> ==
                static_cast<size_t>(RoomRequestKind::SetKeepAlive) + 3);
  // SetKeepAlive is index 11 of 14 alternatives, so Ping at 12 and Disconnect at 13 give nothing.
  // For the others the index is the kind, which holds only while both lists keep the same order.
  if (request.index() > static_cast<size_t>(RoomRequestKind::SetKeepAlive)) return std::nullopt;
  return static_cast<RoomRequestKind>(request.index());
}

}  // namespace zelmora::services::net
