/*
 * Wraps stb for image bytes and OpenSSL's block coder for base64, with no state kept between
 * calls. The two pairs chain: EncodePng's bytes can go through EncodeBase64, and DecodeBase64
 * followed by DecodeImage turns the text back into a picture.
 */
#include "engine/image_codec.h"

#include <openssl/evp.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>

namespace zelmora::engine {

namespace {
// Write callback for stb, which may deliver the file in several pieces; `context` is the vector
// they are appended to.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture) {
  std::vector<uint8_t> out;
  if (!picture || picture->width <= 0 || picture->height <= 0) return out;
  // The cast comes first so that the product is computed in size_t rather than int. The writer
  // reads this many bytes without knowing the buffer's length, so a shorter one would be read past
  // its end.
  const size_t expected = static_cast<size_t>(picture->width) * picture->height * 4;
  if (picture->rgba.size() != expected) return out;
  const int ok = stbi_write_png_to_func(AppendBytes, &out, picture->width, picture->height, 4,
                                        picture->rgba.data(), picture->width * 4);
  if (!ok) out.clear();
  return out;
}

Picture DecodeImage(std::span<const uint8_t> bytes, std::string name) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the image holds; `channels` only receives the image's own
  // count.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
  if (!pixels) return nullptr;
  std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return MakePicture(std::move(name), width, height, std::move(rgba));
}

std::string EncodeBase64(std::span<const uint8_t> bytes) {
  // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  if (bytes.empty()) return out;
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                      static_cast<int>(bytes.size()));
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
  if (text.empty()) return std::vector<uint8_t>{};
  // The block decoder skips surrounding blanks and accepts padding anywhere
  // in the last group, so the form is checked here first.
  if (text.size() % 4 != 0 || text.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  const auto is_digit = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  };
  if (!std::all_of(text.begin(), text.end() - padding, is_digit)) return std::nullopt;
  std::vector<uint8_t> out(text.size() / 4 * 3);
  const int written =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
  if (written < 0) return std::nullopt;
  // The block decoder counts padding as zero bytes: "TQ==" reports 3 bytes written, and taking off
  // the padding of 2 leaves the 1 real byte.
  out.resize(static_cast<size_t>(written) - padding);
  return out;
}

}  // namespace zelmora::engine
