/*
 * Appends analytics events to a local file, one JSON object per line. Start and LogEvent both go
 * through Write, which opens the file at the first event and keeps it open. The first failure to
 * open or write sets `failed_`; later events are then dropped silently, so the log gets one error
 * instead of one per event.
 */
#include "screens/analytics_file.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "engine/log.h"

namespace zelmora {

namespace {

std::string NowUtc() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // time_t carries no milliseconds, so they come from the same `now`; a second clock reading could
  // already belong to the next second.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                     utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                     static_cast<int>(ms.count()));
}

const char* LevelName(platform::AnalyticsLogLevel level) {
  switch (level) {
    case platform::AnalyticsLogLevel::Verbose:
      return "verbose";
    case platform::AnalyticsLogLevel::Debug:
      return "debug";
    case platform::AnalyticsLogLevel::Info:
      return "info";
    case platform::AnalyticsLogLevel::Warning:
      return "warning";
    case platform::AnalyticsLogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the enumerators above.
  return "info";
}

}  // namespace

AnalyticsFile::AnalyticsFile(std::filesystem::path path) : path_(std::move(path)) {}

void AnalyticsFile::Start(const std::string& /*key*/, const platform::AnalyticsOptions& options) {
  Write("analytics_start", {{"crash_reporting", options.crashReporting ? "true" : "false"},
                            {"logging", options.logging ? "true" : "false"},
                            {"log_level", LevelName(options.logLevel)}});
}

void AnalyticsFile::LogEvent(const std::string& name,
                             const std::map<std::string, std::string>& fields) {
  Write(name, fields);
}

void AnalyticsFile::Write(const std::string& event,
                          const std::map<std::string, std::string>& fields) {
  if (failed_) return;
  if (!file_.is_open()) {
    std::error_code error;
    // The error code overload reports failure without throwing. The code is not read, because a
    // directory that is still missing makes the open below fail.
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), error);
    // Append mode keeps the lines of earlier runs.
    file_.open(path_, std::ios::app);
    if (!file_) {
      failed_ = true;
      engine::LogError("Analytics file " + path_.string() +
                       " cannot be opened; events are dropped");
      return;
    }
  }
  // Each inner pair starts with a string, so the library builds an object here, not an array.
  nlohmann::json line = {{"time", NowUtc()}, {"event", event}, {"fields", fields}};
  // Texts that are not valid UTF-8 are written with replacement characters
  // rather than losing the event.
  file_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Flushing per event hands the line to the system at once, so a later crash of the program does
  // not lose it, and lets the check below see a failed write.
  file_.flush();
  if (!file_) {
    failed_ = true;
    engine::LogError("Analytics file " + path_.string() + " cannot be written; events are dropped");
  }
}

}  // namespace zelmora
