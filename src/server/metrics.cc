/*
 * Collects request latencies in buckets and writes all server metrics as one text page. Observe
 * stores an observation in a single bucket, and the histogram's Render adds the buckets up, so the
 * cumulative form exists only in the output. Metrics::Render writes the plain values first and the
 * two histograms last. Values are read one by one while other threads keep counting, so a page is
 * not a snapshot of one instant.
 */
#include "server/metrics.h"

#include <fmt/format.h>

#include "services/net/room_protocol.h"

namespace zelmora::server {

// Upper bounds are inclusive: exactly 0.001 s lands in the 0.001 bucket. An observation of 0.25 s
// passes the bounds up to 0.1, stops at index 10 (bound 0.5) and adds 250000 to the sum. Anything
// above 2.0 s ends at index 12, the extra slot behind the last bound.
void LatencyHistogram::Observe(double seconds) {
  size_t i = 0;
  while (i < kBounds.size() && seconds > kBounds[i]) ++i;
  buckets_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  // Kept in whole microseconds so an integer add is enough; fractions of a microsecond are
  // dropped.
  sum_micros_.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

// `labels` must not be empty, because a comma and the `le` label follow it directly.
void LatencyHistogram::Render(std::string& out, const std::string& name,
                              const std::string& labels) const {
  uint64_t cumulative = 0;
  for (size_t i = 0; i < kBounds.size(); ++i) {
    // With 3, 0 and 2 observations in the first buckets, the lines read 3, 3 and 5.
    cumulative += buckets_[i].load(std::memory_order_relaxed);
    out += fmt::format("{}_bucket{{{},le=\"{}\"}} {}\n", name, labels, kBounds[i], cumulative);
  }
  // The overflow slot has no bound of its own and shows up only in the +Inf line.
  cumulative += buckets_[kBounds.size()].load(std::memory_order_relaxed);
  out += fmt::format("{}_bucket{{{},le=\"+Inf\"}} {}\n", name, labels, cumulative);
  out += fmt::format("{}_sum{{{}}} {}\n", name, labels,
                     static_cast<double>(sum_micros_.load(std::memory_order_relaxed)) / 1e6);
  out += fmt::format("{}_count{{{}}} {}\n", name, labels, count_.load(std::memory_order_relaxed));
}

std::string Metrics::Render() const {
  std::string out;
  // Writes the header and a single unlabelled sample. A metric with several labelled samples can't
  // use it, since its HELP and TYPE lines must appear once for the whole family; those are written
  // by hand below.
  auto one = [&out](const char* name, const char* type, const char* help, const auto& value) {
    out += fmt::format("# HELP {} {}\n# TYPE {} {}\n{} {}\n", name, help, name, type, name,
                       value.load(std::memory_order_relaxed));
  };
  out +=
      "# HELP zelmora_connections Open client connections by kind.\n"
      "# TYPE zelmora_connections gauge\n";
  out += fmt::format("zelmora_connections{{kind=\"http\"}} {}\n", http_connections.load());
  out +=
      fmt::format("zelmora_connections{{kind=\"websocket\"}} {}\n", websocket_connections.load());
  one("zelmora_players", "gauge", "Authenticated room-service connections.", players);
  one("zelmora_rooms", "gauge", "Rooms alive.", rooms);
  one("zelmora_connections_refused_total", "counter",
      "Connections closed at once because the server or their address held its maximum.",
      connections_refused);
  one("zelmora_connections_refused_per_address_total", "counter",
      "Connections closed at once because their address held max_connections_per_address.",
      connections_refused_per_address);
  one("zelmora_events_relayed_total", "counter", "Custom events delivered to players.",
      events_relayed);
  one("zelmora_events_refused_total", "counter",
      "Match events the referee refused (not relayed; the sender told why).", events_refused);
  out +=
      "# HELP zelmora_room_requests_refused_total Room requests refused (other than match events), "
      "by request.\n"
      "# TYPE zelmora_room_requests_refused_total counter\n";
  // The index is the request kind itself, so the array has to follow the order of RoomRequestKind.
  for (size_t kind = 0; kind < requests_refused.size(); ++kind)
    out += fmt::format("zelmora_room_requests_refused_total{{request=\"{}\"}} {}\n",
                       services::net::RequestKindName(static_cast<services::RoomRequestKind>(kind)),
                       requests_refused[kind].load(std::memory_order_relaxed));
  one("zelmora_notices_sent_total", "counter", "Room-service frames queued for clients.",
      notices_sent);
  one("zelmora_room_writes_total", "counter",
      "Room-service messages written to clients (a list carries several notices).", room_writes);
  one("zelmora_room_requests_total", "counter", "Room-service requests handled.", room_requests);
  one("zelmora_http_requests_total", "counter", "HTTP requests answered.", http_requests);
  one("zelmora_http_errors_total", "counter", "HTTP requests answered with an error status.",
      http_errors);
  one("zelmora_protocol_errors_total", "counter", "Frames or requests that could not be used.",
      protocol_errors);
  out +=
      "# HELP zelmora_rate_limited_total Requests refused by a rate limit.\n"
      "# TYPE zelmora_rate_limited_total counter\n";
  out += fmt::format("zelmora_rate_limited_total{{kind=\"room\"}} {}\n", rate_limited_room.load());
  out += fmt::format("zelmora_rate_limited_total{{kind=\"http\"}} {}\n", rate_limited_http.load());
  one("zelmora_slow_consumers_closed_total", "counter",
      "WebSocket connections closed because they read too slowly.", slow_consumers_closed);
  one("zelmora_write_timeouts_total", "counter",
      "Connections cut because a write did not finish within write_timeout_ms.", write_timeouts);
  one("zelmora_backend_queue", "gauge", "Backend requests waiting or running.", backend_queue);
  out +=
      "# HELP zelmora_request_duration_seconds Time to handle one request.\n"
      "# TYPE zelmora_request_duration_seconds histogram\n";
  // Both histograms share the header above and differ only in their `kind` label.
  http_latency.Render(out, "zelmora_request_duration_seconds", "kind=\"http\"");
  room_latency.Render(out, "zelmora_request_duration_seconds", "kind=\"room\"");
  return out;
}

}  // namespace zelmora::server
