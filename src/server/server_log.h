#pragma once
// The server's structured log: one logfmt line per entry on stderr,
// "time=... level=... " followed by key=value pairs. Lines of the services'
// logic (free text) are carried as msg="...".

#include <string>

#include "services/service_log.h"

namespace zelmora::server {

// `level` is "info", "warning" or "error"; lines below it are dropped.
services::LogSink MakeServerLogSink(const std::string& level);

// The text as a logfmt value: quoted, with quotes, backslashes and control
// characters escaped.
std::string QuoteLogValue(std::string_view text);

// The text as it is when it needs no quotes (printable ASCII without
// spaces, quotes, "=" or backslashes), else QuoteLogValue.
std::string LogValue(std::string_view text);

// The text with every control character (newlines included) escaped, so it
// stays one line whatever a client put into it.
std::string OneLine(std::string_view text);

}  // namespace zelmora::server
