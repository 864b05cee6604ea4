/*
 * Turns log entries into key=value records of one line each on stderr. The sink drops what lies
 * below its threshold, escapes control characters in the rest and hands it to a logger that adds
 * time and level. The returned sink shares ownership of that logger, so the logger lives as long
 * as a copy of the sink does.
 */
#include "server/server_log.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <spdlog/sinks/stdout_sinks.h>
#include <algorithm>

namespace zelmora::server {

std::string QuoteLogValue(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // A newline becomes the four characters \x0a. The cast keeps bytes from 0x80 up, negative
      // where char is signed, out of this branch, so UTF-8 text passes unchanged.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string LogValue(std::string_view text) {
  // all_of is true for an empty range, so the empty text is tested for separately.
  const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '"' && c != '=' && c != '\\';
  });
  return bare ? std::string(text) : QuoteLogValue(text);
}

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20)
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    else
      out.push_back(c);
  }
  return out;
}

services::LogSink MakeServerLogSink(const std::string& level) {
  auto logger = std::make_shared<spdlog::logger>("zelmora-server",
                                                 std::make_shared<spdlog::sinks::stderr_sink_mt>());
  logger->set_pattern("time=%Y-%m-%dT%H:%M:%S.%e%z level=%l %v");
  // Any other level name counts as Info, so a misspelt one logs more, not less.
  const services::LogSeverity min = level == "error"     ? services::LogSeverity::Error
                                    : level == "warning" ? services::LogSeverity::Warning
                                                         : services::LogSeverity::Info;
  return [logger, min](services::LogSeverity severity, std::string_view text) {
    if (severity < min) return;
    // The server's own lines are already key=value; the logic's are prose.
    // Either way no byte of the text can end the line and start another.
    const std::string line =
        text.starts_with("event=") ? OneLine(text) : "msg=" + QuoteLogValue(text);
    switch (severity) {
      case services::LogSeverity::Info:
        // The line is passed as an argument, so braces in it are not read as format fields.
        logger->info("{}", line);
        break;
      case services::LogSeverity::Warning:
        logger->warn("{}", line);
        break;
      case services::LogSeverity::Error:
        logger->error("{}", line);
        break;
    }
  };
}

}  // namespace zelmora::server
