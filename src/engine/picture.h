#pragma once
// A picture is a handle with an identity and a size. Pixels are optional: the
// headless backend needs none; the desktop renderer uploads them on first use.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelmora::engine {

struct PictureData {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, or empty
};

using Picture = std::shared_ptr<const PictureData>;

inline Picture MakePicture(std::string name, int width, int height,
                           std::vector<uint8_t> rgba = {}) {
  return std::make_shared<const PictureData>(
      PictureData{std::move(name), width, height, std::move(rgba)});
}

}  // namespace zelmora::engine
