#pragma once
// Checks applied to every text a client sends: names, keys, values and
// payloads. Texts travel on to other clients and into JSON, so they must be
// valid UTF-8 and free of control characters where they are shown.

#include <cstddef>
#include <string_view>
#include <vector>

namespace zelmora::services {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// True when `text` is valid UTF-8 and holds no control character (below
// U+0020, or U+007F).
bool IsPrintableText(std::string_view text);

// True when `text` has 1 to `max_length` characters, each a letter, a digit or
// one of "_.-".
bool IsIdentifier(std::string_view text, size_t max_length);

// True when `text` has 1 to `max_length` bytes of printable ASCII other than
// the space (room names: codes, service-chosen names).
bool IsCompactName(std::string_view text, size_t max_length);

// The parts of `text` between `separator`s; n separators give n + 1 parts.
std::vector<std::string_view> SplitText(std::string_view text, char separator);

}  // namespace zelmora::services
