#pragma once
// The room service client of one device in an in-process world: implements
// the platform interface by sending requests to the host's room logic and
// applying its notices on the device's frames.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/room_service.h"
#include "services/inproc/service_host.h"

namespace zelmora::services {

class InProcRoomClient : public platform::RoomService {
 public:
  // `host` must outlive the client.
  InProcRoomClient(ServiceHost& host, DeviceId device);
  // A client destroyed while connected disconnects.
  ~InProcRoomClient() override;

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
  // Messages leave at once in process; nothing is ever queued here.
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

 private:
  class Core;

  bool Send(RoomRequest request);
  bool Ready() const;

  ServiceHost& host_;
  DeviceId device_;
  std::shared_ptr<Core> core_;
};

}  // namespace zelmora::services
