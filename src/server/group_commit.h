#pragma once
// Group commit: a write is acknowledged only once it is durable, and the
// sync that makes it so (an fsync, a database server's commit) costs the
// same for one write as for many. So writers that arrive while a batch is
// being made durable wait and go together into the next batch, which one
// transaction and one sync make durable. No thread of its own: a waiting
// writer runs the next batch while the others sleep. Up to `max_running`
// batches run at once (one for a store with one writer connection; several
// on a database server, which syncs concurrent commits together too).
// Thread-safe.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace zelmora::server {

template <class Txn>
class GroupCommit {
 public:
  // One write, applied inside the batch's transaction: true when it took
  // effect, false when it failed (the runner then undoes it alone).
  using Apply = std::function<bool(Txn&)>;
  struct Item {
    Apply apply;
    bool ok = false;
    bool done = false;
    // Taken into a batch that runs.
    bool running = false;
    // Woken alone when done, or to run the next batch: waking every
    // waiter for each batch costs more than the batch on a few cores.
    std::condition_variable wake;
  };
  // Runs one batch: opens a transaction, applies every item in order (each
  // isolated, so a failing one undoes only itself), stores each outcome in
  // `ok`, then commits. False when the batch could not be committed: then
  // none of it took effect.
  using Runner = std::function<bool(const std::vector<Item*>&)>;

  // Makes every batch committed so far durable (a sync of the log the
  // commits wrote); false when it failed. Runs after a batch's commit,
  // one at a time, while the next batches are applied and committed, so
  // the sync and the writes overlap and one sync covers several batches.
  using Sync = std::function<bool()>;

  // `max_batch` bounds how many writes one transaction holds. Without
  // `sync` a commit is durable by itself.
  GroupCommit(Runner runner, size_t max_batch, size_t max_running = 1, Sync sync = {})
      : runner_(std::move(runner)),
        sync_(std::move(sync)),
        max_batch_(std::max<size_t>(1, max_batch)),
        max_running_(std::max<size_t>(1, max_running)) {}

  // Applies `apply` in the next batch; returns once that batch is durable
  // (or failed): true when the write took effect and is durable.
  bool Run(Apply apply) {
    Item item;
    item.apply = std::move(apply);
    std::unique_lock lock(mutex_);
    queue_.push_back(&item);
    for (;;) {
      if (item.done) return item.ok;
      // Still queued with a batch free to run: this writer runs it.
      if (MayStartBatch() && !item.running) {
        RunNextBatch(lock);
        continue;
      }
      item.wake.wait(lock);
    }
  }

  // Writes waiting for a batch.
  size_t queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }
  // Batches run and writes they held, for the metrics.
  uint64_t batches() const { return batches_.load(std::memory_order_relaxed); }
  uint64_t writes() const { return writes_.load(std::memory_order_relaxed); }

 private:
  // Runs the queue's first writes as one batch; `lock` is held on entry
  // and on return, not while the batch runs.
  void RunNextBatch(std::unique_lock<std::mutex>& lock) {
    ++running_;
    const size_t n = std::min(queue_.size(), max_batch_);
    std::vector<Item*> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    for (Item* taken : batch) taken->running = true;
    WakeNextLeader();
    lock.unlock();
    bool committed = false;
    try {
      committed = runner_(batch);
    } catch (...) {
      committed = false;
    }
    lock.lock();
    --running_;
    if (sync_) {
      WakeNextLeader();
      if (committed) committed = AwaitSync(lock);
    }
    batches_.fetch_add(1, std::memory_order_relaxed);
    writes_.fetch_add(n, std::memory_order_relaxed);
    for (Item* done : batch) {
      done->ok = committed && done->ok;
      done->done = true;
      done->wake.notify_one();
    }
    WakeNextLeader();
  }
  // Waits until a sync that began after this batch's commit has ended, one
  // sync at a time: while one runs, the batches committed meanwhile wait
  // for the next, which covers them all. True when that sync succeeded.
  bool AwaitSync(std::unique_lock<std::mutex>& lock) {
    const uint64_t mine = ++committed_;
    ++unsynced_;
    for (;;) {
      if (synced_ >= mine) return true;
      if (failed_ >= mine) return false;
      if (syncing_) {
        sync_ended_.wait(lock);
        continue;
      }
      syncing_ = true;
      const uint64_t covers = committed_;
      // This sync covers every commit so far: the next batch may start.
      unsynced_ = 0;
      WakeNextLeader();
      lock.unlock();
      const bool ok = sync_();
      lock.lock();
      syncing_ = false;
      (ok ? synced_ : failed_) = covers;
      sync_ended_.notify_all();
    }
  }
  // A batch may start while fewer than max_running run and no committed
  // batch waits for a sync to begin: so a batch gathers the writes of a
  // whole sync's time instead of committing them one by one.
  bool MayStartBatch() const { return running_ < max_running_ && unsynced_ == 0; }
  // Wakes the first queued writer when a batch may start.
  void WakeNextLeader() {
    if (!queue_.empty() && MayStartBatch()) queue_.front()->wake.notify_one();
  }

  Runner runner_;
  Sync sync_;
  size_t max_batch_;
  size_t max_running_;
  mutable std::mutex mutex_;
  std::vector<Item*> queue_;
  size_t running_ = 0;
  // Batches committed, the last one a sync covered, the last one a failed
  // sync covered, and whether a sync runs.
  uint64_t committed_ = 0;
  // Committed batches no running sync covers yet.
  uint64_t unsynced_ = 0;
  uint64_t synced_ = 0;
  uint64_t failed_ = 0;
  bool syncing_ = false;
  std::condition_variable sync_ended_;
  std::atomic<uint64_t> batches_{0};
  std::atomic<uint64_t> writes_{0};
};

}  // namespace zelmora::server
