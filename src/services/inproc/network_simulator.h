#pragma once
// Message links with latency and seeded jitter for the in-process transport.
// Every link is first in, first out: a message never overtakes an earlier
// one on the same link, whatever the jitter, which is the reliable, ordered
// channel the game relies on. Time only moves when RunUntil is called.

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace zelmora::services {

class NetworkSimulator {
 public:
  using LinkId = size_t;

  explicit NetworkSimulator(uint64_t seed = 1) : jitter_(seed) {}

  LinkId AddLink();
  // Each message takes `latency_ms` plus a uniform 0..`jitter_ms`.
  void SetDelay(LinkId link, int64_t latency_ms, int64_t jitter_ms);
  // Queues `deliver`, which receives its arrival time. A send time before the
  // simulator's clock counts from the clock.
  void Send(LinkId link, int64_t send_ms, std::function<void(int64_t arrival_ms)> deliver);
  // Forgets the messages still under way on `link`.
  void Clear(LinkId link);
  // Delivers, in arrival order (ties in send order), every message arriving at
  // or before `now_ms`, including those sent by the deliveries themselves.
  void RunUntil(int64_t now_ms);

  // Arrival time of the message being delivered, else the last RunUntil time.
  int64_t clock_ms() const { return clock_ms_; }
  size_t Pending() const;
  // Arrival time of the next message under way; none: the largest int64_t.
  int64_t NextArrivalMs() const;

 private:
  struct Message {
    int64_t arrival_ms;
    uint64_t sequence;
    std::function<void(int64_t)> deliver;
  };
  struct Link {
    int64_t latency_ms = 0;
    int64_t jitter_ms = 0;
    int64_t last_arrival_ms = 0;
    std::deque<Message> queue;
  };

  std::vector<Link> links_;
  std::mt19937_64 jitter_;
  uint64_t next_sequence_ = 0;
  int64_t clock_ms_ = 0;
};

}  // namespace zelmora::services
