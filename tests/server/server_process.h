#pragma once
// One zelmora-server child process for tests: its log is read for the port,
// from a pipe or, for runs that log a lot, from a file nobody has to drain.
// Optionally started with a lower descriptor limit.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/temp_dir.h"

namespace zelmora::server_testing {

struct ServerProcessOptions {
  // Where stderr goes; empty: a pipe this object reads.
  std::string log_file;
  // RLIMIT_NOFILE of the child (soft and hard); 0 keeps the parent's.
  rlim_t max_files = 0;
};

class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args, ServerProcessOptions options = {})
      : options_(std::move(options)) {
    int pipe_fds[2] = {-1, -1};
    if (options_.log_file.empty() && ::pipe(pipe_fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      if (options_.log_file.empty()) {
        ::dup2(pipe_fds[1], STDERR_FILENO);
        ::close(pipe_fds[0]);
      } else {
        const int fd = ::open(options_.log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
      }
      if (options_.max_files > 0) {
        rlimit limit{options_.max_files, options_.max_files};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      std::vector<char*> argv;
      std::string binary = ZELMORA_SERVER_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    if (options_.log_file.empty()) {
      ::close(pipe_fds[1]);
      err_ = ::fdopen(pipe_fds[0], "r");
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (err_) ::fclose(err_);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Reads the log until the server says where it listens; 0 when it exits
  // first (or, with a log file, does not say so within 10 s).
  uint16_t WaitForPort() {
    const std::string marker = "event=server_listening address=127.0.0.1:";
    if (!options_.log_file.empty()) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = Log();
        const size_t at = text.find(marker);
        if (at != std::string::npos)
          return static_cast<uint16_t>(std::stoi(text.substr(at + marker.size())));
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          reaped_ = true;
          return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return 0;
    }
    char line[4096];
    while (err_ && std::fgets(line, sizeof line, err_)) {
      log_ += line;
      const std::string text = line;
      const size_t at = text.find(marker);
      if (at != std::string::npos)
        return static_cast<uint16_t>(std::stoi(text.substr(at + marker.size())));
    }
    return 0;
  }
  // The log so far (with a pipe: the rest of it, once the process has ended).
  std::string Log() {
    if (!options_.log_file.empty()) {
      std::ifstream in(options_.log_file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      return text.str();
    }
    char line[4096];
    while (err_ && std::fgets(line, sizeof line, err_)) log_ += line;
    return log_;
  }
  pid_t pid() const { return pid_; }
  void Signal(int signal) { ::kill(pid_, signal); }
  // The exit status, or nothing when the process is still running after `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  ServerProcessOptions options_;
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
  bool reaped_ = false;
  std::string log_;
};

}  // namespace zelmora::server_testing
