#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/headless/headless_device.h"
#include "engine/sdl/scene_renderer.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {
namespace {

// Draws a headless device's scene into a 720x1280 surface with SDL's
// software renderer and reads pixels back.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : scope_(device_.app()) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    view_ = std::make_unique<SceneRenderer>(renderer_, device_.app().log());
    view_->background = {0, 0, 0, 1};
  }
  ~RenderTest() override {
    view_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    TTF_Quit();
  }

  SceneObject& Rect(SceneObject& parent, const std::string& name, Vec2 at, Vec2 size, uint32_t rgb,
                    Shape shape = Shape::Rectangle) {
    SceneObject& o = parent.CreateChild(name);
    o.position = at;
    o.size = size;
    o.color = Color::FromRgb(rgb);
    o.AddComponent<Image>().shape = shape;
    return o;
  }
  void Draw(WidgetState widgets = {}) {
    view_->Draw(device_.app(), FitViewport(720, 1280, {720, 1280}), widgets);
    SDL_RenderFlush(renderer_);
  }
  // The pixel at scene offset (x, y) from the screen centre, as 0xRRGGBB.
  uint32_t At(float x, float y) const {
    const int px = static_cast<int>(360 + x), py = static_cast<int>(640 + y);
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + py * surface_->pitch;
    return reinterpret_cast<const uint32_t*>(row)[px] & 0xFFFFFF;
  }
  SceneObject& scene() { return device_.app().scene(); }

  headless::HeadlessDevice device_;
  AppContext::Scope scope_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> view_;
};

TEST_F(RenderTest, SceneOrderIsDrawingOrderAndHiddenObjectsAreSkipped) {
  SceneObject& red = Rect(scene(), "red", {0, 0}, {100, 100}, 0xFF0000);
  Rect(scene(), "blue", {30, 0}, {100, 100}, 0x0000FF);
  SceneObject& green = Rect(red, "green", {-40, 0}, {10, 10}, 0x00FF00);
  Draw();
  EXPECT_EQ(At(20, 0), 0x0000FFu);
  EXPECT_EQ(At(-40, 0), 0x00FF00u);
  red.SetAsLastSibling();
  green.SetActive(false);
  Draw();
  EXPECT_EQ(At(20, 0), 0xFF0000u);
  EXPECT_EQ(At(-40, 0), 0xFF0000u);
  red.SetActive(false);
  Draw();
  EXPECT_EQ(At(-40, 0), 0x000000u);
  EXPECT_EQ(At(60, 0), 0x0000FFu);
}

TEST_F(RenderTest, PicturesAreTintedFadedAndUploadedOnce) {
  // A 2x2 picture: white, red, green, blue.
  Picture picture =
      MakePicture("p", 2, 2, {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
  SceneObject& a = scene().CreateChild("a");
  a.size = {200, 200};
  a.AddComponent<Image>().picture = picture;
  SceneObject& b = scene().CreateChild("b");
  b.position = {0, 300};
  b.size = {100, 100};
  b.color = Color{1, 0.5f, 0, 0.5f};  // orange tint at half alpha over black
  b.AddComponent<Image>().picture = picture;
  Draw();
  EXPECT_EQ(At(-50, -50), 0xFFFFFFu);
  EXPECT_EQ(At(50, -50), 0xFF0000u);
  EXPECT_EQ(At(50, 50), 0x0000FFu);
  const uint32_t faded = At(-25, 275);  // white * orange * 0.5
  EXPECT_NEAR(static_cast<int>(faded >> 16), 128, 3);
  EXPECT_NEAR(static_cast<int>((faded >> 8) & 0xFF), 64, 3);
  EXPECT_EQ(faded & 0xFF, 0u);
  const size_t textures = view_->textures().textureCount();
  Draw();
  EXPECT_EQ(view_->textures().textureCount(), textures);
}

TEST_F(RenderTest, FillsRotationAndClipping) {
  SceneObject& radial = Rect(scene(), "radial", {-200, -300}, {200, 200}, 0xFFFFFF);
  radial.GetComponent<Image>()->fillMethod = FillMethod::Radial360;
  radial.GetComponent<Image>()->fillAmount = 0.25f;  // the top right quarter
  SceneObject& bar =
      Rect(scene(), "bar", {200, -300}, {200, 40}, 0xFFFFFF, Shape::RoundedRectangle);
  bar.GetComponent<Image>()->fillMethod = FillMethod::Horizontal;
  bar.GetComponent<Image>()->fillAmount = 0.5f;
  SceneObject& diamond = Rect(scene(), "diamond", {0, 0}, {100, 100}, 0xFFFFFF);
  diamond.rotation = 45;
  SceneObject& list = scene().CreateChild("list");
  list.position = {0, 300};
  list.size = {200, 100};
  list.AddComponent<ScrollRect>().contentHeight = 400;
  Rect(list, "row", {0, 60}, {200, 60}, 0xFFFFFF);  // half inside the list
  Draw();
  EXPECT_EQ(At(-150, -350), 0xFFFFFFu);
  EXPECT_EQ(At(-250, -350), 0u);
  EXPECT_EQ(At(-150, -250), 0u);
  EXPECT_EQ(At(150, -300), 0xFFFFFFu);
  EXPECT_EQ(At(250, -300), 0u);
  EXPECT_EQ(At(0, -65), 0xFFFFFFu);  // the diamond's top corner reaches past the square
  EXPECT_EQ(At(-45, -45), 0u);       // the square's corner is cut off
  EXPECT_EQ(At(0, 345), 0xFFFFFFu);
  EXPECT_EQ(At(0, 360), 0u);  // below the list's rect
}

TEST_F(RenderTest, WidgetsShowTheirState) {
  SceneObject& on = Rect(scene(), "on", {-150, 0}, {200, 80}, 0x2E9E44);
  Button& pressed = on.AddComponent<Button>();
  SceneObject& off = Rect(scene(), "off", {150, 0}, {200, 80}, 0x2E9E44);
  off.AddComponent<Button>().interactable = false;
  SceneObject& label = scene().CreateChild("label");
  label.position = {0, 200};
  label.size = {600, 80};
  label.AddComponent<Label>().text = "Zelmora";
  Draw();
  const uint32_t normal = At(-150, 0), greyed = At(150, 0);
  EXPECT_EQ(normal, 0x2E9E44u);
  const int r = greyed >> 16, g = (greyed >> 8) & 0xFF, b = greyed & 0xFF;
  EXPECT_LT(std::abs(r - g) + std::abs(g - b), 40) << std::hex << greyed;  // grey
  EXPECT_LT(g, 0x9E);                                                      // and dimmer
  WidgetState held;
  held.pressed = &pressed;
  Draw(held);
  EXPECT_NE(At(-150, 0), normal);
  EXPECT_EQ(At(-150 + 98, 0), 0u);  // shrunk away from its edge
  int lit = 0;
  for (int x = -200; x < 200; ++x) lit += At(static_cast<float>(x), 200) != 0;
  EXPECT_GT(lit, 20);  // the label's text is drawn
}

}  // namespace
}  // namespace zelmora::engine::sdl
