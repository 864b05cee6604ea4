/*
 * Connects the devices to the room service, the backend and the social provider, all driven by one
 * simulated clock. Device requests go up and results come down over separate links per channel,
 * and Tick makes both move. Each device has at most one current room connection, and its id
 * decides which notices are still forwarded. A lost connection is closed at the service and
 * reported to the device by a posted task.
 */
#include "services/inproc/service_host.h"

#include <algorithm>
#include <cmath>

namespace zelmora::services {
namespace {

// DropConnection clears up[0] and down[0] directly, so Rooms has to stay at 0.
size_t Index(ServiceHost::Channel channel) {
  return channel == ServiceHost::Channel::Rooms ? 0 : 1;
}

}  // namespace

ServiceHost::ServiceHost(ServiceHostConfig config, LogSink log)
    : config_(std::move(config)),
      log_(std::move(log)),
      tokens_(config_.signing_key),
      social_(config_.social_signing_key, store_),
      backend_(config_.backend, store_, tokens_, social_, log_),
      rooms_(config_.rooms, tokens_, *this, log_),
      network_(config_.seed) {
  // Made in the body because soon_ is declared before network_. Its delays stay 0.
  soon_ = network_.AddLink();
}

// A task queued during a delivery runs after that delivery returns, within the same RunUntil,
// behind messages sent earlier for the same time.
void ServiceHost::RunSoon(std::function<void(int64_t now_ms)> task) {
  network_.Send(soon_, now_ms(), std::move(task));
}

ServiceHost::~ServiceHost() = default;

// The id is the index into devices_. Adding a device may move the stored ones, so a Device
// reference must not be kept across this call.
DeviceId ServiceHost::AddDevice(std::string name, DeviceLink& link) {
  Device d;
  d.name = std::move(name);
  d.link = &link;
  for (size_t c = 0; c < 2; ++c) {
    d.up[c] = network_.AddLink();
    d.down[c] = network_.AddLink();
  }
  devices_.push_back(std::move(d));
  return static_cast<DeviceId>(devices_.size() - 1);
}

const std::string& ServiceHost::DeviceName(DeviceId device) const {
  return devices_[device].name;
}

void ServiceHost::SetTimings(DeviceId device, LinkTimings timings) {
  for (size_t c = 0; c < 2; ++c) {
    network_.SetDelay(devices_[device].up[c], timings.up_ms, timings.jitter_ms);
    network_.SetDelay(devices_[device].down[c], timings.down_ms, timings.jitter_ms);
  }
}

void ServiceHost::DropConnection(DeviceId device, int64_t outage_ms) {
  Device& d = devices_[device];
  // An outage is never shortened: with one lasting until 5000, a further drop at 2000 for 1000 ms
  // leaves 5000.
  d.offline_until_ms = std::max(d.offline_until_ms, now_ms() + outage_ms);
  network_.Clear(d.up[0]);
  network_.Clear(d.down[0]);
  const ConnectionId connection = d.connection;
  // Cleared before Close, so Deliver no longer forwards notices for this connection and the device
  // hears of the loss from the task below.
  d.connection = 0;
  if (connection == 0) return;
  rooms_.Close(connection, DisconnectCause::ConnectionLost, now_ms());
  PostLocal(device, [receiver = d.receiver, connection] {
    if (auto r = receiver.lock())
      r->Receive(connection, room_notice::Disconnected{DisconnectCause::ConnectionLost,
                                                       "the connection was dropped"});
  });
}

void ServiceHost::SetPaused(DeviceId device, bool paused) {
  devices_[device].paused = paused;
}

bool ServiceHost::IsPaused(DeviceId device) const {
  return devices_[device].paused;
}

void ServiceHost::FailBackendCall(DeviceId device, BackendCall call, int times) {
  // Failures add up: arming 1 and then 2 makes the next 3 calls fail.
  devices_[device].failures[call] += times;
}

bool ServiceHost::ConsumeFailure(DeviceId device, BackendCall call) {
  auto& failures = devices_[device].failures;
  auto it = failures.find(call);
  if (it == failures.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

// Pings are queued first so that, without delay, they reach the room service before its own tick
// looks at the time. The second RunUntil delivers what FailConnects and the room tick have just
// sent, if it is already due.
void ServiceHost::Tick(int64_t now_ms) {
  for (size_t i = 0; i < devices_.size(); ++i) {
    Device& d = devices_[i];
    if (d.connection == 0 || d.paused || !rooms_.IsOpen(d.connection)) continue;
    // With the last ping at 1000 and an interval of 250, the next goes out at 1250. A long gap
    // between ticks yields one ping, not one per missed interval.
    if (now_ms - d.last_keep_alive_ms < config_.keep_alive_interval_ms) continue;
    d.last_keep_alive_ms = now_ms;
    SendRoomRequest(static_cast<DeviceId>(i), d.connection, room_request::Ping{now_ms});
  }
  network_.RunUntil(now_ms);
  FailConnects(now_ms);
  rooms_.Tick(now_ms);
  network_.RunUntil(now_ms);
}

int64_t ServiceHost::NextDueMs() const {
  int64_t due = std::min(network_.NextArrivalMs(), rooms_.NextTickDueMs());
  for (const Device& d : devices_) {
    // The same conditions as in Tick's ping loop. They must change together, or this would report
    // a time at which Tick sends nothing.
    if (d.connection == 0 || d.paused || !rooms_.IsOpen(d.connection)) continue;
    due = std::min(due, d.last_keep_alive_ms + config_.keep_alive_interval_ms);
  }
  for (const FailingConnect& f : failing_connects_) due = std::min(due, f.at_ms);
  return due;
}

void ServiceHost::FailConnects(int64_t now_ms) {
  std::vector<FailingConnect> due;
  // Due entries are moved out of the list before they are acted on, so nothing that follows can
  // disturb the iteration.
  std::erase_if(failing_connects_, [&](const FailingConnect& f) {
    if (f.at_ms > now_ms) return false;
    due.push_back(f);
    return true;
  });
  for (const FailingConnect& f : due) {
    rooms_.Close(f.connection, DisconnectCause::ConnectionLost, now_ms);
    Device& d = devices_[f.device];
    // The device has since opened another connection or been dropped, so the old one is closed at
    // the service without telling the device.
    if (d.connection != f.connection) continue;
    d.connection = 0;
    PostLocal(f.device, [receiver = d.receiver, connection = f.connection] {
      if (auto r = receiver.lock())
        r->Receive(connection, room_notice::Disconnected{DisconnectCause::ConnectionLost,
                                                         "no network: the connection failed"});
    });
  }
}

ConnectionId ServiceHost::OpenRoomConnection(DeviceId device,
                                             std::weak_ptr<RoomNoticeReceiver> receiver) {
  Device& d = devices_[device];
  // The device's clock may be ahead of the services' clock; the later of the two counts as the
  // opening time.
  d.connection = rooms_.Open(std::max(now_ms(), DeviceNowMs(device)));
  d.receiver = std::move(receiver);
  d.last_keep_alive_ms = now_ms();
  connection_owner_[d.connection] = device;
  // An offline device still gets an id and learns of the failure later: opened at 4200 on its
  // clock, the connection fails at 5200, even if the outage ends sooner.
  if (Offline(d))
    failing_connects_.push_back({device, d.connection, DeviceNowMs(device) + kConnectFailMs});
  return d.connection;
}

void ServiceHost::SendRoomRequest(DeviceId device, ConnectionId connection, RoomRequest request) {
  if (Offline(devices_[device])) return;  // lost with the network
  SendUp(device, Channel::Rooms, [this, connection, request = std::move(request)](int64_t now) {
    rooms_.Handle(connection, request, now);
  });
}

// Uplink messages start from the device's clock, while SendDown starts from the services' clock.
void ServiceHost::SendUp(DeviceId device, Channel channel, std::function<void(int64_t)> work) {
  network_.Send(devices_[device].up[Index(channel)], DeviceNowMs(device), std::move(work));
}

void ServiceHost::SendDown(DeviceId device, Channel channel, std::function<void()> task,
                           bool quiet) {
  // The link pointer is captured instead of a Device reference, which AddDevice could invalidate
  // while the message is under way.
  DeviceLink* link = devices_[device].link;
  network_.Send(devices_[device].down[Index(channel)], now_ms(),
                [link, quiet, task = std::move(task)](int64_t) mutable {
                  // Delivered once: the task moves on.
                  if (quiet)
                    link->PostQuiet(std::move(task));
                  else
                    link->Post(std::move(task));
                });
}

void ServiceHost::PostLocal(DeviceId device, std::function<void()> task) {
  devices_[device].link->Post(std::move(task));
}

// Rounds to the nearest millisecond, because truncating could lose one when the product falls just
// below a whole number.
int64_t ServiceHost::DeviceNowMs(DeviceId device) const {
  return static_cast<int64_t>(std::llround(devices_[device].link->NowSeconds() * 1000.0));
}

// Checks the connection when the notice is sent; the receiver gets the id too, since the device
// may reconnect during the downlink delay.
void ServiceHost::Deliver(ConnectionId connection, RoomNotice notice) {
  auto owner = connection_owner_.find(connection);
  if (owner == connection_owner_.end()) return;
  const DeviceId device = owner->second;
  // A notice for a connection the device has since replaced is lost with it.
  if (devices_[device].connection != connection) return;
  // A keep-alive's answer only sets the round trip.
  const bool quiet = std::holds_alternative<room_notice::Pong>(notice);
  SendDown(
      device, Channel::Rooms,
      [receiver = devices_[device].receiver, connection, notice = std::move(notice)] {
        if (auto r = receiver.lock()) r->Receive(connection, notice);
      },
      quiet);
}

}  // namespace zelmora::services
