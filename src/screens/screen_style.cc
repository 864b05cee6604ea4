/*
 * Builds the screens' widgets out of a few primitives: AddObject places a bare child, AddBox and
 * AddText put an image or a label on one, and the buttons, bars, cards and badges are assembled
 * from those. Nothing is kept here between calls; the parent's CreateChild makes each object, and
 * callers get references into the scene tree. Offsets are measured between centres and anchor
 * points, with y growing downwards. Some helpers look children up again by name ("Text",
 * "BtnBack", "Face"), so those names are part of the contract between builder and lookup.
 */
#include "screens/screen_style.h"

#include "audio/audio_manager.h"
#include "engine/contrast.h"
#include "screens/coin_label.h"
#include "screens/fx_coin.h"

namespace zelmora::style {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

}  // namespace

Color Shade(uint32_t rgb, float factor) {
  Color c = Color::FromRgb(rgb) * factor;
  // Set after the multiplication, so the result is opaque whatever the scaling did to alpha.
  c.a = 1;
  return c;
}

Color InkOn(uint32_t rgb) {
  return engine::InkOn(Color::FromRgb(rgb));
}

Color Rgb(uint32_t rgb, float alpha) {
  return Color::FromRgb(rgb, alpha);
}

SceneObject& AddObject(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       Vec2 anchor) {
  SceneObject& object = parent.CreateChild(name);
  object.position = position;
  object.size = size;
  object.anchor = anchor;
  return object;
}

SceneObject& AddBox(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                    uint32_t rgb, float radius, float alpha) {
  SceneObject& object = AddObject(parent, name, position, size);
  object.color = Rgb(rgb, alpha);
  auto& image = object.AddComponent<engine::Image>();
  // The sign of `radius` selects the shape; at exactly 0 neither branch runs and the Image keeps
  // its default shape.
  if (radius < 0) {
    image.shape = engine::Shape::Circle;
  } else if (radius > 0) {
    image.shape = engine::Shape::RoundedRectangle;
    image.cornerRadius = radius;
  }
  return object;
}

engine::Label& AddText(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       const std::string& text, float fontSize, uint32_t rgb, bool bold,
                       engine::TextAlign align) {
  SceneObject& object = AddObject(parent, name, position, size);
  object.color = Rgb(rgb);
  auto& label = object.AddComponent<engine::Label>();
  label.text = text;
  label.fontSize = fontSize;
  label.bold = bold;
  label.align = align;
  return label;
}

engine::Button& AddPillButton(SceneObject& parent, const std::string& name, Vec2 position,
                              Vec2 size, const std::string& text, uint32_t rgb, float fontSize) {
  // Half the height makes the ends full semicircles. For a 250 x 78 pill the radius is 39, and the
  // gloss is 211 wide and 26.5 high, from about 30 to 4 above the centre, so it stays in the upper
  // half and clear of the round ends.
  const float radius = size.y / 2;
  // The button's own object carries no picture, so the shadow and the face
  // below it hide and grey together with it.
  SceneObject& root = AddObject(parent, name, position, size);
  auto& button = root.AddComponent<engine::Button>();
  AddBox(root, "Shadow", {0, 7}, size, rgb, radius).color = Shade(rgb, 0.68f);
  SceneObject& face = AddBox(root, "Face", {}, size, rgb, radius);
  // A soft highlight across the upper half makes the face read as raised.
  AddBox(face, "Gloss", {0, -size.y * 0.22f}, {size.x - radius, size.y * 0.34f}, kWhite,
         size.y * 0.17f, 0.16f);
  SceneObject& caption = AddObject(root, "Text", {}, size);
  caption.color = InkOn(rgb);
  auto& label = caption.AddComponent<engine::Label>();
  label.text = text;
  label.fontSize = fontSize;
  label.bold = true;
  // A caption that is too long stays on one line instead of breaking inside the pill.
  label.wrap = false;
  return button;
}

engine::Label& PillCaption(engine::Button& pill) {
  // The lookup is dereferenced unchecked, so `pill` must come from AddPillButton with its "Text"
  // child still in place. A round button has "Glyph" and "Caption" instead and does not qualify.
  return *pill.sceneObject().Find("Text")->GetComponent<engine::Label>();
}

engine::Button& AddRoundButton(SceneObject& parent, const std::string& name, Vec2 position,
                               float diameter, const std::string& glyph, uint32_t rgb,
                               const std::string& caption) {
  const Vec2 size{diameter, diameter};
  SceneObject& root = AddObject(parent, name, position, size);
  auto& button = root.AddComponent<engine::Button>();
  AddBox(root, "Shadow", {0, 6}, size, rgb, -1).color = Shade(rgb, 0.65f);
  AddBox(root, "Face", {}, size, rgb, -1);
  // AddText takes an RGB number while InkOn yields a Color, so the white passed here is only a
  // placeholder that the assignment replaces at once.
  AddText(root, "Glyph", {0, -2}, size, glyph, diameter * 0.46f, kWhite, true).sceneObject().color =
      InkOn(rgb);
  // The caption's top edge lies 6 below the disc: for diameter 76 its centre is at 64 and its top
  // at 44, while the disc ends at 38. It therefore hangs outside the button object's own size, and
  // a layout must leave room for it.
  if (!caption.empty())
    AddText(root, "Caption", {0, diameter / 2 + 26}, {diameter + 70, 40}, caption, kSmallSize,
            kWhite, true);
  return button;
}

SceneObject& AddScreen(SceneObject& parent, const std::string& name) {
  SceneObject& screen = AddObject(parent, name, {}, {kScreenWidth, kScreenHeight});
  screen.blocksInput = true;
  SceneObject& backdrop = AddBox(screen, "Backdrop", {}, screen.size, kNight, 0);
  backdrop.anchor = {0.5f, 0.5f};
  // With the anchor on the top edge, a centre at 260 and a height of 520 make the band cover
  // exactly the first 520 units.
  SceneObject& band = AddBox(screen, "Band", {0, 260}, {kScreenWidth, 520}, kDusk, 0);
  band.anchor = {0.5f, 0};
  // Large soft discs give the backdrop depth without art files.
  AddBox(screen, "GlowLeft", {-300, -420}, {520, 520}, kSky, -1, 0.10f);
  AddBox(screen, "GlowRight", {320, 380}, {600, 600}, kCoral, -1, 0.07f);
  return screen;
}

SceneObject& AddTopBar(SceneObject& screen, const std::string& title, bool backButton) {
  SceneObject& bar =
      AddBox(screen, "TopBar", {0, kBarHeight / 2}, {kScreenWidth, kBarHeight}, kBar, 0);
  bar.anchor = {0.5f, 0};
  AddText(bar, "Title", {0, 0}, {440, 80}, title, kHeadingSize, kWhite, true);
  // The button's centre is at -298, so its disc spans -336 to -260: 24 from the screen's left edge
  // and 40 clear of the title, which begins at -220.
  if (backButton) AddRoundButton(bar, "BtnBack", {-kScreenWidth / 2 + 62, 0}, 76, "\u2190", kCoral);
  return bar;
}

void HideOnBack(SceneObject& bar, engine::View& view) {
  engine::Ref<engine::View> ref(&view);
  // Needs a bar made with `backButton` true, because the lookup is not checked. The listener holds
  // a Ref and tests it, so a press after the view is gone only plays the sound.
  bar.Find("BtnBack")->GetComponent<engine::Button>()->onClick.AddListener([ref] {
    AudioManager::Instance().OnButtonClick();
    if (ref) ref->Hide();
  });
}

SceneObject& AddCard(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size) {
  // The edge is 12 larger in both directions, which leaves a 6-unit outline around the face.
  // `name` and `position` belong to this edge, not to the returned face, so hiding or moving the
  // whole card means acting on the face's parent.
  SceneObject& edge = AddBox(parent, name, position, size + Vec2{12, 12}, kCardEdge, 30);
  AddBox(edge, "Face", {}, size, kCard, 26);
  return *edge.Find("Face");
}

CoinBadge AddCoinBadge(SceneObject& parent, const std::string& name, Vec2 position,
                       bool withAddButton, Vec2 anchor) {
  CoinBadge badge;
  SceneObject& root = AddObject(parent, name, position, {250, 64}, anchor);
  badge.root = &root;
  // A translucent capsule behind, not on, the badge: children take their
  // parent's alpha.
  badge.capsule = &AddBox(root, "Capsule", {}, root.size, 0x000000, 32, 0.45f);
  AddCoinIcon(root, {-95, 0}, 54);
  badge.lblCoin =
      &AddText(root, "lblCoin", {10, 0}, {150, 56}, FormatCoinLabel(0), kBodySize, kGold, true);
  // The coin spans -122 to -68, the label -65 to 85 and the button 91 to 145, so the button
  // overhangs the 250-wide capsule by 20. Without it `addButton` stays null, and callers must
  // check before binding.
  if (withAddButton) {
    SceneObject& plus = AddBox(root, "BtnAddCoins", {118, 0}, {54, 54}, kGreen, -1);
    badge.addButton = &plus.AddComponent<engine::Button>();
    AddText(plus, "Glyph", {0, -2}, {54, 54}, "+", 38, kWhite, true);
  }
  return badge;
}

SceneObject& AddCoinIcon(SceneObject& parent, Vec2 position, float size) {
  SceneObject& coin = AddObject(parent, "Coin", position, {size, size});
  coin.AddComponent<engine::Image>().picture = DrawCoinPicture(64);
  return coin;
}

SceneObject& AddCheckMark(SceneObject& parent, const std::string& name, Vec2 position) {
  SceneObject& disc = AddBox(parent, name, position, {44, 44}, kWhite, -1);
  AddText(disc, "Tick", {0, 0}, {44, 44}, "\u2713", 30, kGreen, true);
  return disc;
}

engine::Picture SolidPicture(const std::string& name, uint32_t rgb, int width, int height) {
  std::vector<uint8_t> pixels;
  // Four bytes per pixel in the order red, green, blue, alpha: 0x208637 becomes 20 86 37 ff, and
  // the default 64 x 64 picture takes 16384 bytes. The cast comes first so that the product is
  // computed in size_t.
  pixels.reserve(static_cast<size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i) {
    pixels.push_back(static_cast<uint8_t>((rgb >> 16) & 0xff));
    pixels.push_back(static_cast<uint8_t>((rgb >> 8) & 0xff));
    pixels.push_back(static_cast<uint8_t>(rgb & 0xff));
    pixels.push_back(0xff);
  }
  return engine::MakePicture(name, width, height, std::move(pixels));
}

}  // namespace zelmora::style
