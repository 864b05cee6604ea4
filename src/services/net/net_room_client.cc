/*
 * Keeps one WebSocket link to the room server and presents it as a room service. Requests are
 * checked against RoomClientState, encoded and handed to the link; frames coming back are decoded
 * where they arrive and posted to the main thread, where Core applies them to that state. Each
 * link gets a generation number, and posted link reports carrying an older one are ignored.
 * Connect must come first, and requests for lobbies and rooms are turned down until the phase is
 * Ready.
 */
#include "services/net/net_room_client.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "services/net/room_protocol.h"
#include "services/rooms/room_client_state.h"

namespace zelmora::services::net {
namespace {

// Steady, so a change of the wall clock cannot distort a measured interval. Pings carry this time,
// and RoomClientState is given the same clock.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The main-thread side: the view of the connection and the current link.
class NetRoomClient::Core : public std::enable_shared_from_this<Core> {
 public:
  // state is built from this->options because the parameter has been moved from by then; this
  // relies on options being declared before state.
  Core(std::shared_ptr<Transport> network, NetRoomClientOptions options, MainThreadPost post,
       LogSink log)
      : network(std::move(network)),
        options(std::move(options)),
        post(std::move(post)),
        log(log),
        state(log, this->options.name, SteadyMs) {}

  // Connects to `server` ("ws://HOST:PORT"), authenticating with `auth`
  // (its token replaced by `token` when one is given) and sending `then`
  // right after.
  void Open(const std::string& server, const std::string& token = {},
            std::optional<RoomRequest> then = std::nullopt) {
    const uint64_t generation = ++current;
    const std::optional<ServerAddress> address = ParseServerAddress(server);
    std::weak_ptr<Core> weak = weak_from_this();
    if (!address) {
      post([weak, generation, server = options.server] {
        if (auto core = weak.lock())
          core->Lost(generation, fmt::format("\"{}\" is not a server address", server));
      });
      return;
    }
    // The handlers capture copies and a weak pointer, and lock it only in the posted part, so they
    // touch Core on the main thread alone.
    MessageLink::Handlers handlers;
    // Frames are decoded where they arrive (the network thread for Beast).
    handlers.message = [weak, generation, post = post](std::string_view text) {
      // One frame may hold several notices. Each is posted on its own, so when one of them causes
      // a redirect or a close, the rest no longer match the generation.
      for (Decoded<RoomNotice>& decoded : DecodeNotices(text)) {
        if (decoded.value) {
          post([weak, generation, notice = std::move(*decoded.value)] {
            if (auto core = weak.lock()) core->Deliver(generation, notice);
          });
        } else {
          post([weak, generation, error = std::move(decoded.error)] {
            if (auto core = weak.lock()) core->Refused(generation, error);
          });
        }
      }
    };
    handlers.lost = [weak, generation, post = post](std::string reason) {
      post([weak, generation, reason = std::move(reason)] {
        if (auto core = weak.lock()) core->Lost(generation, reason);
      });
    };
    MessageLink::Options link_options;
    link_options.address = *address;
    link_options.path = std::string(kRoomServicePath);
    link_options.connect_timeout_ms = options.connect_timeout_ms;
    link_options.ping_interval_ms = options.ping_interval_ms;
    link_options.ping_frame = [] { return EncodeRequest(room_request::Ping{SteadyMs()}); };
    link = network->OpenLink(std::move(link_options), std::move(handlers));
    room_request::Authenticate authenticate{auth.user_id, auth.parameters};
    // Replaces the token in this copy only; auth keeps the original for the next Connect.
    if (!token.empty()) authenticate.parameters["Token"] = token;
    // Order matters: authentication goes first, then the keep-alive, which each new link must be
    // told again, then the request repeated after a redirect.
    std::vector<std::string> first = {EncodeRequest(authenticate)};
    if (keep_alive_ms) first.push_back(EncodeRequest(room_request::SetKeepAlive{*keep_alive_ms}));
    if (then) first.push_back(EncodeRequest(*then));
    link->Start(std::move(first));
    if (background) link->SetPinging(false);
  }

  void Close() {
    ++current;  // nothing the old link still says is applied
    if (link) link->Close();
    link.reset();
  }

  void Deliver(uint64_t generation, const RoomNotice& notice) {
    // detached covers a client destroyed inside one of its own listener calls, while the posted
    // work still holds Core.
    if (generation != current || state.detached) return;
    if (const auto* redirect = std::get_if<room_notice::Redirected>(&notice))
      return Follow(*redirect);
    // The node a redirect led to greets as a new connection; the game is
    // still connected and waits for its room.
    if (following && std::holds_alternative<room_notice::Connected>(notice)) {
      following = false;
      return;
    }
    // Arriving in a room ends the chain, so the next entry may again follow three redirects.
    if (std::holds_alternative<room_notice::Joined>(notice)) redirects = 0;
    state.Apply(notice);
  }

  // The room lives on another node: go there and ask again, unseen by the
  // game. A chain of redirects that never ends in a room is a fault of the
  // cluster, reported as a lost connection.
  void Follow(const room_notice::Redirected& redirect) {
    constexpr int kMostRedirects = 3;
    // With a limit of 3, the third redirect in a row is followed and the fourth (redirects is then
    // 4) gives up. Without an earlier entry request there is nothing to repeat.
    if (!last_entry || ++redirects > kMostRedirects) {
      Log(log, LogSeverity::Warning,
          fmt::format("room client {}: redirect to {} not followed", options.name,
                      redirect.address));
      // Closing makes the link's own loss report stale, so the disconnect is applied to the state
      // here.
      Close();
      if (state.phase != RoomClientState::Phase::Disconnected)
        state.Apply(room_notice::Disconnected{platform::DisconnectCause::ConnectionLost,
                                              "redirected without end"});
      return;
    }
    Log(log, LogSeverity::Info,
        fmt::format("room client {}: the room is on the node at {}; following", options.name,
                    redirect.address));
    // The phase is left as it is, so IsConnected stays true while the client moves between nodes.
    if (link) link->Close();
    link.reset();
    following = true;
    Open("ws://" + redirect.address, redirect.token, last_entry);
  }

  void Refused(uint64_t generation, const ProtocolError& error) {
    if (generation != current || state.detached) return;
    // Right after joining, an unreadable frame is most likely a cached event.
    if (!error.request) state.SkipUnreadable();
    Log(log, LogSeverity::Warning,
        fmt::format("room client {}: the server refused a frame: {} ({})", options.name,
                    error.message, error.code));
    if (!error.request) return;
    // A refused request still owes its caller a failure callback.
    const platform::RoomErrorCode code = error.code == "RateLimited"
                                             ? platform::RoomErrorCode::ServiceFull
                                             : platform::RoomErrorCode::InvalidRequest;
    state.Apply(room_notice::RequestFailed{*error.request, {code, error.message}});
  }

  void Lost(uint64_t generation, const std::string& reason) {
    if (generation != current || state.detached) return;
    // Reset before the state hears of the loss: a listener that connects again from within Apply
    // must not have its new link cleared afterwards.
    link.reset();
    if (state.phase == RoomClientState::Phase::Disconnected) return;
    state.Apply(room_notice::Disconnected{platform::DisconnectCause::ConnectionLost, reason});
  }

  std::shared_ptr<Transport> network;
  NetRoomClientOptions options;
  MainThreadPost post;
  LogSink log;
  RoomClientState state;
  std::shared_ptr<MessageLink> link;
  uint64_t current = 0;
  platform::RoomAuthValues auth;
  std::string nickname;
  std::optional<int64_t> keep_alive_ms;
  bool background = false;
  // The last request that enters a room, repeated where a redirect leads.
  std::optional<RoomRequest> last_entry;
  // A redirect is being followed; redirects in a row since the last join.
  bool following = false;
  int redirects = 0;
};

NetRoomClient::NetRoomClient(std::shared_ptr<Transport> network, NetRoomClientOptions options,
                             MainThreadPost post, LogSink log)
    : core_(std::make_shared<Core>(std::move(network), std::move(options), std::move(post),
                                   std::move(log))) {}

NetRoomClient::~NetRoomClient() {
  // Set first so that nothing arriving later reaches a listener. The goodbye is then sent before
  // Close, which drops the link that Send needs.
  core_->state.detached = true;
  if (core_->state.phase != RoomClientState::Phase::Disconnected) Send(room_request::Disconnect{});
  core_->Close();
}

void NetRoomClient::AddListener(platform::RoomServiceListener* listener) {
  core_->state.AddListener(listener);
}

void NetRoomClient::RemoveListener(platform::RoomServiceListener* listener) {
  core_->state.RemoveListener(listener);
}

void NetRoomClient::SetAuthValues(platform::RoomAuthValues auth) {
  core_->auth = std::move(auth);
}

bool NetRoomClient::Connect() {
  if (core_->state.phase != RoomClientState::Phase::Disconnected) return false;
  // Set before Open, because Lost stays silent while the phase is Disconnected.
  core_->state.phase = RoomClientState::Phase::Connecting;
  // A link lost in the middle of a redirect leaves following set, and the next Connected would
  // then be swallowed.
  core_->following = false;
  core_->redirects = 0;
  core_->Open(core_->options.server);
  return true;
}

void NetRoomClient::Disconnect() {
  if (core_->state.phase == RoomClientState::Phase::Disconnected) return;
  Send(room_request::Disconnect{});
  core_->Close();
  core_->state.Reset();
  // Close has made the link's own reports stale, so the listeners are told from here, in a posted
  // step. That step checks detached but not the generation, which Close has just raised.
  core_->post([weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock(); core && !core->state.detached)
      core->state.Notify([](platform::RoomServiceListener& l) {
        l.OnDisconnected(platform::DisconnectCause::ClientRequest);
      });
  });
}

// True from Connect on, even before the server has answered; IsConnectedAndReady waits for the
// Ready phase.
bool NetRoomClient::IsConnected() const {
  return core_->state.phase != RoomClientState::Phase::Disconnected;
}
bool NetRoomClient::IsConnectedAndReady() const {
  return Ready();
}
bool NetRoomClient::InLobby() const {
  return core_->state.in_lobby;
}
bool NetRoomClient::InRoom() const {
  return core_->state.room.has_value();
}
bool NetRoomClient::Ready() const {
  return core_->state.phase == RoomClientState::Phase::Ready;
}

void NetRoomClient::SetNickname(std::string nickname) {
  core_->nickname = std::move(nickname);
}
const std::string& NetRoomClient::Nickname() const {
  return core_->nickname;
}

void NetRoomClient::SetKeepAliveInBackground(double seconds) {
  // Rounded to whole milliseconds: 1.5 becomes 1500 and 0.0004 becomes 0. The value is kept for
  // later links, so it can be set before Connect.
  core_->keep_alive_ms = static_cast<int64_t>(std::llround(seconds * 1000.0));
  if (IsConnected()) Send(room_request::SetKeepAlive{*core_->keep_alive_ms});
}

int NetRoomClient::RoundTripMs() const {
  return core_->state.round_trip_ms;
}

void NetRoomClient::SetBackground(bool background) {
  core_->background = background;
  if (core_->link) core_->link->SetPinging(!background);
}

// True means the frame was handed to the link, not that the server got it; false means there is no
// link.
bool NetRoomClient::Send(const RoomRequest& request) {
  if (!core_->link) return false;
  core_->link->Send(EncodeRequest(request));
  return true;
}

bool NetRoomClient::SendEntry(const RoomRequest& request) {
  if (!Send(request)) return false;
  // Kept only once sent; Follow repeats it, nickname included, on the next node.
  core_->last_entry = request;
  return true;
}

bool NetRoomClient::JoinLobby() {
  return Ready() && !InRoom() && Send(room_request::JoinLobby{true});
}

bool NetRoomClient::LeaveLobby() {
  return Ready() && core_->state.in_lobby && Send(room_request::LeaveLobby{});
}

bool NetRoomClient::JoinRandomRoom(const platform::RoomProperties& expected,
                                   int expected_max_players) {
  // One entry at a time: a second is refused while joining is set. CreateRoom and JoinRoom keep
  // the same rule.
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return SendEntry(room_request::JoinRandom{expected, expected_max_players, core_->nickname});
}

bool NetRoomClient::CreateRoom(const std::string& name, const platform::RoomOptions& options) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return SendEntry(room_request::Create{name, options, core_->nickname});
}

bool NetRoomClient::JoinRoom(const std::string& name) {
  if (!Ready() || InRoom() || core_->state.joining) return false;
  core_->state.joining = true;
  return SendEntry(room_request::Join{name, core_->nickname});
}

bool NetRoomClient::LeaveRoom(bool become_inactive) {
  return Ready() && InRoom() && Send(room_request::Leave{become_inactive});
}

const platform::RoomSnapshot* NetRoomClient::CurrentRoom() const {
  // Points into the state, not to a copy, so it must not be kept past a later notice, which can
  // change or clear the room.
  return core_->state.room ? &*core_->state.room : nullptr;
}

int NetRoomClient::LocalActorNumber() const {
  return core_->state.local_actor;
}

bool NetRoomClient::IsMasterClient() const {
  return core_->state.room && core_->state.room->master_actor == core_->state.local_actor;
}

bool NetRoomClient::SetRoomProperties(const platform::RoomProperties& changes) {
  return Ready() && InRoom() && Send(room_request::SetProperties{changes});
}

bool NetRoomClient::SetRoomOpen(bool open) {
  // The flag that is not being changed stays nullopt, so the request names only the other one.
  return Ready() && InRoom() && Send(room_request::SetFlags{open, std::nullopt});
}

bool NetRoomClient::SetRoomVisible(bool visible) {
  return Ready() && InRoom() && Send(room_request::SetFlags{std::nullopt, visible});
}

bool NetRoomClient::SetMasterClient(int actor_number) {
  return Ready() && InRoom() && Send(room_request::SetMaster{actor_number});
}

bool NetRoomClient::RaiseEvent(uint8_t code, const platform::EventPayload& payload,
                               const platform::RaiseEventOptions& options) {
  // Of the options, only add_to_room_cache goes out with the request.
  return Ready() && InRoom() &&
         Send(room_request::RaiseEvent{code, payload, options.add_to_room_cache});
}

}  // namespace zelmora::services::net
