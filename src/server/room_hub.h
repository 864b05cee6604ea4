#pragma once
// The room service's logic shared by every WebSocket session: one
// RoomServiceLogic under a lock, and the routing of its notices to the
// sessions. Notices leave in exactly the order the logic produced them: the
// delivery lock is taken before the logic lock is released, so encoding runs
// outside the logic lock without ever reordering two batches.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/budgets.h"
#include "server/metrics.h"
#include "server/rate_limiter.h"
#include "services/rooms/room_service_logic.h"

namespace zelmora::server {

using services::ConnectionId;
using services::RoomNotice;
using services::RoomRequest;

// A connection as the hub sees it: somewhere to queue encoded frames.
class NoticeTarget {
 public:
  virtual ~NoticeTarget() = default;
  // Queues one frame; with `last` the connection closes once it is written.
  // Nothing is written until Wake; true when this frame needs one (the
  // first since the last wake). Called from any thread.
  virtual bool Queue(std::shared_ptr<const std::string> frame, bool last) = 0;
  // Writes what Queue left. Called from any thread.
  virtual void Wake() = 0;
};

// Targets that got frames and still need their Wake. A reader that passes
// one to Handle wakes them itself, after the frames it has already received
// are handled too, so one burst leaves in one write per receiver.
using PendingWakes = std::vector<std::shared_ptr<NoticeTarget>>;

using Clock = std::function<int64_t()>;

// Milliseconds of the wall clock: tokens carry absolute expiry times that
// must stay valid across restarts.
int64_t WallClockMs();

class RoomHub : private services::RoomNoticeSink {
 public:
  enum class Outcome { Handled, RateLimited };

  // `tokens` and `metrics` must outlive the hub.
  RoomHub(services::RoomServiceConfig config, const services::TokenIssuer& tokens,
          RateLimit per_account, Metrics& metrics, BudgetBook& budgets, services::LogSink log,
          Clock clock, std::unique_ptr<services::RoomDirectory> directory = nullptr);
  ~RoomHub() override;

  // `address` is the client's, for the budgets of room creates and guesses.
  ConnectionId Open(std::weak_ptr<NoticeTarget> target, std::string address = {});
  // Applies one request; refused by the account's rate limit once the
  // connection is authenticated. With `wakes` the targets to wake are added
  // there instead of being woken.
  Outcome Handle(ConnectionId connection, const RoomRequest& request,
                 PendingWakes* wakes = nullptr);
  // The transport went away.
  void Close(ConnectionId connection, services::DisconnectCause cause);
  // Keep-alive expiry and players' time to live.
  void Tick();

  // Lets `referee` watch the rooms (see RoomServiceLogic::SetReferee).
  void SetReferee(services::RoomReferee* referee);
  // A cluster node sends clients to the node holding their room (see
  // RoomServiceLogic::EnableRedirects).
  void EnableRedirects(services::TokenIssuer& join_tokens);
  // Runs `task` on the logic under its lock, from any thread, then hands
  // out the notices it made; nothing once the hub is going.
  void RunPosted(const std::function<void()>& task);
  // From any thread: takes the player of `account` out of `room`, telling
  // him `error` (see RoomServiceLogic::TakeOutOfRoom).
  void TakeOutOfRoom(const std::string& room, const std::string& account,
                     const services::RoomError& error);
  // No new rooms from now on (see RoomServiceLogic::Drain); Drained() once
  // the last room has gone.
  void Drain();
  bool Drained() const;

  bool IsAuthenticated(ConnectionId connection) const;
  size_t RoomCount() const;
  int64_t NowMs() const { return clock_(); }

 private:
  struct Outgoing {
    std::shared_ptr<NoticeTarget> target;
    // Into notices_: a broadcast is kept, and encoded, once.
    size_t notice;
    bool last;
  };

  void Deliver(ConnectionId connection, RoomNotice notice) override;
  void DeliverAll(const std::vector<ConnectionId>& connections, RoomNotice notice) override;
  // Addresses notices_[index] to the connection, if it still has a session.
  void Route(ConnectionId connection, size_t index);
  // Answers a room create or a join over its budget with ServiceFull; false
  // when the request may go on.
  bool RefuseOverBudget(ConnectionId connection, const std::string& account,
                        const RoomRequest& request, int64_t now);
  // Hands the notices collected under `logic` to their sessions in order.
  void Flush(std::unique_lock<std::mutex>& logic, PendingWakes* wakes);

  services::LogSink log_;
  Clock clock_;
  Metrics& metrics_;
  KeyedRateLimiter account_limits_;
  BudgetBook& budgets_;

  mutable std::mutex logic_mutex_;
  // Set when the hub goes: tasks posted from other threads are dropped.
  bool closing_ = false;
  services::RoomServiceLogic logic_;
  std::unordered_map<ConnectionId, std::weak_ptr<NoticeTarget>> targets_;
  // User named by a connection's authenticate request, until it is accepted.
  std::unordered_map<ConnectionId, std::string> claimed_user_;
  std::unordered_map<ConnectionId, std::string> user_;
  std::unordered_map<ConnectionId, std::string> address_;
  // The connection whose request is being handled, and whether the logic
  // answered its join with "no such room" (a wrong guess).
  ConnectionId handling_ = 0;
  bool guess_missed_ = false;
  std::vector<Outgoing> outbox_;
  std::vector<RoomNotice> notices_;

  // Taken before the logic lock is released; guards what a flush works on,
  // kept between flushes so their memory is reused.
  std::mutex delivery_mutex_;
  std::vector<Outgoing> flushing_;
  std::vector<RoomNotice> flushing_notices_;
  std::vector<std::shared_ptr<const std::string>> frames_;
};

}  // namespace zelmora::server
