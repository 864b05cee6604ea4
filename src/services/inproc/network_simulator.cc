/*
 * Keeps one queue per link and delivers messages across all links in a single time order. Send
 * fixes a message's arrival time at once, and RunUntil later runs the callbacks and moves the
 * clock.
 */
#include "services/inproc/network_simulator.h"

#include <algorithm>
#include <limits>

#include <algorithm>

namespace zelmora::services {

NetworkSimulator::LinkId NetworkSimulator::AddLink() {
  links_.emplace_back();
  return links_.size() - 1;
}

void NetworkSimulator::SetDelay(LinkId link, int64_t latency_ms, int64_t jitter_ms) {
  // Negative values become 0, so no message arrives before it was sent.
  links_[link].latency_ms = std::max<int64_t>(0, latency_ms);
  links_[link].jitter_ms = std::max<int64_t>(0, jitter_ms);
}

void NetworkSimulator::Send(LinkId link, int64_t send_ms, std::function<void(int64_t)> deliver) {
  Link& l = links_[link];
  int64_t arrival = std::max(send_ms, clock_ms_) + l.latency_ms;
  if (l.jitter_ms > 0) arrival += std::uniform_int_distribution<int64_t>(0, l.jitter_ms)(jitter_);
  // Holds a message back to its predecessor's arrival: sent at 100 with latency 20 it would arrive
  // at 120, but after one due at 130 it arrives at 130.
  arrival = std::max(arrival, l.last_arrival_ms);
  l.last_arrival_ms = arrival;
  l.queue.push_back(Message{arrival, next_sequence_++, std::move(deliver)});
}

void NetworkSimulator::Clear(LinkId link) {
  links_[link].queue.clear();
}

void NetworkSimulator::RunUntil(int64_t now_ms) {
  for (;;) {
    Link* next = nullptr;
    for (Link& l : links_) {
      if (l.queue.empty() || l.queue.front().arrival_ms > now_ms) continue;
      const Message& head = l.queue.front();
      // Equal arrival times go by sequence: of two heads due at 50, number 4 runs before number 7.
      if (!next || head.arrival_ms < next->queue.front().arrival_ms ||
          (head.arrival_ms == next->queue.front().arrival_ms &&
           head.sequence < next->queue.front().sequence))
        next = &l;
    }
    if (!next) break;
    // Taken off the queue before it runs, because the callback may send to or clear this link. The
    // search then starts afresh, since new messages may be due.
    Message message = std::move(next->queue.front());
    next->queue.pop_front();
    clock_ms_ = std::max(clock_ms_, message.arrival_ms);
    message.deliver(message.arrival_ms);
  }
  clock_ms_ = std::max(clock_ms_, now_ms);
}

int64_t NetworkSimulator::NextArrivalMs() const {
  int64_t next = std::numeric_limits<int64_t>::max();
  // First in, first out on every link: its front arrives first.
  for (const Link& l : links_)
    if (!l.queue.empty()) next = std::min(next, l.queue.front().arrival_ms);
  return next;
}

size_t NetworkSimulator::Pending() const {
  size_t count = 0;
  for (const Link& l : links_) count += l.queue.size();
  return count;
}

}  // namespace zelmora::services
