/*
 * Runs posted jobs one at a time, in posting order, on its own thread; destruction finishes the
 * jobs still queued before joining.
 */
#include "server/serial_worker.h"

namespace zelmora::server {

SerialWorker::SerialWorker() : thread_([this] { Run(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SerialWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::Flush() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, as the last job leaves it before running.
  idle_.wait(lock, [this] { return jobs_.empty() && !running_job_; });
}

void SerialWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_job_ = true;
    // Unlocked so that a job can itself post more; calling Flush from a job would wait forever.
    lock.unlock();
    job();
    lock.lock();
    running_job_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace zelmora::server
