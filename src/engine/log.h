#pragma once
// Per-device log with the three levels the game uses. Every device owns one
// Logger; the capture keeps lines in memory so tests can assert what was said.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace zelmora::engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// Lines kept in memory; thread-safe because network threads may log too.
// It keeps the newest `limit` lines (kDefaultLimit unless told).
class LogCapture {
 public:
  static constexpr size_t kDefaultLimit = 20000;
  void Add(LogLevel level, std::string_view text);
  // 0 keeps nothing (nobody reads the capture, as in a simulator).
  void SetLimit(size_t limit);
  std::vector<LogLine> Lines() const;
  // True when some captured line contains `fragment`.
  bool Contains(std::string_view fragment) const;
  // Number of captured lines containing `fragment`.
  int Count(std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<LogLine> lines_;
  std::atomic<size_t> limit_{kDefaultLimit};
};

class Logger {
 public:
  // `name` prefixes every line (the device name). Output goes to stderr at
  // `stderr_level` and above, and always to the capture.
  explicit Logger(std::string name, LogLevel stderr_level = LogLevel::Warning);
  ~Logger();

  void Info(std::string_view text);
  void Warning(std::string_view text);
  void Error(std::string_view text);
  void Write(LogLevel level, std::string_view text);

  LogCapture& capture() { return capture_; }
  void SetStderrLevel(LogLevel level);
  // No line reaches stderr any more; the capture and a file sink still take
  // every line (fuzz targets, whose every input may log a fault).
  void MuteStderr();
  // Adds a rotating file sink (desktop client).
  void AddFileSink(const std::string& path);

 private:
  std::shared_ptr<spdlog::logger> logger_;
  LogCapture capture_;
};

// Log through the current device (see AppContext); falls back to a process
// logger when no device is current (tools, early start-up).
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);

}  // namespace zelmora::engine
