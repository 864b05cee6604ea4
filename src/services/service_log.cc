/*
 * Builds a log sink: a closure that drops lines under a threshold and passes the rest to a spdlog
 * logger at the matching level.
 */
#include "services/service_log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace zelmora::services {

LogSink MakeStderrLogSink(const std::string& name, LogSeverity min_severity) {
  // Not registered in spdlog's registry: every host owns its own logger.
  auto logger = std::make_shared<spdlog::logger>(
      name, std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  // The captured shared_ptr keeps the logger alive for as long as a copy of the sink exists.
  return [logger, min_severity](LogSeverity severity, std::string_view text) {
    if (severity < min_severity) return;
    switch (severity) {
      case LogSeverity::Info:
        // The text goes in as an argument, so braces inside it are printed and not parsed as a
        // format.
        logger->info("{}", text);
        break;
      case LogSeverity::Warning:
        logger->warn("{}", text);
        break;
      case LogSeverity::Error:
        logger->error("{}", text);
        break;
    }
  };
}

}  // namespace zelmora::services
