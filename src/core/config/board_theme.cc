/*
 * Holds the table of board themes, remembers the player's choice by name, and paints the pawn
 * pictures in memory pixel by pixel. ThemePawnPictures paints a theme's four pawns on first
 * request and keeps them in the app context, so later calls return the same set. It finds a
 * theme's slot from its address, so it must be given a reference into BoardThemes(), as
 * ChosenBoardTheme and NextBoardTheme return.
 */
#include "core/config/board_theme.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zelmora {

using engine::Color;

namespace {

Color Rgb(uint32_t rgb) {
  return Color::FromRgb(rgb);
}

// Clamps first so that values outside 0 to 1 can't wrap, then rounds: 0.5 gives 127.5 + 0.5 = 128.
uint8_t Channel(float value) {
  return static_cast<uint8_t>(std::clamp(value, 0.f, 1.f) * 255 + 0.5f);
}

// A `t` of 0 gives `a` and 1 gives `b`; the result is opaque whatever the inputs' alpha.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// The colour of pixel (x, y) of a pawn of `style` and colour `fill` on a
// `size` square; alpha 0 outside the pawn.
Color PawnPixel(PawnStyle style, Color fill, int size, int x, int y) {
  const float half = size / 2.f;
  // Measures from pixel centres, which keeps the pawn symmetrical: at size 32, x = 0 gives −15.5
  // and x = 31 gives 15.5.
  const float dx = x + 0.5f - half, dy = y + 0.5f - half;
  const float r = std::sqrt(dx * dx + dy * dy) / half;  // 0 centre … 1 edge
  if (r > 1) return {0, 0, 0, 0};
  const Color dark = Mix(fill, Color{0, 0, 0, 1}, 0.45f);
  switch (style) {
    case PawnStyle::Disc:
      // Compares the squared radius, so the dark rim starts at about 0.82 of the way out.
      return r * r > 4.f / 6.f ? dark : fill;
    case PawnStyle::Peg: {
      if (r > 0.86f) return Mix(fill, Color{0, 0, 0, 1}, 0.55f);
      // Lit from the top left; the knob in the middle stands out with a rim.
      const float lx = (dx + dy) / (2 * half);
      // `lx` has one sign per pixel, so only one of these two mixes has an effect. At −0.5 the
      // fill gets 22.5% white and the second mix gets 0.
      Color shaded = Mix(fill, Color{1, 1, 1, 1}, std::max(0.f, -lx) * 0.45f);
      shaded = Mix(shaded, Color{0, 0, 0, 1}, std::max(0.f, lx) * 0.35f);
      if (r > 0.34f && r < 0.44f) return dark;
      if (r <= 0.34f) return Mix(fill, Color{1, 1, 1, 1}, 0.25f);
      return shaded;
    }
    case PawnStyle::Ring: {
      const Color glow = Mix(fill, Color{1, 1, 1, 1}, 0.35f);
      // The tests run from the edge inwards, each relying on the ones before it for its outer
      // limit.
      if (r > 0.92f) return dark;
      if (r > 0.6f) return r > 0.72f && r < 0.8f ? glow : fill;
      if (r < 0.22f) return glow;
      return Rgb(0x10142a);
    }
  }
  return fill;
}

}  // namespace

const std::array<BoardTheme, 3>& BoardThemes() {
  // Static, so references to the themes stay valid and their addresses can serve as indices.
  static const std::array<BoardTheme, 3> themes{{
      {"Classic",
       Rgb(0x3b3b48),
       Rgb(0xf4efe4),
       Rgb(0xffffff),
       Rgb(0x9a968c),
       Rgb(0x6b675f),
       Rgb(0xffffff),
       {Rgb(0x3b7dd8), Rgb(0xe3c23b), Rgb(0x3bab5a), Rgb(0xd84b3b)},
       PawnStyle::Disc},
      {"Wood",
       Rgb(0x4e3019),
       Rgb(0xd9b98a),
       Rgb(0xf3e3c3),
       Rgb(0x8c6a42),
       Rgb(0x5e4124),
       Rgb(0xf3e3c3),
       {Rgb(0x2f63a8), Rgb(0xd8a21c), Rgb(0x3f7f3a), Rgb(0xa8402a)},
       PawnStyle::Peg},
      {"Night",
       Rgb(0x05070f),
       Rgb(0x151b2e),
       Rgb(0x252d48),
       Rgb(0x3d4870),
       Rgb(0xe6ebff),
       Rgb(0x6f7fb8),
       {Rgb(0x3d9bff), Rgb(0xffd23f), Rgb(0x2fd17a), Rgb(0xff5468)},
       PawnStyle::Ring},
  }};
  return themes;
}

const BoardTheme& ChosenBoardTheme(const engine::Preferences& prefs) {
  // A missing or unknown name falls back to the first theme.
  const std::string name = prefs.GetString(kBoardThemeKey);
  for (const BoardTheme& theme : BoardThemes())
    if (theme.name == name) return theme;
  return BoardThemes().front();
}

void ChooseBoardTheme(engine::Preferences& prefs, const BoardTheme& theme) {
  prefs.SetString(kBoardThemeKey, std::string(theme.name));
}

const BoardTheme& NextBoardTheme(const BoardTheme& theme) {
  const auto& themes = BoardThemes();
  // Matches by name and wraps round: after index 2 comes 3 % 3 = 0.
  for (size_t i = 0; i < themes.size(); ++i)
    if (themes[i].name == theme.name) return themes[(i + 1) % themes.size()];
  return themes.front();
}

const std::array<engine::Picture, 4>& ThemePawnPictures(engine::AppContext& app,
                                                        const BoardTheme& theme) {
  struct Pictures {
    std::array<std::array<engine::Picture, 4>, 3> byTheme;
    std::array<bool, 3> made{};
  };
  auto* pictures = app.Get<Pictures>();
  if (!pictures) {
    app.Set<Pictures>(std::make_shared<Pictures>());
    pictures = app.Get<Pictures>();
  }
  const size_t index = static_cast<size_t>(&theme - BoardThemes().data());
  auto& set = pictures->byTheme[index];
  if (pictures->made[index]) return set;
  // Classic keeps the 32-pixel disc it always had; the others show detail.
  const int size = theme.pawn == PawnStyle::Disc ? 32 : 48;
  // `color` indexes theme.seats and is also cast to MyGameColor, so both must keep the same order.
  for (int color = 0; color < 4; ++color) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const Color c = PawnPixel(theme.pawn, theme.seats[color], size, x, y);
        // Rows follow one another at four bytes a pixel: at size 32, pixel (1, 1) starts at byte
        // 132.
        uint8_t* pixel = &rgba[(static_cast<size_t>(y) * size + x) * 4];
        pixel[0] = Channel(c.r);
        pixel[1] = Channel(c.g);
        pixel[2] = Channel(c.b);
        pixel[3] = Channel(c.a);
      }
    set[color] = engine::MakePicture(
        std::string("Pawn") + std::string(ToString(static_cast<MyGameColor>(color))), size, size,
        std::move(rgba));
  }
  pictures->made[index] = true;
  return set;
}

}  // namespace zelmora
