/*
 * Renders small scenes in memory and checks the resulting pixels, then tests the parts that spare
 * work between frames. The fixture's Draw paints through one long-lived renderer, so a second call
 * may reuse what the first left behind; MatchesAFreshPaint paints the same scene from nothing and
 * compares the two surfaces. The later tests need no scene: they feed text to the line breaker,
 * and draw commands and rectangles straight to the retained frame's code, where the number of
 * repainted pixels can be worked out exactly.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/headless/headless_device.h"
#include "engine/sdl/retained_frame.h"
#include "engine/sdl/scene_renderer.h"
#include "engine/sdl/text_cache.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {
namespace {

// Draws a headless device's scene into a 720x1280 surface with SDL's
// software renderer and reads pixels back.
class RenderTest : public ::testing::Test {
 protected:
  // SDL_ttf is started before the view is made, and the software renderer draws straight into
  // surface_, whose pixels At() reads. The background is black, so 0 means that nothing was drawn
  // there.
  RenderTest() : scope_(device_.app()) {
    TTF_Init();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    view_ = std::make_unique<SceneRenderer>(renderer_, device_.app().log());
    view_->background = {0, 0, 0, 1};
  }
  ~RenderTest() override {
    // The order matters: the view goes while the renderer behind its textures still exists, the
    // renderer goes before the surface it draws into, and SDL_ttf is shut down after the view that
    // draws text.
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
    // Output and logical size are equal, so the scale is 1 with no bars, and a logical unit is one
    // surface pixel.
    view_->Draw(device_.app(), FitViewport(720, 1280, {720, 1280}), widgets);
    // SDL may queue drawing commands. Without the flush the surface could still hold the earlier
    // picture when a test reads it.
    SDL_RenderFlush(renderer_);
  }
  // The pixel at scene offset (x, y) from the screen centre, as 0xRRGGBB.
  uint32_t At(float x, float y) const {
    // There is no range check, so x must stay within -360 to 359 and y within -640 to 639.
    const int px = static_cast<int>(360 + x), py = static_cast<int>(640 + y);
    // The pitch counts bytes and may include padding, so the row is found with a byte pointer
    // before it is read as 32-bit pixels.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + py * surface_->pitch;
    // This pixel format leaves the top byte unused, so it is masked off before comparing.
    return reinterpret_cast<const uint32_t*>(row)[px] & 0xFFFFFF;
  }
  SceneObject& scene() { return device_.app().scene(); }
  // Whether the surface holds what a renderer that keeps nothing paints now.
  ::testing::AssertionResult MatchesAFreshPaint() {
    SDL_Surface* fresh = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(fresh);
    {
      // The inner block ends the view's life before its renderer is destroyed below.
      SceneRenderer view(renderer, device_.app().log());
      // The background belongs to the view and not to the scene, so it has to be copied for the
      // two paints to agree.
      view.background = view_->background;
      view.SetRetaining(false);
      // Default widget state is passed, so the comparison holds only for frames drawn by Draw()
      // without a pressed or focused widget.
      view.Draw(device_.app(), FitViewport(720, 1280, {720, 1280}), {});
      SDL_RenderFlush(renderer);
    }
    int differing = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < 1280; ++y) {
      const auto* a = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch);
      const auto* b = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(fresh->pixels) +
                                                        y * fresh->pitch);
      // The counter rises for each differing pixel, but its old value is zero just once, so the
      // position kept is that of the first difference, going row by row.
      for (int x = 0; x < 720; ++x)
        if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF) && differing++ == 0) {
          first_x = x;
          first_y = y;
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(fresh);
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at " << first_x << "," << first_y;
  }

  // Members are built in this order and destroyed in reverse: scope_ needs the device's app, so
  // device_ comes first and goes last.
  headless::HeadlessDevice device_;
  AppContext::Scope scope_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SceneRenderer> view_;
};

TEST_F(RenderTest, SceneOrderIsDrawingOrderAndHiddenObjectsAreSkipped) {
  SceneObject& red = Rect(scene(), "red", {0, 0}, {100, 100}, 0xFF0000);
  // Red covers x from -50 to 50 and blue from -20 to 80. They share x = 20, while -40 belongs to
  // red alone and 60 to blue alone.
  Rect(scene(), "blue", {30, 0}, {100, 100}, 0x0000FF);
  SceneObject& green = Rect(red, "green", {-40, 0}, {10, 10}, 0x00FF00);
  Draw();
  EXPECT_EQ(At(20, 0), 0x0000FFu);
  EXPECT_EQ(At(-40, 0), 0x00FF00u);
  // Moving red to the end paints it after blue. With its child green hidden, -40 now shows red
  // itself.
  red.SetAsLastSibling();
  green.SetActive(false);
  Draw();
  EXPECT_EQ(At(20, 0), 0xFF0000u);
  EXPECT_EQ(At(-40, 0), 0xFF0000u);
  // Blue does not reach -40, so hiding red leaves the background there.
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
  // The samples lie in the middle of a quarter of the enlarged picture, away from the borders
  // where scaling could mix neighbouring colours.
  EXPECT_EQ(At(-50, -50), 0xFFFFFFu);
  EXPECT_EQ(At(50, -50), 0xFF0000u);
  EXPECT_EQ(At(50, 50), 0x0000FFu);
  const uint32_t faded = At(-25, 275);  // white * orange * 0.5
  // Red is 255 * 1 * 0.5, about 128, and green 255 * 0.5 * 0.5, about 64; blue is tinted to 0. The
  // margin of 3 allows for rounding in the blend.
  EXPECT_NEAR(static_cast<int>(faded >> 16), 128, 3);
  EXPECT_NEAR(static_cast<int>((faded >> 8) & 0xFF), 64, 3);
  EXPECT_EQ(faded & 0xFF, 0u);
  // Both objects use the same picture and have been drawn by now, so another frame must find its
  // textures ready and add none.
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
  // The bar runs from x = 100 to 300, so half of it ends at 200: 150 is lit and 250 is not.
  bar.GetComponent<Image>()->fillAmount = 0.5f;
  SceneObject& diamond = Rect(scene(), "diamond", {0, 0}, {100, 100}, 0xFFFFFF);
  // The corner moves out to 50 * 1.414, about 70.7, so 65 above the centre is inside. At (-45,
  // -45) the distances add up to 90, more than 70.7, so that point is outside.
  diamond.rotation = 45;
  SceneObject& list = scene().CreateChild("list");
  list.position = {0, 300};
  list.size = {200, 100};
  list.AddComponent<ScrollRect>().contentHeight = 400;
  // The list ends at y = 350 and the row runs from 330 to 390. Both 345 and 360 lie on the row, so
  // only clipping can make the second one black.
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
  // The channels are compared with each other: the plain green differs by 112 + 90 = 202 in this
  // sum, so a result below 40 has lost nearly all its colour.
  const int r = greyed >> 16, g = (greyed >> 8) & 0xFF, b = greyed & 0xFF;
  EXPECT_LT(std::abs(r - g) + std::abs(g - b), 40) << std::hex << greyed;  // grey
  EXPECT_LT(g, 0x9E);                                                      // and dimmer
  WidgetState held;
  held.pressed = &pressed;
  Draw(held);
  EXPECT_NE(At(-150, 0), normal);
  // The button's right edge is 100 from its centre, so 98 is just inside it at full size and shows
  // the background once the pressed button is drawn smaller.
  EXPECT_EQ(At(-150 + 98, 0), 0u);  // shrunk away from its edge
  int lit = 0;
  // Counts lit pixels along the label's middle row, since the exact shapes depend on the font.
  for (int x = -200; x < 200; ++x) lit += At(static_cast<float>(x), 200) != 0;
  EXPECT_GT(lit, 20);  // the label's text is drawn
}

TEST_F(RenderTest, KeptFramesRepaintWhatChangedAndMatchAFreshPaint) {
  view_->background = Color::FromRgb(0x1E2233);
  SceneObject& back = Rect(scene(), "back", {0, 0}, {720, 1280}, 0x223355);
  Rect(back, "disc", {-200, -300}, {520, 520}, 0x3D8BFD, Shape::Circle).color.a = 0.1f;
  SceneObject& box = Rect(scene(), "box", {0, 0}, {120, 80}, 0xE04040, Shape::RoundedRectangle);
  box.GetComponent<Image>()->cornerRadius = 16;
  // A stretched picture that the moving box crosses in part.
  SceneObject& banner = scene().CreateChild("banner");
  banner.position = {30, 70};
  banner.size = {410, 70};
  // The middle pixel is partly transparent and the picture is scaled up, so repainting a part of
  // it must pick and blend the same colours as painting it whole.
  banner.AddComponent<Image>().picture =
      MakePicture("banner", 3, 1, {255, 0, 0, 255, 0, 255, 0, 160, 0, 0, 255, 255});
  SceneObject& veil = Rect(scene(), "veil", {40, 20}, {300, 200}, 0xFFFFFF);
  // A translucent layer shows repaint errors: blending it again over its own old result, without
  // first restoring what lies beneath, would make it too strong.
  veil.color.a = 0.3f;
  SceneObject& ring = Rect(scene(), "ring", {200, 400}, {132, 132}, 0xFFC83D, Shape::Circle);
  ring.GetComponent<Image>()->fillMethod = FillMethod::Radial360;
  ring.GetComponent<Image>()->fillAmount = 0.3f;
  SceneObject& label = scene().CreateChild("label");
  label.position = {0, -500};
  label.size = {600, 80};
  label.AddComponent<Label>().text = "5 000";
  SceneObject& list = scene().CreateChild("list");
  list.position = {0, 300};
  list.size = {300, 100};
  list.AddComponent<ScrollRect>().contentHeight = 400;
  Rect(list, "row", {0, 40}, {300, 60}, 0x2E9E44);
  Picture a = MakePicture("a", 2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  SceneObject& photo = scene().CreateChild("photo");
  photo.position = {-250, 450};
  photo.size = {100, 100};
  photo.AddComponent<Image>().picture = a;

  Draw();
  // Stops the test if even the first frame is wrong, since later differences would then say
  // nothing about repainting.
  ASSERT_TRUE(MatchesAFreshPaint());
  Draw();
  EXPECT_EQ(view_->repaintedShare(), 0) << "a still frame repaints nothing";

  // Each change, drawn over the kept picture, must give the fresh picture.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"moved under a translucent veil",
       [&] {
         // A move dirties two places: where the box was, which must be uncovered, and where it is
         // now.
         box.position = {60, 40};
       }},
      {"hidden", [&] { box.SetActive(false); }},
      {"shown again", [&] { box.SetActive(true); }},
      {"veil fades", [&] { veil.color.a = 0.55f; }},
      {"fill grows", [&] { ring.GetComponent<Image>()->fillAmount = 0.8f; }},
      {"turned", [&] { box.rotation = 30; }},
      {"text changes", [&] { label.GetComponent<Label>()->text = "4 750"; }},
      {"list scrolls",
       [&] {
         list.GetComponent<ScrollRect>()->contentOffset = {0, -25};
       }},
      {"order changes", [&] { veil.SetAsFirstSibling(); }},
      {"picture replaced",
       [&] {
         // The object keeps its place and size, so the new picture is the only sign that this area
         // has to be repainted.
         photo.GetComponent<Image>()->picture =
             MakePicture("b", 1, 2, {0, 255, 0, 255, 255, 255, 0, 255});
       }},
      {"backdrop recoloured", [&] { back.color = Color::FromRgb(0x334466); }},
  };
  // The changes build on one another and run in the order listed; "shown again", for example,
  // needs the box hidden by the step before it.
  for (const auto& [what, change] : changes) {
    change();
    Draw();
    EXPECT_TRUE(MatchesAFreshPaint()) << what;
  }
  label.GetComponent<Label>()->text = "4 500";
  Draw();
  EXPECT_GT(view_->repaintedShare(), 0);
  // The label's whole rect is 600 x 80 = 48000 of 921600 pixels, about 5.2 percent. Staying under
  // 5 percent therefore requires an area tighter than that rect.
  EXPECT_LT(view_->repaintedShare(), 0.05) << "a new coin count repaints about its label";
}

// A texture destroyed and made anew may come back at the same address: a
// command naming it must not pass for last frame's.
// Breaks come at spaces and eat them, so no line starts with one; a width of
// 10 pixels a character keeps the cases readable.
TEST(BreakLinesTest, NoLineStartsWithTheSpaceItBrokeAt) {
  const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
  struct Case {
    const char* text;
    int width;
    const char* lines;
  };
  // A width of 110 holds 11 characters, and a line of exactly 11, such as "fits on one", still
  // fits. A word too long for the width stays whole on its own line, both spaces of a double space
  // vanish at a break, existing line breaks are kept, and width 0 turns breaking off.
  const Case cases[] = {
      {"Link it to Facebook to keep it.", 110, "Link it to\nFacebook to\nkeep it."},
      {"fits on one", 110, "fits on one"},
      {"again.  Link", 60, "again.\nLink"},
      {"a verylongword b", 50, "a\nverylongword\nb"},
      {"first line\nsecond line here", 110, "first line\nsecond line\nhere"},
      {"no width at all", 0, "no width at all"},
      {"", 100, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(BreakLines(k.text, k.width, measure), k.lines) << k.text;
}

// The texture is not really destroyed here. Keeping the same pointer and calling Forget gives the
// case of a new texture at an old address without relying on the allocator to reuse one.
TEST(RetainedFrameTest, AForgottenTextureIsRepaintedAtTheSameAddress) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
  {
    // The frame lives in its own block so that it is gone before the renderer it works with.
    RetainedFrame frame(renderer);
    // Builds a new list with equal contents for each Present, so a repaint count of zero must come
    // from comparing the commands themselves.
    const auto frame_list = [&] {
      DrawList list;
      DrawCommand clear;
      clear.target = clear.clip = clear.bounds = {0, 0, 64, 64};
      list.commands.push_back(clear);
      DrawCommand copy;
      copy.kind = DrawCommand::Kind::Copy;
      copy.texture = texture;
      copy.target = copy.bounds = {10, 10, 8, 8};
      copy.clip = {0, 0, 64, 64};
      list.commands.push_back(copy);
      return list;
    };
    DrawList list = frame_list();
    frame.Present(list);
    // Nothing is kept yet, so the first frame paints all 4096 pixels.
    EXPECT_EQ(frame.repaintedPixels(), 64 * 64);
    list = frame_list();
    frame.Present(list);
    EXPECT_EQ(frame.repaintedPixels(), 0);
    frame.Forget(texture);
    list = frame_list();
    frame.Present(list);
    // Only the 64 pixels of the copy that names the forgotten texture are painted again; the clear
    // is unchanged and the rest is kept.
    EXPECT_EQ(frame.repaintedPixels(), 8 * 8);
    // Unlike Forget, this drops the whole kept picture, so an identical list costs a full repaint.
    frame.Invalidate();
    list = frame_list();
    frame.Present(list);
    EXPECT_EQ(frame.repaintedPixels(), 64 * 64);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(RetainedFrameTest, ChangedAreasStayDisjointAndCoverEveryChange) {
  const std::vector<std::vector<SDL_Rect>> cases = {
      {{0, 0, 10, 10}, {20, 0, 10, 10}},                   // apart
      {{0, 0, 10, 10}, {5, 5, 10, 10}},                    // overlapping
      {{0, 0, 10, 10}, {30, 0, 10, 10}, {5, 0, 30, 4}},    // a bridge joins two
      {{0, 0, 10, 10}, {10, 0, 10, 10}},                   // touching edges stay apart
      {{40, 40, 5, 5}, {0, 0, 100, 100}, {200, 0, 0, 5}},  // swallowed; empty ignored
  };
  for (const auto& rects : cases) {
    std::vector<SDL_Rect> areas;
    // Rectangles are added one at a time, so a later one may join areas that were apart until
    // then. In the third case the bridge spans x from 5 to 35 and overlaps both earlier ones.
    for (const SDL_Rect& r : rects) AddDisjoint(areas, r);
    // Compares each pair once. SDL does not count a shared edge as an intersection, which is why
    // the touching squares may remain two areas.
    for (size_t i = 0; i < areas.size(); ++i)
      for (size_t j = i + 1; j < areas.size(); ++j)
        EXPECT_FALSE(SDL_HasIntersection(&areas[i], &areas[j]));
    for (const SDL_Rect& r : rects) {
      // An empty rectangle has no pixels to repaint, so no area is expected for it.
      if (r.w <= 0 || r.h <= 0) continue;
      // A single area has to hold the whole rectangle: their intersection must equal the rectangle
      // itself. Two areas covering it between them would not pass.
      const bool covered = std::any_of(areas.begin(), areas.end(), [&](const SDL_Rect& a) {
        SDL_Rect both;
        return SDL_IntersectRect(&a, &r, &both) && SDL_RectEquals(&both, &r);
      });
      EXPECT_TRUE(covered) << r.x << "," << r.y;
    }
  }
}

}  // namespace
}  // namespace zelmora::engine::sdl
