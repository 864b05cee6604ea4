/*
 * Splits a server address into host and port text, dropping the scheme and trailing slashes,
 * cutting at the last colon and accepting ports from 1 to 65535.
 */
#include "services/net/transport.h"

#include <charconv>

namespace zelmora::services::net {

std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
  for (std::string_view scheme : {"ws://", "http://"})
    if (text.starts_with(scheme)) text.remove_prefix(scheme.size());
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
    return std::nullopt;
  unsigned port = 0;
  const std::string_view digits = text.substr(colon + 1);
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // from_chars stops quietly at the first non-digit, so "80a" would pass as 80 without the end
  // check.
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || port == 0 ||
      port > 65535)
    return std::nullopt;
  return ServerAddress{std::string(text.substr(0, colon)), std::string(digits)};
}

}  // namespace zelmora::services::net
