#pragma once
// The server's counters, gauges and latency histograms, updated from any
// thread without locks and rendered in the Prometheus text format for
// /metrics.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace zelmora::server {

// Latencies in fixed buckets (seconds), cumulative like Prometheus wants them.
class LatencyHistogram {
 public:
  static constexpr std::array<double, 12> kBounds = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                     0.01,   0.025,   0.05,   0.1,   0.5,    2.0};
  void Observe(double seconds);
  // The histogram's lines for `name` with the label text `labels` (e.g.
  // `kind="http"`).
  void Render(std::string& out, const std::string& name, const std::string& labels) const;

 private:
  std::array<std::atomic<uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> sum_micros_{0};
};

struct Metrics {
  std::atomic<int64_t> http_connections{0};
  std::atomic<int64_t> websocket_connections{0};
  std::atomic<int64_t> players{0};
  std::atomic<int64_t> rooms{0};
  std::atomic<uint64_t> connections_refused{0};
  // Of those, refused because their address held its maximum.
  std::atomic<uint64_t> connections_refused_per_address{0};
  std::atomic<uint64_t> events_relayed{0};
  // Match events the referee refused.
  std::atomic<uint64_t> events_refused{0};
  // Other room requests refused, by request kind (RoomRequestKind's order).
  static constexpr size_t kRequestKinds = 12;
  std::array<std::atomic<uint64_t>, kRequestKinds> requests_refused{};
  std::atomic<uint64_t> notices_sent{0};
  // WebSocket messages written to room-service clients (a list frame
  // carries several notices).
  std::atomic<uint64_t> room_writes{0};
  std::atomic<uint64_t> room_requests{0};
  std::atomic<uint64_t> http_requests{0};
  std::atomic<uint64_t> http_errors{0};
  std::atomic<uint64_t> protocol_errors{0};
  std::atomic<uint64_t> rate_limited_room{0};
  std::atomic<uint64_t> rate_limited_http{0};
  std::atomic<uint64_t> slow_consumers_closed{0};
  // Connections cut because a write did not finish in write_timeout_ms.
  std::atomic<uint64_t> write_timeouts{0};
  // Backend requests waiting for or running on the backend threads.
  std::atomic<int64_t> backend_queue{0};
  LatencyHistogram http_latency;
  LatencyHistogram room_latency;

  std::string Render() const;
};

}  // namespace zelmora::server
