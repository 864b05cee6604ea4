#pragma once
// A room-service client's view of its connection as of the last delivered
// callback, and its listeners: applies each notice from the service to the
// view, then tells the listeners. Main thread only.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/room_service.h"
#include "services/rooms/room_messages.h"
#include "services/service_log.h"

namespace zelmora::services {

class RoomClientState {
 public:
  enum class Phase { Disconnected, Connecting, Ready };

  // `now_ms` is the clock pings are stamped with; `name` prefixes log lines.
  RoomClientState(LogSink log, std::string name, std::function<int64_t()> now_ms);

  void AddListener(platform::RoomServiceListener* listener);
  void RemoveListener(platform::RoomServiceListener* listener);

  // Calls `f` on every listener, tolerating listeners (or the whole client)
  // removed by an earlier listener of the same round.
  template <class F>
  void Notify(F&& f) {
    const std::vector<platform::RoomServiceListener*> round = listeners_;
    for (platform::RoomServiceListener* l : round) {
      if (detached) return;
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
    }
  }

  void Apply(const RoomNotice& notice);
  // A notice that could not be read arrived while cached events were still
  // due: it counts as one of them, so that the end of the cache is still
  // told.
  void SkipUnreadable();
  // Forgets the connection: disconnected, outside lobby and room.
  void Reset();

  Phase phase = Phase::Disconnected;
  bool in_lobby = false;
  std::optional<platform::RoomSnapshot> room;
  int local_actor = 0;
  // A join or creation is under way.
  bool joining = false;
  int round_trip_ms = 0;
  // Events still to come from the room's cache after the last join.
  int cached_events_left = 0;
  // The lobby's list as the last list and the changes after it make it.
  std::vector<platform::RoomInfo> lobby_rooms;
  // Set when the client is destroyed: nothing is told any more.
  bool detached = false;

 private:
  void On(const room_notice::Connected& n);
  void On(const room_notice::Disconnected& n);
  void On(const room_notice::JoinedLobby& n);
  void On(const room_notice::LeftLobby& n);
  void On(const room_notice::RoomList& n);
  void On(const room_notice::RoomListChanged& n);
  void On(const room_notice::Created& n);
  void On(const room_notice::Joined& n);
  void On(const room_notice::RequestFailed& n);
  void On(const room_notice::LeftRoom& n);
  void On(const room_notice::PlayerEntered& n);
  void On(const room_notice::PlayerLeft& n);
  void On(const room_notice::MasterSwitched& n);
  void On(const room_notice::PropertiesChanged& n);
  void On(const room_notice::FlagsChanged& n);
  void On(const room_notice::Event& n);
  void On(const room_notice::Pong& n);
  // The client's transport follows a redirect; the game sees nothing of it.
  void On(const room_notice::Redirected&) {}

  LogSink log_;
  std::string name_;
  std::function<int64_t()> now_ms_;
  std::vector<platform::RoomServiceListener*> listeners_;
};

}  // namespace zelmora::services
