#pragma once
// Where the services write their log lines. The host chooses the sink (a
// device-independent logger, a test capture), so the logic holds no logger of
// its own.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelmora::services {

enum class LogSeverity { Info, Warning, Error };

using LogSink = std::function<void(LogSeverity, std::string_view)>;

// A sink that writes through a private spdlog logger named `name` to stderr.
// Lines below `min_severity` are dropped.
LogSink MakeStderrLogSink(const std::string& name, LogSeverity min_severity = LogSeverity::Warning);

// Writes `text` to `sink` when one is set.
inline void Log(const LogSink& sink, LogSeverity severity, std::string_view text) {
  if (sink) sink(severity, text);
}

}  // namespace zelmora::services
