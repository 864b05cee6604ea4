// Group commit on a fake transaction: writers that queue while a batch
// commits share the next one, a failing write undoes only itself, and a
// failed commit fails every write of its batch.

#include "server/group_commit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zelmora::server {
namespace {

// What a batch's transaction holds: the values its writes added.
struct FakeTxn {
  std::vector<int> values;
};

// A store of ints behind a group commit: each batch applies its writes to
// a transaction, keeps those that succeeded and commits unless told to fail.
struct FakeStore {
  FakeStore() : commits_([this](const auto& items) { return RunBatch(items); }, /*max_batch=*/64) {}

  bool Write(int value, bool fails = false) {
    return commits_.Run([value, fails](FakeTxn& t) {
      t.values.push_back(value);
      return !fails;
    });
  }

  GroupCommit<FakeTxn> commits_;
  std::mutex mutex_;
  std::vector<int> stored_;
  std::vector<size_t> batch_sizes_;
  std::atomic<bool> fail_commit_{false};
  // Holds the first batch until released, so writers queue behind it.
  std::atomic<bool> hold_first_{false};
  std::atomic<bool> first_holding_{false};
  std::atomic<bool> released_{false};

  bool RunBatch(const std::vector<GroupCommit<FakeTxn>::Item*>& items) {
    if (hold_first_.exchange(false)) {
      first_holding_ = true;
      while (!released_) std::this_thread::yield();
    }
    FakeTxn batch;
    for (auto* item : items) {
      FakeTxn one;
      item->ok = item->apply(one);
      if (item->ok) batch.values.insert(batch.values.end(), one.values.begin(), one.values.end());
    }
    std::lock_guard lock(mutex_);
    batch_sizes_.push_back(items.size());
    if (fail_commit_) return false;
    stored_.insert(stored_.end(), batch.values.begin(), batch.values.end());
    return true;
  }
};

TEST(GroupCommit, WritersQueuedDuringACommitShareTheNextOne) {
  FakeStore store;
  store.hold_first_ = true;
  std::thread first([&] { EXPECT_TRUE(store.Write(0)); });
  while (!store.first_holding_) std::this_thread::yield();
  constexpr int kWriters = 20;
  std::vector<std::thread> writers;
  for (int i = 1; i <= kWriters; ++i) writers.emplace_back([&, i] { EXPECT_TRUE(store.Write(i)); });
  while (store.commits_.queued() < kWriters) std::this_thread::yield();
  store.released_ = true;
  first.join();
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(store.batch_sizes_, (std::vector<size_t>{1, kWriters}));
  EXPECT_EQ(store.stored_.size(), size_t{kWriters + 1});
  EXPECT_EQ(store.commits_.batches(), 2u);
  EXPECT_EQ(store.commits_.writes(), uint64_t{kWriters + 1});
}

TEST(GroupCommit, AFailingWriteUndoesOnlyItselfAndAFailedCommitFailsTheBatch) {
  FakeStore store;
  EXPECT_TRUE(store.Write(1));
  EXPECT_FALSE(store.Write(2, /*fails=*/true));
  EXPECT_TRUE(store.Write(3));
  store.fail_commit_ = true;
  EXPECT_FALSE(store.Write(4));
  EXPECT_EQ(store.stored_, (std::vector<int>{1, 3}));
}

TEST(GroupCommit, ManyWritersEachLandOnceAndAreToldSo) {
  FakeStore store;
  constexpr int kThreads = 8;
  constexpr int kWrites = 200;
  std::atomic<int> kept = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i)
        if (store.Write(t * kWrites + i, /*fails=*/i % 10 == 0)) ++kept;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(kept, kThreads * kWrites * 9 / 10);
  EXPECT_EQ(store.stored_.size(), static_cast<size_t>(kept.load()));
  EXPECT_EQ(store.commits_.writes(), uint64_t{kThreads * kWrites});
}

}  // namespace
}  // namespace zelmora::server
