#pragma once
// One process hosting the room service, the backend and the local social
// network for any number of devices, connected by simulated links. A test
// world (or the headless simulator) holds one host, adds its devices, and
// calls Tick with its clock; the client adapters (InProcRoomClient,
// InProcBackendClient, InProcSocialLogin) talk to the logic through it.
//
// Faults a test can cause: latency and jitter per device and direction, a
// dropped room connection, a paused device (in the background it sends no
// keep-alives), and backend calls that fail.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/backend/backend_logic.h"
#include "services/backend/local_social_identity_provider.h"
#include "services/backend/memory_backend_store.h"
#include "services/backend/token_issuer.h"
#include "services/inproc/device_link.h"
#include "services/inproc/network_simulator.h"
#include "services/rooms/room_service_logic.h"

namespace zelmora::services {

using DeviceId = int;

enum class BackendCall {
  LoginWithCustomId,
  LoginWithSocial,
  LinkSocial,
  GetUserData,
  UpdateUserData,
  UpdateDisplayName,
  GetRoomServiceToken,
  Logout,
  ClaimReward,
  IssueRewardProof,
};

struct LinkTimings {
  int64_t up_ms = 0;    // device to services
  int64_t down_ms = 0;  // services to device
  int64_t jitter_ms = 0;
};

struct ServiceHostConfig {
  // Signs session tickets and room-service tokens (shared by backend and rooms).
  std::string signing_key;
  // Signs the local social network's access tokens.
  std::string social_signing_key;
  // rooms.app_id should be one of backend.room_service_app_ids.
  BackendConfig backend;
  RoomServiceConfig rooms;
  // How often a device in the foreground sends a keep-alive (a ping).
  int64_t keep_alive_interval_ms = 250;
  // Seeds the jitter.
  uint64_t seed = 1;
};

// Takes the room service's notices for one device's current connection.
class RoomNoticeReceiver {
 public:
  virtual ~RoomNoticeReceiver() = default;
  virtual void Receive(ConnectionId connection, const RoomNotice& notice) = 0;
};

class ServiceHost : private RoomNoticeSink {
 public:
  enum class Channel { Rooms, Backend };

  explicit ServiceHost(ServiceHostConfig config, LogSink log = MakeStderrLogSink("services"));
  ~ServiceHost() override;

  // `link` must outlive the host and every client of the device.
  DeviceId AddDevice(std::string name, DeviceLink& link);
  const std::string& DeviceName(DeviceId device) const;

  void SetTimings(DeviceId device, LinkTimings timings);
  // The device loses its room connection: the service treats its player as
  // gone (inactive leave, the place kept as a lost connection's), messages
  // under way are lost, and the device hears OnDisconnected(ConnectionLost)
  // on its next frame. For `outage_ms` after that the device has no network:
  // its room requests are lost and every connection it opens fails after
  // kConnectFailMs with ConnectionLost.
  void DropConnection(DeviceId device, int64_t outage_ms = 0);
  static constexpr int64_t kConnectFailMs = 1000;
  // A paused device sends no keep-alives; the service drops it once it has
  // been silent longer than its keep-alive setting.
  void SetPaused(DeviceId device, bool paused);
  bool IsPaused(DeviceId device) const;
  // The next `times` calls of `call` from the device fail with
  // ServiceUnavailable and never reach the backend.
  void FailBackendCall(DeviceId device, BackendCall call, int times = 1);

  // Advances the services to `now_ms`: keep-alives, deliveries, time to live
  // and keep-alive expiry. Results reach a device on its next frame.
  void Tick(int64_t now_ms);
  int64_t now_ms() const { return network_.clock_ms(); }
  // The first time at which Tick would do anything: a keep-alive, a
  // delivery, a failing connection, the room service's own tick.
  int64_t NextDueMs() const;

  RoomServiceLogic& rooms() { return rooms_; }
  BackendLogic& backend() { return backend_; }
  LocalSocialIdentityProvider& social() { return social_; }
  MemoryBackendStore& store() { return store_; }
  TokenIssuer& tokens() { return tokens_; }
  const LogSink& log() const { return log_; }

  // --- for the client adapters ---------------------------------------------

  // Opens a room connection for the device; its notices go to `receiver`.
  ConnectionId OpenRoomConnection(DeviceId device, std::weak_ptr<RoomNoticeReceiver> receiver);
  void SendRoomRequest(DeviceId device, ConnectionId connection, RoomRequest request);
  // Runs `work` at the services after the device's uplink delay.
  void SendUp(DeviceId device, Channel channel, std::function<void(int64_t now_ms)> work);
  // Posts `task` to the device after the downlink delay.
  // `quiet`: the task only keeps the connection's books (DeviceLink::PostQuiet).
  void SendDown(DeviceId device, Channel channel, std::function<void()> task, bool quiet = false);
  // Runs `task` at the services as soon as they are between two requests
  // (the next Tick at the latest): for what must not run inside one.
  void RunSoon(std::function<void(int64_t now_ms)> task);
  // Posts `task` to the device at once (local events such as a lost link).
  void PostLocal(DeviceId device, std::function<void()> task);
  // True, once per armed failure, when the call must fail.
  bool ConsumeFailure(DeviceId device, BackendCall call);
  // The device's clock in milliseconds.
  int64_t DeviceNowMs(DeviceId device) const;

 private:
  // The services' own link to themselves, without delay (RunSoon).
  NetworkSimulator::LinkId soon_ = 0;
  struct Device {
    std::string name;
    DeviceLink* link = nullptr;
    NetworkSimulator::LinkId up[2] = {0, 0};
    NetworkSimulator::LinkId down[2] = {0, 0};
    ConnectionId connection = 0;
    std::weak_ptr<RoomNoticeReceiver> receiver;
    bool paused = false;
    int64_t last_keep_alive_ms = 0;
    std::map<BackendCall, int> failures;
    int64_t offline_until_ms = 0;
  };
  struct FailingConnect {
    DeviceId device = 0;
    ConnectionId connection = 0;
    int64_t at_ms = 0;
  };

  bool Offline(const Device& d) const { return now_ms() < d.offline_until_ms; }
  void FailConnects(int64_t now_ms);

  void Deliver(ConnectionId connection, RoomNotice notice) override;

  ServiceHostConfig config_;
  LogSink log_;
  TokenIssuer tokens_;
  MemoryBackendStore store_;
  LocalSocialIdentityProvider social_;
  BackendLogic backend_;
  RoomServiceLogic rooms_;
  NetworkSimulator network_;
  std::vector<Device> devices_;
  std::map<ConnectionId, DeviceId> connection_owner_;
  std::vector<FailingConnect> failing_connects_;
};

}  // namespace zelmora::services
