/*
 * Runs the room logic under one lock and carries the notices it produces to the sessions. Handle,
 * Close, Tick and RunPosted call the logic, which calls back into Deliver or DeliverAll; these
 * store the notice once and let Route turn each connection into an outbox entry. Flush then takes
 * the whole batch, releases the logic lock, and encodes and queues it. A connection's user moves
 * from claimed to accepted when its Connected notice passes Route, and from then on its requests
 * count against that user's limits.
 */
#include "server/room_hub.h"

#include <fmt/format.h>

#include "services/net/room_protocol.h"

namespace zelmora::server {
namespace {

namespace rn = services::room_notice;

// The count is the last kind's value plus one, so this relies on SetKeepAlive being the enum's
// last value; a kind appended after it must take its place here.
static_assert(Metrics::kRequestKinds ==
              static_cast<size_t>(services::RoomRequestKind::SetKeepAlive) + 1);

}  // namespace

int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Members initialise in declaration order, so log_ copies the sink before logic_ moves it away.
RoomHub::RoomHub(services::RoomServiceConfig config, const services::TokenIssuer& tokens,
                 RateLimit per_account, Metrics& metrics, BudgetBook& budgets,
                 services::LogSink log, Clock clock,
                 std::unique_ptr<services::RoomDirectory> directory)
    : log_(log),
      clock_(std::move(clock)),
      metrics_(metrics),
      account_limits_(per_account),
      budgets_(budgets),
      logic_(std::move(config), tokens, *this, std::move(log), std::move(directory)) {}

// Waits for a task that holds the lock; a task that gets the lock afterwards finds closing_ set
// and is dropped.
RoomHub::~RoomHub() {
  std::lock_guard lock(logic_mutex_);
  closing_ = true;
}

void RoomHub::EnableRedirects(services::TokenIssuer& join_tokens) {
  std::lock_guard lock(logic_mutex_);
  logic_.EnableRedirects(join_tokens);
}

void RoomHub::Drain() {
  std::lock_guard lock(logic_mutex_);
  logic_.Drain();
}

// A hub that merely has no rooms is not drained: draining must have begun as well.
bool RoomHub::Drained() const {
  std::lock_guard lock(logic_mutex_);
  return logic_.draining() && logic_.RoomCount() == 0;
}

// The task runs with the logic lock held, and that mutex is not recursive, so it must not call the
// hub's public methods that lock.
void RoomHub::RunPosted(const std::function<void()>& task) {
  std::unique_lock lock(logic_mutex_);
  if (closing_) return;
  task();
  Flush(lock, nullptr);
}

void RoomHub::TakeOutOfRoom(const std::string& room, const std::string& account,
                            const services::RoomError& error) {
  RunPosted([&] { logic_.TakeOutOfRoom(room, account, error, clock_()); });
}

// Only a weak reference is kept, so the hub never prolongs a session's life; Route skips a target
// that has expired.
ConnectionId RoomHub::Open(std::weak_ptr<NoticeTarget> target, std::string address) {
  std::lock_guard lock(logic_mutex_);
  const ConnectionId id = logic_.Open(clock_());
  targets_[id] = std::move(target);
  address_[id] = std::move(address);
  return id;
}

// Creates and joins alone are checked. The refusal is only placed in the outbox, so the caller
// still has to flush. It is issued before handling_ is set, so a refused join is not charged as
// another wrong guess.
bool RoomHub::RefuseOverBudget(ConnectionId connection, const std::string& account,
                               const RoomRequest& request, int64_t now) {
  const bool create = std::holds_alternative<services::room_request::Create>(request);
  const bool join = std::holds_alternative<services::room_request::Join>(request);
  if (!create && !join) return false;
  const std::string& address = address_[connection];
  const Budget budget = create ? Budget::RoomCreate : Budget::CodeGuess;
  BudgetScope scope = BudgetScope::Address;
  // A create always spends; a join spends only when it misses (see Route).
  const bool refused = create ? !budgets_.Take(budget, address, account, now, &scope)
                              : budgets_.Spent(budget, address, account, now, &scope);
  if (!refused) return false;
  if (join) budgets_.CountRefusal(budget, scope);
  const int64_t retry = budgets_.RetryAfterSeconds(budget, address, account, now);
  Deliver(connection,
          rn::RequestFailed{
              create ? services::RoomRequestKind::Create : services::RoomRequestKind::Join,
              {platform::RoomErrorCode::ServiceFull,
               fmt::format("the {} budget of this {} is spent; retry in {} s", ToString(budget),
                           ToString(scope), retry)}});
  return true;
}

RoomHub::Outcome RoomHub::Handle(ConnectionId connection, const RoomRequest& request,
                                 PendingWakes* wakes) {
  const auto started = std::chrono::steady_clock::now();
  std::unique_lock lock(logic_mutex_);
  const int64_t now = clock_();
  if (auto user = user_.find(connection); user != user_.end()) {
    // Checked before the budgets, so a request dropped by the rate limit does not also spend a
    // room create.
    if (!account_limits_.Allow(user->second, now)) return Outcome::RateLimited;
    if (RefuseOverBudget(connection, user->second, request, now)) {
      metrics_.room_requests.fetch_add(1, std::memory_order_relaxed);
      Flush(lock, wakes);
      return Outcome::Handled;
    }
  } else if (const auto* auth = std::get_if<services::room_request::Authenticate>(&request)) {
    auto name = auth->parameters.find("username");
    // Only a claim so far: it grants nothing until Route sees Connected for this connection, and a
    // later authenticate request overwrites it.
    if (name != auth->parameters.end()) claimed_user_[connection] = name->second;
  }
  // Lets Route tell the answer to this request from notices to other connections. It is reset
  // right after the call, so notices from Tick or Close are not taken for a missed join.
  handling_ = connection;
  guess_missed_ = false;
  logic_.Handle(connection, request, now);
  handling_ = 0;
  if (guess_missed_) {
    auto user = user_.find(connection);
    // Charged after the logic has answered, since only then is it known that the join named no
    // existing room; a join that finds its room costs nothing.
    budgets_.Charge(Budget::CodeGuess, address_[connection],
                    user == user_.end() ? std::string() : user->second, now);
  }
  metrics_.room_requests.fetch_add(1, std::memory_order_relaxed);
  Flush(lock, wakes);
  // The clock started before the lock was taken, so this includes waiting for the lock, encoding
  // and queueing.
  metrics_.room_latency.Observe(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  return Outcome::Handled;
}

void RoomHub::Close(ConnectionId connection, services::DisconnectCause cause) {
  std::unique_lock lock(logic_mutex_);
  logic_.Close(connection, cause, clock_());
  targets_.erase(connection);
  claimed_user_.erase(connection);
  address_.erase(connection);
  // Route may already have erased the user on a Disconnected notice; testing the erase result
  // keeps the player count from dropping twice.
  if (user_.erase(connection)) metrics_.players.fetch_sub(1, std::memory_order_relaxed);
  Flush(lock, nullptr);
}

void RoomHub::Tick() {
  std::unique_lock lock(logic_mutex_);
  logic_.Tick(clock_());
  metrics_.rooms.store(static_cast<int64_t>(logic_.RoomCount()), std::memory_order_relaxed);
  Flush(lock, nullptr);
}

void RoomHub::SetReferee(services::RoomReferee* referee) {
  std::lock_guard lock(logic_mutex_);
  logic_.SetReferee(referee);
}

bool RoomHub::IsAuthenticated(ConnectionId connection) const {
  std::lock_guard lock(logic_mutex_);
  return user_.count(connection) > 0;
}

size_t RoomHub::RoomCount() const {
  std::lock_guard lock(logic_mutex_);
  return logic_.RoomCount();
}

void RoomHub::Deliver(ConnectionId connection, RoomNotice notice) {
  // Called by the logic, under the logic lock.
  notices_.push_back(std::move(notice));
  Route(connection, notices_.size() - 1);
}

// One stored notice serves all receivers. With two notices already waiting, a broadcast to three
// connections adds notice 2 and up to three outbox entries pointing at it, and Flush encodes it
// once.
void RoomHub::DeliverAll(const std::vector<ConnectionId>& connections, RoomNotice notice) {
  notices_.push_back(std::move(notice));
  for (ConnectionId connection : connections) Route(connection, notices_.size() - 1);
}

void RoomHub::Route(ConnectionId connection, size_t index) {
  const RoomNotice& notice = notices_[index];
  if (connection == handling_)
    if (const auto* failed = std::get_if<rn::RequestFailed>(&notice))
      guess_missed_ =
          guess_missed_ || (failed->request == services::RoomRequestKind::Join &&
                            failed->error.code == platform::RoomErrorCode::RoomNotFound);
  if (std::holds_alternative<rn::Connected>(notice)) {
    if (auto claimed = claimed_user_.find(connection); claimed != claimed_user_.end()) {
      // A repeated Connected for the same connection does not insert again, so the player is
      // counted once.
      if (user_.emplace(connection, claimed->second).second)
        metrics_.players.fetch_add(1, std::memory_order_relaxed);
      claimed_user_.erase(claimed);
    }
  }
  auto it = targets_.find(connection);
  if (it == targets_.end()) return;
  std::shared_ptr<NoticeTarget> target = it->second.lock();
  const bool last = std::holds_alternative<rn::Disconnected>(notice);
  if (last) {
    // The logic has forgotten the connection; the session closes after this.
    targets_.erase(it);
    claimed_user_.erase(connection);
    address_.erase(connection);
    if (user_.erase(connection)) metrics_.players.fetch_sub(1, std::memory_order_relaxed);
  }
  if (target) outbox_.push_back({std::move(target), index, last});
}

void RoomHub::Flush(std::unique_lock<std::mutex>& logic, PendingWakes* wakes) {
  // Without receivers the notices are dropped here, so that the next batch's indexes start from
  // zero again.
  if (outbox_.empty()) {
    notices_.clear();
    return;
  }
  // Targets are queued and woken while this lock is held, so neither call may lead back into a
  // flush on the same thread. After the unlock below, callers must not touch state guarded by the
  // logic lock.
  std::lock_guard delivery(delivery_mutex_);
  flushing_.swap(outbox_);
  flushing_notices_.swap(notices_);
  logic.unlock();
  frames_.assign(flushing_notices_.size(), nullptr);
  uint64_t events = 0, refused = 0;
  for (Outgoing& out : flushing_) {
    std::shared_ptr<const std::string>& frame = frames_[out.notice];
    const RoomNotice& notice = flushing_notices_[out.notice];
    if (!frame) frame = std::make_shared<const std::string>(services::net::EncodeNotice(notice));
    if (std::holds_alternative<rn::Event>(notice)) ++events;
    if (const auto* failed = std::get_if<rn::RequestFailed>(&notice)) {
      // Rule refusals go to their own counter and are left out of the per-kind one.
      if (failed->error.code == services::RoomErrorCode::RuleRefused)
        ++refused;
      else if (const auto kind = static_cast<size_t>(failed->request);
               kind < metrics_.requests_refused.size())
        metrics_.requests_refused[kind].fetch_add(1, std::memory_order_relaxed);
    }
    // Several frames for one target cause a single wake, because Queue returns true only for the
    // first since the last wake.
    if (out.target->Queue(frame, out.last)) {
      if (wakes)
        wakes->push_back(std::move(out.target));
      else
        out.target->Wake();
    }
  }
  metrics_.notices_sent.fetch_add(flushing_.size(), std::memory_order_relaxed);
  metrics_.events_relayed.fetch_add(events, std::memory_order_relaxed);
  if (refused) metrics_.events_refused.fetch_add(refused, std::memory_order_relaxed);
  flushing_.clear();
  flushing_notices_.clear();
  frames_.clear();
}

}  // namespace zelmora::server
