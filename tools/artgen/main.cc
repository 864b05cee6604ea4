// Writes the avatar and emoji pictures and their index into an assets folder.
// Usage: artgen <assets-dir> [--sheet <png>]
// --sheet also draws every avatar and emoji thumbnail on one picture, for review.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "avatars.h"
#include "emojis.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAvatarPixels = 256;
constexpr int kEmojiPixels = 128;
constexpr int kThumbnailPixels = 96;
constexpr int kEmojiFrames = 8;
// Eight frames of 0.1 seconds make a loop of 0.8 seconds. The value goes into the index for the
// player of the animation and does not affect the drawing.
constexpr double kFrameSeconds = 0.1;

bool Save(const artgen::Canvas& canvas, const fs::path& assets, const std::string& relative) {
  if (canvas.WritePng((assets / relative).string())) return true;
  std::fprintf(stderr, "artgen: cannot write %s\n", (assets / relative).c_str());
  return false;
}

}  // namespace

// All pictures side by side on a grey ground, eight per row.
bool WriteSheet(const std::string& path) {
  const auto& avatars = artgen::Avatars();
  const auto& emojis = artgen::Emojis();
  constexpr int kColumns = 8;
  // Each group is rounded up to whole rows: 20 pictures need (20 + 7) / 8 = 3.
  const int rows = static_cast<int>((avatars.size() + kColumns - 1) / kColumns +
                                    (emojis.size() + kColumns - 1) / kColumns);
  // A Canvas is square, so the longer direction sets its side and the spare cells stay grey. Each
  // cell is 256 units wide and 112 pixels on the sheet.
  const int side = std::max(kColumns, rows);
  artgen::Canvas sheet(side * 112, side * 256.0f);
  sheet.Fill(artgen::RoundedBox({side * 128.0f, side * 128.0f}, side * 128.0f, side * 128.0f, 0),
             artgen::Hex(0x3A3F4B));
  // Moves to the cell first, then scales about its corner, so a 128-unit emoji is doubled to fill
  // the same cell as an avatar. A clip outlives the pops, so it is cleared here before it can cut
  // the next picture.
  auto slot = [&](int n, auto draw, float design) {
    sheet.PushMove({(n % kColumns) * 256.0f, (n / kColumns) * 256.0f});
    sheet.PushScale({0, 0}, 256.0f / design);
    draw();
    sheet.ClearClip();
    sheet.Pop();
    sheet.Pop();
  };
  for (size_t i = 0; i < avatars.size(); ++i)
    slot(
        static_cast<int>(i), [&] { avatars[i].draw(sheet); }, 256);
  // Rounds up to a multiple of eight so that the emojis begin on a new row: after 10 avatars, say,
  // the first one takes slot 16.
  const int first = static_cast<int>((avatars.size() + kColumns - 1) / kColumns) * kColumns;
  for (size_t i = 0; i < emojis.size(); ++i)
    slot(
        first + static_cast<int>(i), [&] { emojis[i].draw(sheet, 0); }, 128);
  return sheet.WritePng(path);
}

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sheet")) {
    std::fprintf(stderr, "usage: artgen <assets-dir> [--sheet <png>]\n");
    return 2;
  }
  // The sheet comes first, and a failure here ends the run before any asset is written.
  if (argc == 4 && !WriteSheet(argv[3])) {
    std::fprintf(stderr, "artgen: cannot write %s\n", argv[3]);
    return 1;
  }
  const fs::path assets = argv[1];
  fs::create_directories(assets / "avatars");
  nlohmann::json index{{"avatars", nlohmann::json::array()}, {"emojis", nlohmann::json::array()}};
  bool ok = true;

  const auto& avatars = artgen::Avatars();
  for (size_t i = 0; i < avatars.size(); ++i) {
    char file[64];
    std::snprintf(file, sizeof file, "avatars/%02zu_%s.png", i, avatars[i].name.c_str());
    artgen::Canvas canvas(kAvatarPixels, 256);
    avatars[i].draw(canvas);
    // Save stands on the left so that it still runs after an earlier failure; with `ok` first, the
    // remaining pictures would be skipped.
    ok = Save(canvas, assets, file) && ok;
    index["avatars"].push_back(file);
  }

  const auto& emojis = artgen::Emojis();
  for (size_t i = 0; i < emojis.size(); ++i) {
    char dir[64];
    std::snprintf(dir, sizeof dir, "emojis/%02zu_%s", i, emojis[i].name.c_str());
    fs::create_directories(assets / dir);
    nlohmann::json entry{{"name", emojis[i].name}, {"frameSeconds", kFrameSeconds}};
    for (int f = 0; f < kEmojiFrames; ++f) {
      const std::string file = std::string(dir) + "/frame_" + std::to_string(f) + ".png";
      artgen::Canvas canvas(kEmojiPixels, 128);
      // The phases are 0, 0.125 and so on up to 0.875. Phase 1 would look like phase 0 and make
      // the loop pause on a doubled frame.
      emojis[i].draw(canvas, static_cast<float>(f) / kEmojiFrames);
      ok = Save(canvas, assets, file) && ok;
      // The first push_back turns the missing "frames" value into an array, and the order of the
      // calls is the playing order.
      entry["frames"].push_back(file);
    }
    const std::string thumbnail = std::string(dir) + "/thumbnail.png";
    // Drawn anew at the smaller size rather than shrunk from frame 0, so its edges are smoothed
    // for its own pixels.
    artgen::Canvas canvas(kThumbnailPixels, 128);
    emojis[i].draw(canvas, 0);
    ok = Save(canvas, assets, thumbnail) && ok;
    entry["thumbnail"] = thumbnail;
    index["emojis"].push_back(entry);
  }

  std::ofstream(assets / "art_index.json") << index.dump(2) << '\n';
  return ok ? 0 : 1;
}
