/*
 * Sends a line two ways: into the in-memory capture whatever its level, then to the spdlog logger,
 * which passes it on only to sinks that take the level. The free functions choose their logger at
 * the time of the call. The logger's own level is checked before its sinks see a line, so a change
 * to a sink's level or to the sink list must be followed by MatchLevelToSinks.
 */
#include "engine/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/app_context.h"

namespace zelmora::engine {

namespace {
spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}
// The logger formats a line only when some sink takes its level: lines below
// every sink's level cost nothing but the capture.
void MatchLevelToSinks(spdlog::logger& logger) {
  // Off is the highest level, so it is the neutral start for a minimum. With stderr at warning and
  // a file at info, the logger ends at info.
  auto level = spdlog::level::off;
  for (auto& sink : logger.sinks()) level = std::min(level, sink->level());
  logger.set_level(level);
}
}  // namespace

void LogCapture::Add(LogLevel level, std::string_view text) {
  // Read before locking, so that a capture with limit 0 costs neither a lock nor a copy of the
  // text.
  const size_t limit = limit_.load(std::memory_order_relaxed);
  if (limit == 0) return;
  std::lock_guard lock(mutex_);
  if (lines_.size() >= limit) lines_.pop_front();
  lines_.push_back({level, std::string(text)});
}

void LogCapture::SetLimit(size_t limit) {
  std::lock_guard lock(mutex_);
  limit_.store(limit, std::memory_order_relaxed);
  while (lines_.size() > limit) lines_.pop_front();
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

bool LogCapture::Contains(std::string_view fragment) const {
  // Count takes the lock. Taking it here as well would deadlock, since the mutex is not recursive.
  return Count(fragment) > 0;
}

int LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

Logger::Logger(std::string name, LogLevel stderr_level) {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  sink->set_level(ToSpd(stderr_level));
  logger_ = std::make_shared<spdlog::logger>(std::move(name), sink);
  MatchLevelToSinks(*logger_);
  logger_->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
}

Logger::~Logger() = default;

void Logger::Info(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Logger::Warning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void Logger::Error(std::string_view text) {
  Write(LogLevel::Error, text);
}

void Logger::Write(LogLevel level, std::string_view text) {
  capture_.Add(level, text);
  // The text is passed as an argument, not as the format, so braces in it are printed as they
  // stand.
  logger_->log(ToSpd(level), "{}", text);
}

void Logger::SetStderrLevel(LogLevel level) {
  // The constructor puts the stderr sink first and AddFileSink appends behind it, so front() is
  // the stderr sink.
  if (!logger_->sinks().empty()) logger_->sinks().front()->set_level(ToSpd(level));
  MatchLevelToSinks(*logger_);
}

void Logger::MuteStderr() {
  if (!logger_->sinks().empty()) logger_->sinks().front()->set_level(spdlog::level::off);
  MatchLevelToSinks(*logger_);
}

void Logger::AddFileSink(const std::string& path) {
  try {
    // Rotates at 1 << 20 bytes (1 MiB) and keeps up to three older files. The constructor throws
    // when the file cannot be opened; nothing has been added by then, so the logger goes on with
    // the sinks it had.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, 1 << 20, 3);
    sink->set_level(spdlog::level::info);
    logger_->sinks().push_back(sink);
    MatchLevelToSinks(*logger_);
  } catch (const std::exception& e) {
    Warning(std::string("Log file not opened: ") + e.what());
  }
}

namespace {
Logger& ProcessLogger() {
  // Built on the first call, which C++ makes safe even when several threads arrive at once.
  static Logger logger("zelmora");
  return logger;
}
Logger& CurrentLogger() {
  AppContext* app = AppContext::CurrentOrNull();
  return app ? app->log() : ProcessLogger();
}
}  // namespace

void LogInfo(std::string_view text) {
  CurrentLogger().Info(text);
}
void LogWarning(std::string_view text) {
  CurrentLogger().Warning(text);
}
void LogError(std::string_view text) {
  CurrentLogger().Error(text);
}

}  // namespace zelmora::engine
