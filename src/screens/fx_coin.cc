/*
 * Makes the coins of the fly-coin effect and paints a gold coin pixel by pixel. Instantiate adds a
 * child with a round image in the template's place and size, while DrawCoinPicture computes an
 * RGBA buffer from each pixel's distance to the centre and hands it to MakePicture.
 */
#include "screens/fx_coin.h"

#include <algorithm>
#include <cmath>

#include "engine/app_context.h"
#include "engine/ui.h"

namespace zelmora {

namespace {
struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
}  // namespace

engine::SceneObject& FXCoinTemplate::Instantiate(engine::SceneObject& parent) const {
  engine::SceneObject& coin = parent.CreateChild("FXCoin");
  coin.position = position;
  coin.size = size;
  auto& image = coin.AddComponent<engine::Image>();
  image.picture = picture;
  image.shape = engine::Shape::Circle;
  image.preserveAspect = true;
  return coin;
}

engine::Picture DrawCoinPicture(int pixels) {
  // An app that reports itself unseen gets an empty 0 by 0 picture, which skips the whole pixel
  // loop.
  if (const auto* app = engine::AppContext::CurrentOrNull(); app && app->unseen())
    return engine::MakePicture("FXCoin", 0, 0);
  pixels = std::max(pixels, 8);
  const Rgb rim{0.72f, 0.45f, 0.05f}, face{1.0f, 0.79f, 0.22f}, light{1.0f, 0.95f, 0.65f},
      ring{0.86f, 0.58f, 0.10f};
  const float radius = pixels / 2.0f;
  std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * pixels * 4);
  for (int y = 0; y < pixels; ++y) {
    for (int x = 0; x < pixels; ++x) {
      // Measured from the pixel's middle, hence the half.
      const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
      const float d = std::sqrt(dx * dx + dy * dy) / radius;  // 0 centre, 1 edge
      // The distance to the edge in pixels, so the outline fades over the last pixel; outside the
      // circle it is negative and clamps to 0.
      const float alpha = std::clamp((1.0f - d) * radius, 0.0f, 1.0f);
      // Lit from the upper left.
      const float lit = std::clamp(0.5f - (dx + dy) / (4 * radius), 0.0f, 1.0f);
      // lit runs from about 0.85 at the upper left edge to 0.15 at the lower right. The rim and
      // ring tests below replace this colour.
      Rgb c = Mix(face, light, lit * 0.8f);
      if (d > 0.84f)
        c = Mix(rim, face, lit * 0.35f);
      else if (std::abs(d - 0.64f) < 0.05f)
        c = ring;
      uint8_t* p = &rgba[(static_cast<size_t>(y) * pixels + x) * 4];
      p[0] = static_cast<uint8_t>(c.r * 255);
      p[1] = static_cast<uint8_t>(c.g * 255);
      p[2] = static_cast<uint8_t>(c.b * 255);
      p[3] = static_cast<uint8_t>(alpha * 255);
    }
  }
  return engine::MakePicture("FXCoin", pixels, pixels, std::move(rgba));
}

}  // namespace zelmora
