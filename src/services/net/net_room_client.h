#pragma once
// The room service over a WebSocket to zelmora-server (docs/PROTOCOL.md),
// implementing the same platform interface as the in-process client, over
// any transport (transport.h). Requests leave as soon as they are made; every notice and
// callback runs on the device's main thread through `post`, in the order the
// server sent them.
//
// A dropped connection is reported as OnDisconnected(ConnectionLost) and the
// client is ready for Connect() again; it never reconnects by itself (the
// game decides, and does at once). A redirect from a node of a cluster (the
// room lives on another node) is followed unseen: the client connects there
// with the join token it was given and repeats the request. While in the background (SetBackground)
// the client sends no keep-alives, so the server applies the keep-alive that
// SetKeepAliveInBackground set.

#include <memory>
#include <string>

#include "platform/room_service.h"
#include "services/net/transport.h"
#include "services/rooms/room_messages.h"
#include "services/service_log.h"

namespace zelmora::services::net {

struct NetRoomClientOptions {
  // "ws://HOST:PORT".
  std::string server;
  // How often a keep-alive ping goes out in the foreground.
  int64_t ping_interval_ms = 1000;
  int64_t connect_timeout_ms = 5000;
  // Names the client in log lines.
  std::string name = "net";
};

class NetRoomClient : public platform::RoomService {
 public:
  NetRoomClient(std::shared_ptr<Transport> network, NetRoomClientOptions options,
                MainThreadPost post, LogSink log = {});
  // A client destroyed while connected disconnects; nothing it started calls
  // back afterwards.
  ~NetRoomClient() override;

  void AddListener(platform::RoomServiceListener* listener) override;
  void RemoveListener(platform::RoomServiceListener* listener) override;

  void SetAuthValues(platform::RoomAuthValues auth) override;
  bool Connect() override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool IsConnectedAndReady() const override;
  bool InLobby() const override;
  bool InRoom() const override;

  void SetNickname(std::string nickname) override;
  const std::string& Nickname() const override;
  void SetKeepAliveInBackground(double seconds) override;
  int RoundTripMs() const override;
  // Requests leave at once; nothing waits in a queue of the client's own.
  void SendOutgoingCommands() override {}

  bool JoinLobby() override;
  bool LeaveLobby() override;
  bool JoinRandomRoom(const platform::RoomProperties& expected,
                      int expected_max_players = 0) override;
  bool CreateRoom(const std::string& name, const platform::RoomOptions& options) override;
  bool JoinRoom(const std::string& name) override;
  bool LeaveRoom(bool become_inactive = false) override;

  const platform::RoomSnapshot* CurrentRoom() const override;
  int LocalActorNumber() const override;
  bool IsMasterClient() const override;

  bool SetRoomProperties(const platform::RoomProperties& changes) override;
  bool SetRoomOpen(bool open) override;
  bool SetRoomVisible(bool visible) override;
  bool SetMasterClient(int actor_number) override;
  bool RaiseEvent(uint8_t code, const platform::EventPayload& payload,
                  const platform::RaiseEventOptions& options) override;

  // The app went to the background (true) or came back (false).
  void SetBackground(bool background);

 private:
  class Core;

  bool Send(const RoomRequest& request);
  // Sends a request that enters a room, kept to repeat after a redirect.
  bool SendEntry(const RoomRequest& request);
  bool Ready() const;

  std::shared_ptr<Core> core_;
};

}  // namespace zelmora::services::net
