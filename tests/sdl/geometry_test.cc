/*
 * Checks the arithmetic between the scene and the screen without drawing a pixel. Placements are
 * compared with the scene's own world values, fill meshes with the share of area they should keep,
 * and viewports and dropdown lists with positions worked out by hand. Screen y grows downwards
 * throughout, so "above" means a smaller y.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/headless/headless_device.h"
#include "engine/sdl/canvas.h"
#include "engine/sdl/mesh.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/widget_layout.h"

namespace zelmora::engine::sdl {
namespace {

TEST(Placement, AgreesWithTheSceneThroughRotatedScaledParents) {
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& a = device.app().scene().CreateChild("a");
  a.position = {40, -30};
  a.size = {300, 200};
  a.rotation = 30;
  // Unequal scale, rotation and a shifted anchor are combined so that applying them in a wrong
  // order gives a visibly different result further down the chain.
  a.scale = {1.5f, 0.5f, 1};
  SceneObject& b = a.CreateChild("b");
  b.anchor = {0, 1};
  b.position = {25, -10};
  b.rotation = -75;
  b.scale = {2, 2, 1};
  SceneObject& c = b.CreateChild("c");
  c.position = {5, 7};
  c.color.a = 0.5f;
  for (SceneObject* o : {&a, &b, &c}) {
    const Placement p = PlacementOf(*o);
    EXPECT_NEAR(p.position.x, o->WorldPosition().x, 1e-3f) << o->name();
    EXPECT_NEAR(p.position.y, o->WorldPosition().y, 1e-3f) << o->name();
    EXPECT_NEAR(p.rotation, o->WorldRotation(), 1e-4f);
    EXPECT_NEAR(p.scale.x, o->WorldScale().x, 1e-5f);
    EXPECT_NEAR(p.alpha, o->WorldAlpha(), 1e-5f);
  }
  // ToLocal undoes ToScreen, and Contains follows the rotated rect.
  const Placement p = PlacementOf(c);
  // A point off both axes is used, so swapped coordinates or a wrong sign would not cancel out.
  const Vec2 back = p.ToLocal(p.ToScreen({30, -40}));
  EXPECT_NEAR(back.x, 30, 1e-3f);
  EXPECT_NEAR(back.y, -40, 1e-3f);
  // c sets no size of its own; the points at 49 and 51 lie on either side of a half size of 50.
  EXPECT_TRUE(p.Contains(p.ToScreen({49, 49})));
  EXPECT_FALSE(p.Contains(p.ToScreen({51, 0})));
}

TEST(Placement, ScrollOffsetMovesChildrenUp) {
  headless::HeadlessDevice device;
  AppContext::Scope scope(device.app());
  SceneObject& list = device.app().scene().CreateChild("list");
  list.size = {200, 300};
  auto& scroll = list.AddComponent<ScrollRect>();
  scroll.contentHeight = 1000;
  SceneObject& row = list.CreateChild("row");
  const float before = PlacementOf(row).position.y;
  // The content is 700 taller than the list, so a scroll of 120 stays in range and is not cut
  // short.
  scroll.ScrollBy({0, 120});
  EXPECT_FLOAT_EQ(PlacementOf(row).position.y, before - 120);
}

TEST(Mesh, FillsCutTheRightShare) {
  const Vec2 half{50, 20};
  Mesh rect;
  AddQuad(rect, {-half.x, -half.y}, half);
  Mesh rounded;
  AddRoundedRect(rounded, half, 12);
  // The rect's area is 100 x 40 = 4000, so a horizontal fill of 0.3 must leave 1200. Amounts 0 and
  // 1 check the empty and the whole mesh.
  const struct {
    FillMethod method;
    float amount;
  } linear[] = {{FillMethod::Horizontal, 0.3f},
                {FillMethod::Vertical, 0.75f},
                {FillMethod::Horizontal, 0},
                {FillMethod::Vertical, 1},
                {FillMethod::None, 0.2f}};
  for (const auto& c : linear) {
    // With FillMethod::None the amount is ignored, so 0.2 still leaves the full area.
    const float expected = c.method == FillMethod::None ? 1 : c.amount;
    EXPECT_NEAR(Area(ApplyFill(rect, c.method, c.amount, half)) / Area(rect), expected, 1e-3f)
        << static_cast<int>(c.method) << " " << c.amount;
    // The nine patches of a rounded rect tile it exactly, so linear fills cut
    // them in the same share.
    EXPECT_NEAR(Area(ApplyFill(rounded, c.method, c.amount, half)) / Area(rounded), expected,
                1e-3f);
  }
  // A radial fill goes by angle; on a square, each eighth of a turn is an
  // eighth of the area.
  Mesh square;
  // An eighth of a turn cuts a triangle with two sides of 20 from this square: 200 of its 1600
  // units. On an oblong, equal angles would not give equal areas.
  AddQuad(square, {-20, -20}, {20, 20});
  for (float amount : {0.125f, 0.25f, 0.5f, 0.625f, 0.875f, 0.f, 1.f})
    EXPECT_NEAR(Area(ApplyFill(square, FillMethod::Radial360, amount, {20, 20})) / Area(square),
                amount, 1e-3f)
        << amount;
  // A radial fill grows clockwise from the top: a quarter lies right of the
  // centre and above it.
  const Mesh quarter = ApplyFill(square, FillMethod::Radial360, 0.25f, {20, 20});
  // The small tolerance admits vertices on the two cutting lines themselves, where rounding may
  // fall on either side of zero.
  for (const MeshVertex& v : quarter.vertices) {
    EXPECT_GE(v.position.x, -1e-3f);
    EXPECT_LE(v.position.y, 1e-3f);
  }
}

TEST(Mesh, ClippedVerticesKeepTheirTextureMapping) {
  Mesh rect;
  AddQuad(rect, {-10, -10}, {10, 10});
  // A fill of 0.6 ends at 216 degrees, between two corners, so the cut has to make a new vertex on
  // an edge. Its uv must follow its position, -10 giving 0 and 10 giving 1, or the picture would
  // shift as the fill changes.
  for (const MeshVertex& v : ApplyFill(rect, FillMethod::Radial360, 0.6f, {10, 10}).vertices) {
    EXPECT_NEAR(v.uv.x, (v.position.x + 10) / 20, 1e-4f);
    EXPECT_NEAR(v.uv.y, (v.position.y + 10) / 20, 1e-4f);
  }
}

TEST(Viewport, LetterboxesAndMapsBack) {
  const Vec2 logical{720, 1280};
  // The smaller ratio wins: 1080 / 1280 is about 0.84, while 1920 / 720 is about 2.67. The height
  // is used up and the bars go to the sides.
  const Viewport wide = FitViewport(1920, 1080, logical);
  EXPECT_FLOAT_EQ(wide.scale, 1080.f / 1280);
  EXPECT_FLOAT_EQ(wide.offset.y, 0);
  EXPECT_GT(wide.offset.x, 0);
  // The width allows a scale of 1 and the height 1.25, so 1 is taken. The spare 1600 - 1280 = 320
  // is split into 160 above and below.
  const Viewport tall = FitViewport(720, 1600, logical);
  EXPECT_FLOAT_EQ(tall.scale, 1);
  EXPECT_FLOAT_EQ(tall.offset.y, 160);
  const Vec2 back = tall.ToLogical(tall.ToOutput({100, 200}));
  EXPECT_FLOAT_EQ(back.x, 100);
  EXPECT_FLOAT_EQ(back.y, 200);
}

TEST(DropdownList, OpensBelowOrAboveAndScrolls) {
  Placement field;
  field.position = {360, 300};
  field.size = {300, 60};
  const DropdownList below = LayoutDropdownList(field, 3, 0, 1280);
  // The field reaches from 270 to 330, and rows of 60 start at its lower edge: 335 falls in row 0,
  // 455 in row 2 (450 to 510), and 515 is past the last row.
  EXPECT_FLOAT_EQ(below.area.top, 330);
  EXPECT_EQ(below.OptionAt({360, 335}), 0);
  EXPECT_EQ(below.OptionAt({360, 455}), 2);
  EXPECT_EQ(below.OptionAt({360, 515}), -1);
  field.position.y = 1200;
  const DropdownList above = LayoutDropdownList(field, 3, 0, 1280);
  // Three rows below this field would end at 1230 + 180 = 1410, beyond the screen's 1280, so the
  // list ends at the field's top edge, 1170.
  EXPECT_FLOAT_EQ(above.area.bottom, 1170);
  // A long list shows a window of rows around the chosen option.
  const DropdownList countries = LayoutDropdownList({}, 200, FirstRowShowing(150, 200), 1280);
  EXPECT_EQ(countries.visibleRows, kDropdownMaxRows);
  EXPECT_LE(countries.firstRow, 150);
  EXPECT_GT(countries.firstRow + countries.visibleRows, 150);
  // Scrolling stops where the last row is still at the bottom of a full window, and at row 0 the
  // other way.
  EXPECT_EQ(countries.Scrolled(1000), 200 - kDropdownMaxRows);
  EXPECT_EQ(countries.Scrolled(-1000), 0);
}

}  // namespace
}  // namespace zelmora::engine::sdl
