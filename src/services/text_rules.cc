/*
 * Checks text byte by byte and splits it at a separator. The checks stop at the first offending
 * byte: IsPrintableText looks for control bytes before it hands the text to IsValidUtf8, while the
 * two name checks admit ASCII only and need no decoding. SplitText returns views into the caller's
 * text, which must outlive them.
 */
#include "services/text_rules.h"

#include <cstdint>

namespace zelmora::services {

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // The index of the sequence's last byte must lie inside the text: E2 82 alone has extra = 2
    // and size 2, so it is refused before text[2] is read.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by the number of continuation bytes. C0 80 decodes to 0, below the 0x80 that a
    // two-byte form must reach, so it is refused as overlong.
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

bool IsPrintableText(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return IsValidUtf8(text);
}

bool IsIdentifier(std::string_view text, size_t max_length) {
  if (text.empty() || text.size() > max_length) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsCompactName(std::string_view text, size_t max_length) {
  if (text.empty() || text.size() > max_length) return false;
  for (char c : text) {
    // Bytes from 0x80 up fail on either kind of char: where it is signed they are negative and
    // caught by the first test, otherwise by the second.
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

std::vector<std::string_view> SplitText(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The loop runs one step past the last character so that the end closes the final part. "a,,b"
  // gives "a", "" and "b"; an empty text gives one empty part.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace zelmora::services
