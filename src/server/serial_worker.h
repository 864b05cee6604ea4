#pragma once
// One thread running posted jobs in the order they were posted: work that
// must not hold up the thread posting it (a disk write for the room logic)
// but must keep its order. Jobs still queued when it is destroyed are run
// first, so nothing posted is lost by a clean stop.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zelmora::server {

class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // From any thread.
  void Post(std::function<void()> job);
  // Blocks until every job posted before the call has run (tests, shutdown).
  void Flush();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool running_job_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelmora::server
