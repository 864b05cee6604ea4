#pragma once
// Picture conversions: PNG bytes to and from pictures with pixels, and base64
// text to and from bytes (pictures kept in stored preferences are PNG, then
// base64). Nothing here throws; a failure yields an empty result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture.h"

namespace zelmora::engine {

// The picture as PNG bytes (RGBA, 8 bits a channel). Empty when the picture
// is null, has no size, or its pixels do not match its size (a headless
// picture without pixels has nothing to encode).
std::vector<uint8_t> EncodePng(const Picture& picture);

// Decodes image bytes (PNG, and the other formats the decoder knows) into a
// picture of the image's own size with RGBA pixels, named `name`. Null when
// the bytes are not an image.
Picture DecodeImage(std::span<const uint8_t> bytes, std::string name = {});

// Standard base64 with padding, no line breaks.
std::string EncodeBase64(std::span<const uint8_t> bytes);

// The bytes of standard base64 text; nothing when the text is not base64
// (wrong length, a foreign character, misplaced padding).
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace zelmora::engine
