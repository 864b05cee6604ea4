/*
 * Runs one io_context on its own thread from construction to destruction.
 */
#include "services/net/network_thread.h"

#include "services/net/boost_asio.h"

namespace zelmora::services::net {

NetworkThread::NetworkThread() : io_(std::make_unique<boost::asio::io_context>(1)) {
  thread_ = std::thread([io = io_.get()] {
    // Without the guard, run() would return once no work is pending.
    auto work = boost::asio::make_work_guard(*io);
    io->run();
  });
}

NetworkThread::~NetworkThread() {
  io_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace zelmora::services::net
