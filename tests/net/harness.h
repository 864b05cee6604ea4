#pragma once
// Devices that talk to the services through one transport, so the same test
// runs against the in-process transport and a real zelmora-server on
// loopback. Each device has a room client, a backend client and a listener
// that records what it heard; RunUntil steps the devices' frames.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../services/world.h"
#include "server/server.h"
#include "services/net/net_backend_client.h"
#include "services/net/net_room_client.h"
#include "services/net/network_thread.h"

namespace zelmora::net_testing {

using services::testing::kWorldApp;
using services::testing::kWorldTitle;
using services::testing::RecordingListener;

class Harness {
 public:
  virtual ~Harness() = default;
  virtual size_t AddDevice() = 0;
  virtual platform::RoomService& Rooms(size_t device) = 0;
  virtual platform::Backend& Backend(size_t device) = 0;
  virtual RecordingListener& Heard(size_t device) = 0;
  // In the background a device sends no keep-alives.
  virtual void SetBackground(size_t device, bool background) = 0;
  // Runs frames until `done` holds; false when it did not within `limit_ms`
  // (simulated time in process, real time over the network).
  virtual bool RunUntil(const std::function<bool()>& done, int64_t limit_ms = 5000) = 0;
  // Lets `ms` pass with frames running.
  void Settle(int64_t ms) {
    RunUntil([] { return false; }, ms);
  }
  virtual const char* Name() const = 0;
};

// --- in process ----------------------------------------------------------------

class InProcHarness : public Harness {
 public:
  InProcHarness() : world_(0) {}

  size_t AddDevice() override {
    auto d = std::make_unique<services::testing::WorldDevice>();
    d->id = world_.host.AddDevice("device" + std::to_string(world_.devices.size()), d->link);
    d->rooms = std::make_unique<services::InProcRoomClient>(world_.host, d->id);
    d->backend = std::make_unique<services::InProcBackendClient>(world_.host, d->id);
    d->rooms->AddListener(&d->heard);
    d->link.now_ms = world_.now;
    world_.devices.push_back(std::move(d));
    return world_.devices.size() - 1;
  }
  platform::RoomService& Rooms(size_t i) override { return *world_[i].rooms; }
  platform::Backend& Backend(size_t i) override { return *world_[i].backend; }
  RecordingListener& Heard(size_t i) override { return world_[i].heard; }
  void SetBackground(size_t i, bool background) override {
    world_.host.SetPaused(world_[i].id, background);
  }
  bool RunUntil(const std::function<bool()>& done, int64_t limit_ms = 5000) override {
    for (int64_t passed = 0; passed < limit_ms; passed += 10) {
      if (done()) return true;
      world_.Advance(10);
    }
    return done();
  }
  const char* Name() const override { return "inproc"; }

 private:
  services::testing::World world_;
};

// --- over the network ------------------------------------------------------------

// A device's main-thread queue: the network thread posts, RunUntil drains.
class TaskQueue {
 public:
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_all();
  }
  // Runs what was posted before this call.
  void Drain() {
    std::deque<std::function<void()>> frame;
    {
      std::lock_guard lock(mutex_);
      frame.swap(tasks_);
    }
    for (auto& task : frame) task();
  }
  void WaitBriefly() {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, std::chrono::milliseconds(2), [this] { return !tasks_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

inline server::ServerConfig LoopbackConfig() {
  server::ServerConfig config = server::DefaultServerConfig();
  config.listen_host = "127.0.0.1";
  config.listen_port = 0;
  config.threads = 2;
  config.signing_key = "test-signing-key-0123456789abcdef0123456789";
  config.backend.title_id = kWorldTitle;
  config.backend.room_service_app_ids = {kWorldApp};
  config.rooms.app_id = kWorldApp;
  config.tick_interval_ms = 20;
  config.local_social = true;
  // The in-process transport has no rate limits; the cases here stay far
  // below these, and the limits have tests of their own.
  config.rate_limits.room_per_connection = {10000, 10000};
  config.rate_limits.room_per_account = {10000, 10000};
  return config;
}

class NetHarness : public Harness {
 public:
  explicit NetHarness(server::ServerConfig config = LoopbackConfig())
      : NetHarness(std::vector<server::ServerConfig>{std::move(config)}) {}
  // Several servers (the nodes of a cluster); devices talk to the first
  // unless AddDeviceOn says otherwise.
  explicit NetHarness(std::vector<server::ServerConfig> configs) {
    for (server::ServerConfig& config : configs) {
      servers_.push_back(std::make_unique<server::Server>(std::move(config), services::LogSink{}));
      servers_.back()->Start();
      addresses_.push_back("ws://127.0.0.1:" + std::to_string(servers_.back()->port()));
    }
  }
  ~NetHarness() override {
    devices_.clear();
    for (auto& server : servers_) server->Stop();
    for (auto& server : servers_) server->Wait();
  }

  size_t AddDevice() override { return AddDeviceOn(0); }
  // A device whose clients talk to server `node`.
  size_t AddDeviceOn(size_t node) {
    const std::string& address = addresses_.at(node);
    auto d = std::make_unique<Device>();
    d->network = std::make_shared<services::net::NetworkThread>();
    services::net::MainThreadPost post = [q = &d->queue](std::function<void()> task) {
      q->Post(std::move(task));
    };
    services::net::NetRoomClientOptions room_options;
    room_options.server = address;
    room_options.ping_interval_ms = 200;
    d->rooms = std::make_unique<services::net::NetRoomClient>(d->network, room_options, post);
    d->backend = std::make_unique<services::net::NetBackendClient>(
        d->network, services::net::NetBackendOptions{address}, post);
    d->rooms->AddListener(&d->heard);
    devices_.push_back(std::move(d));
    return devices_.size() - 1;
  }
  platform::RoomService& Rooms(size_t i) override { return *devices_[i]->rooms; }
  platform::Backend& Backend(size_t i) override { return *devices_[i]->backend; }
  RecordingListener& Heard(size_t i) override { return devices_[i]->heard; }
  void SetBackground(size_t i, bool background) override {
    devices_[i]->rooms->SetBackground(background);
  }
  bool RunUntil(const std::function<bool()>& done, int64_t limit_ms = 5000) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto& d : devices_) d->queue.Drain();
      if (done()) return true;
      if (!devices_.empty()) devices_.front()->queue.WaitBriefly();
    }
    for (auto& d : devices_) d->queue.Drain();
    return done();
  }
  const char* Name() const override { return "network"; }

  server::Server& server(size_t node = 0) { return *servers_.at(node); }
  const std::string& address(size_t node = 0) const { return addresses_.at(node); }

 private:
  struct Device {
    TaskQueue queue;
    std::shared_ptr<services::net::NetworkThread> network;
    std::unique_ptr<services::net::NetRoomClient> rooms;
    std::unique_ptr<services::net::NetBackendClient> backend;
    RecordingListener heard;
    // Clients go before the queue they post to and the thread they run on.
    ~Device() {
      rooms.reset();
      backend.reset();
      network.reset();
    }
  };

  std::vector<std::unique_ptr<server::Server>> servers_;
  std::vector<std::string> addresses_;
  std::vector<std::unique_ptr<Device>> devices_;
};

// A new device logged in as a guest (`device_id`) and connected to the room
// service with its token, the way the game does it; false in `ready` when
// that took too long.
inline size_t ConnectedGuest(Harness& h, const std::string& device_id, bool* ready = nullptr);

// The same for a device already added: true once it is connected.
inline bool ConnectGuest(Harness& h, size_t d, const std::string& device_id) {
  platform::Backend& backend = h.Backend(d);
  platform::RoomService& rooms = h.Rooms(d);
  backend.LoginWithCustomId(
      {kWorldTitle, device_id, true, device_id + "/guest-secret-0123456789"},
      [&backend, &rooms](const platform::LoginResult& login) {
        backend.GetRoomServiceToken(
            kWorldApp,
            [&rooms, id = login.player_id](const std::string& token) {
              rooms.SetAuthValues({id, {{"username", id}, {"Token", token}}});
              rooms.SetNickname(id);
              rooms.Connect();
            },
            nullptr);
      },
      nullptr);
  return h.RunUntil([&] { return rooms.IsConnectedAndReady(); });
}

inline size_t ConnectedGuest(Harness& h, const std::string& device_id, bool* ready) {
  const size_t d = h.AddDevice();
  const bool connected = ConnectGuest(h, d, device_id);
  if (ready) *ready = connected;
  return d;
}

}  // namespace zelmora::net_testing
