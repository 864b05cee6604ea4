/*
 * Turns an object tree into canvas calls, walking it twice per frame. FindOccluder goes first and
 * remembers the last object that covers the screen opaquely; DrawTree then follows the same order
 * and leaves out the parts of objects it meets before that one. Placement, clip and Look travel
 * down as arguments, so what an object changes reaches its children but not its siblings. Draw
 * sets widgets_, time_, occluder_ and skipping_ anew for the frame, while kinds_ is kept from one
 * frame to the next.
 */
#include "engine/sdl/scene_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/sdl/hit_test.h"
#include "engine/sdl/widget_layout.h"
#include "engine/ui.h"

namespace zelmora::engine::sdl {

namespace {
constexpr float kPressedScale = 0.96f;
constexpr float kPressedBrightness = 0.82f;
constexpr float kHoverBrightness = 1.07f;
constexpr float kDisabledAlpha = 0.6f;
const Color kFieldText = Color::FromRgb(0x1F2430);
const Color kFieldBorder = Color::FromRgb(0xB4BAC6);
const Color kFieldFocus = Color::FromRgb(0x3D8BFD);
const Color kSwitchOn = Color::FromRgb(0x34C759);
const Color kSwitchOff = Color::FromRgb(0xC3C6CE);
const Color kListHighlight = Color::FromRgb(0xDCE8FF);

// The weights add up to 1, so the result has the same 0 to 1 range as the channels, and one
// threshold near the middle can tell light from dark.
float Luminance(Color c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// Moves the channels towards the colour's own luminance. Pure red at saturation 0.25 has luminance
// 0.299 and becomes about (0.47, 0.22, 0.22); alpha is kept.
Color Grey(Color c, float saturation) {
  if (saturation >= 1) return c;
  const float l = Luminance(c);
  return {Lerp(l, c.r, saturation), Lerp(l, c.g, saturation), Lerp(l, c.b, saturation), c.a};
}

// Factors above 1, as for hovering, are capped at full brightness, so a white image shows no hover
// change.
Color Bright(Color c, float k) {
  return {std::min(1.f, c.r * k), std::min(1.f, c.g * k), std::min(1.f, c.b * k), c.a};
}

Color WithAlpha(Color c, float a) {
  c.a = a;
  return c;
}

bool IsWhite(Color c) {
  return c.r > 0.98f && c.g > 0.98f && c.b > 0.98f;
}

// The first component of a kind keeps the slot. The kind bit was set by a dynamic_cast in KindsOf,
// which is what makes the cheaper static_cast valid here.
template <class T>
void Take(T*& slot, Component* component, uint8_t kinds, uint8_t kind) {
  if (!slot && (kinds & kind)) slot = static_cast<T*>(component);
}

// The interactive widget among the parts, in WidgetOf's order.
template <class T>
Component* Usable(T* widget, bool& usable) {
  // usable is written just for a widget that exists, so an object without one keeps the default of
  // true and is not greyed.
  if (widget) usable = widget->interactable && widget->isActiveAndEnabled();
  return widget;
}
}  // namespace

uint8_t SceneRenderer::KindsOf(const Component& component) {
  // Classified once per type: casting every component of every object each
  // frame would cost more than drawing a still screen.
  const std::type_info* type = &typeid(component);
  auto it = kinds_.find(type);
  if (it != kinds_.end()) return it->second;
  auto* c = const_cast<Component*>(&component);
  uint8_t kinds = 0;
  if (dynamic_cast<Image*>(c)) kinds |= kImage;
  if (dynamic_cast<Label*>(c)) kinds |= kLabel;
  if (dynamic_cast<Button*>(c)) kinds |= kButton;
  if (dynamic_cast<Toggle*>(c)) kinds |= kToggle;
  if (dynamic_cast<InputField*>(c)) kinds |= kInput;
  if (dynamic_cast<Dropdown*>(c)) kinds |= kDropdown;
  if (dynamic_cast<ScrollRect*>(c)) kinds |= kScroll;
  // Types that match none of the casts are stored as 0, so they too cost one lookup from then on.
  // A class derived from one of the tested types gets its bit as well.
  kinds_.emplace(type, kinds);
  return kinds;
}

SceneRenderer::Parts SceneRenderer::PartsOf(const SceneObject& object) {
  Parts parts;
  for (const auto& c : object.components()) {
    Component* component = c.get();
    const uint8_t kinds = KindsOf(*component);
    if (!kinds) continue;
    Take(parts.image, component, kinds, kImage);
    Take(parts.label, component, kinds, kLabel);
    Take(parts.button, component, kinds, kButton);
    Take(parts.toggle, component, kinds, kToggle);
    Take(parts.input, component, kinds, kInput);
    Take(parts.dropdown, component, kinds, kDropdown);
    Take(parts.scroll, component, kinds, kScroll);
  }
  // The first widget present decides, in the order button, toggle, input, drop-down, even if it is
  // unusable: a disabled button with a working toggle beside it makes the object count as
  // disabled.
  if (Component* w = Usable(parts.button, parts.usable))
    parts.widget = w;
  else if ((w = Usable(parts.toggle, parts.usable)))
    parts.widget = w;
  else if ((w = Usable(parts.input, parts.usable)))
    parts.widget = w;
  else if ((w = Usable(parts.dropdown, parts.usable)))
    parts.widget = w;
  // Tested after the slots are filled, so a disabled first Image hides the object's picture and a
  // second, enabled one does not take its place.
  if (parts.image && !parts.image->enabled()) parts.image = nullptr;
  if (parts.label && !parts.label->enabled()) parts.label = nullptr;
  return parts;
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, Logger& log)
    : textures_(renderer, log), texts_(renderer, log), canvas_(renderer, textures_, texts_) {
  // The callback holds this, so the renderer must stay at one address for as long as the caches
  // can call it.
  const auto forget = [this](SDL_Texture* texture) { canvas_.frame().Forget(texture); };
  textures_.onDestroy = forget;
  texts_.onDestroy = forget;
}

void SceneRenderer::Draw(AppContext& app, const Viewport& viewport, const WidgetState& widgets) {
  widgets_ = widgets;
  time_ = app.clock().unscaledTime();
  objects_drawn_ = 0;
  // Climbs from the scene to the topmost parent, so objects beside or above the scene are drawn
  // too.
  SceneObject* root = &app.scene();
  while (root->parent()) root = root->parent();
  const Bounds screen{0, 0, viewport.logicalSize.x, viewport.logicalSize.y};
  // FindOccluder writes occluder_ only when it finds one, so last frame's pointer has to be
  // cleared first.
  occluder_ = nullptr;
  FindOccluder(*root, PlacementOf(*root), screen, true);
  skipping_ = occluder_ != nullptr;
  canvas_.Begin(viewport, background, occluder_ != nullptr);
  DrawTree(*root, PlacementOf(*root), canvas_.clip(), Look{});
  if (widgets.openDropdown) DrawDropdownList(*widgets.openDropdown, widgets.dropdownFirstRow);
  canvas_.End();
  textures_.EndFrame();
  texts_.EndFrame();
}

// An output without area gives 0 instead of a division by zero, and the share is held to at most
// 1.
double SceneRenderer::repaintedShare() const {
  const Vec2 size = canvas_.outputSize();
  const double area = static_cast<double>(size.x) * size.y;
  return area > 0 ? std::min(1.0, canvas_.frame().repaintedPixels() / area) : 0;
}

// Visits parents before children and children by index, as DrawTree does, and lets later finds
// overwrite earlier ones; the last in drawing order remains. plain is passed by value, so once a
// widget clears it, it stays false for that whole subtree.
void SceneRenderer::FindOccluder(const SceneObject& object, const Placement& p,
                                 const Bounds& screen, bool plain) {
  if (!object.activeInHierarchy() || p.alpha <= kInvisibleAlpha) return;
  const Parts parts = PartsOf(object);
  // Below a widget the look may change (greyed, pressed): no occluder there.
  if (parts.widget) plain = false;
  // A picture rules an image out because its pixels may be see-through, and a partial fill because
  // it leaves gaps. A rotation of 720 degrees passes as 0; 90 does not, even for a rectangle large
  // enough to cover the screen.
  const Image* image = parts.image;
  if (plain && image && !image->picture && image->shape == Shape::Rectangle &&
      (image->fillMethod == FillMethod::None || image->fillAmount >= 1) && p.alpha >= 0.999f &&
      object.color.a >= 0.999f && std::fmod(p.rotation, 360.f) == 0) {
    const Bounds b = BoundsOf(p);
    if (b.left <= screen.left && b.top <= screen.top && b.right >= screen.right &&
        b.bottom >= screen.bottom)
      occluder_ = &object;
  }
  if (parts.scroll) return;  // clipped children cannot cover the screen
  for (size_t i = 0; i < object.childCount(); ++i) {
    const SceneObject& child = object.child(i);
    FindOccluder(child, ChildPlacement(p, child, {}), screen, plain);
  }
}

void SceneRenderer::DrawTree(SceneObject& object, Placement p, const Bounds& clip, Look look) {
  // FindOccluder stops on the same test. If the two came apart, this walk could miss the occluder
  // and leave skipping_ on for the rest of the tree.
  if (!object.activeInHierarchy() || p.alpha <= kInvisibleAlpha) return;
  // Counts active, visible objects the walk reaches, including those behind the occluder that draw
  // nothing.
  ++objects_drawn_;
  // Switched off before the parts are chosen, so the occluder itself is drawn.
  if (skipping_ && &object == occluder_) skipping_ = false;
  const Parts all = PartsOf(object);
  // Objects hidden under the occluder keep only their widget state.
  Parts parts = all;
  if (skipping_) parts = {.widget = all.widget, .usable = all.usable};
  Component* widget = all.widget;
  const bool usable = all.usable;
  float brightness = 1;
  // Unusable wins over pressed, and pressed over hovered, which shows on buttons alone. Look and p
  // are handed on to the children, brightness is not and touches just this object's image.
  // Disabled widgets inside each other multiply: two levels give saturation 0.0625 and alpha 0.36.
  if (widget && !usable) {
    look.saturation *= 0.25f;
    look.alpha *= kDisabledAlpha;
  } else if (widget && widget == widgets_.pressed) {
    p.scale = p.scale * kPressedScale;
    brightness = kPressedBrightness;
  } else if (widget && widget == widgets_.hovered && parts.button) {
    brightness = kHoverBrightness;
  }
  const float alpha = p.alpha * look.alpha;
  Color own = Grey(object.color, look.saturation);
  own.a = alpha;
  // An earlier sibling's children may have left a narrower clip on the canvas. Comparing first
  // avoids setting the same clip again.
  if (canvas_.clip().left != clip.left || canvas_.clip().top != clip.top ||
      canvas_.clip().right != clip.right || canvas_.clip().bottom != clip.bottom)
    canvas_.SetClip(clip);

  if (parts.image) {
    Color tint = Bright(own, brightness);
    if (parts.toggle && !parts.toggle->isOn()) tint.a *= 0.45f;
    DrawImage(object, *parts.image, p, tint);
  }
  // A disabled Image counts as none here, since PartsOf has cleared it, so the toggle then shows
  // as a switch.
  if (parts.toggle && !parts.image) DrawToggle(*parts.toggle, p, own, look.saturation);
  if (parts.input) {
    // The caret blinks on time_ modulo 1: at 12.3 the remainder 0.3 is below 0.55 and it shows, at
    // 12.7 it does not.
    const bool focused = parts.input == widgets_.focused;
    DrawField(object, parts.image != nullptr, parts.input->text(), parts.input->placeholder,
              focused, focused && std::fmod(time_, 1.0) < 0.55, p, look);
  }
  if (parts.dropdown) {
    const auto& options = parts.dropdown->options;
    const int value = parts.dropdown->value();
    // A value of -1 or past the end shows as empty text instead of reading outside the options.
    const std::string text =
        value >= 0 && value < static_cast<int>(options.size()) ? options[value] : "";
    DrawField(object, parts.image != nullptr, text, "", false, false, p, look);
    const Vec2 h{p.size.x * 0.5f, p.size.y * 0.5f};
    const float fs = FieldFontSize(p.size.y) * 0.8f;
    // The arrow is white on a dark image and takes the dark field ink otherwise, as a field
    // without an image is drawn white.
    const Color ink = parts.image && Luminance(own) < 0.5f ? Color{1, 1, 1, 1} : kFieldText;
    canvas_.DrawText({"\u25BC", fs, false, TextAlign::Right, false}, p,
                     {h.x - kFieldPadding - fs * 1.5f, -h.y}, {h.x - kFieldPadding, h.y},
                     WithAlpha(ink, alpha));
  }
  if (parts.label && !parts.label->text.empty()) {
    Color ink = own;
    // A label on its own picture needs a colour of its own to be readable.
    if (parts.image) ink = Luminance(own) < 0.55f ? Color{1, 1, 1, alpha} : Color{0, 0, 0, alpha};
    const Vec2 h{p.size.x * 0.5f, p.size.y * 0.5f};
    canvas_.DrawText({parts.label->text, parts.label->fontSize, parts.label->bold,
                      parts.label->align, parts.label->wrap, parts.label->ellipsize},
                     p, {-h.x, -h.y}, h, ink);
  }

  Bounds child_clip = clip;
  Vec2 scroll;
  if (parts.scroll) {
    // The clip applies even when the scroll container is disabled; just its offset is dropped
    // then. Intersecting with the inherited clip keeps nested containers inside their outer ones.
    child_clip = Intersect(clip, BoundsOf(p));
    if (parts.scroll->enabled()) scroll = parts.scroll->contentOffset;
  }
  // Nothing below could show, so the subtree is not walked and its objects are not counted.
  if (child_clip.Empty()) return;
  for (size_t i = 0; i < object.childCount(); ++i) {
    SceneObject& child = object.child(i);
    DrawTree(child, ChildPlacement(p, child, scroll), child_clip, look);
  }
}

void SceneRenderer::DrawImage(const SceneObject& object, const Image& image, const Placement& p,
                              Color color) {
  Vec2 h{object.size.x * 0.5f, object.size.y * 0.5f};
  if (image.picture && image.picture->width > 0 && image.picture->height > 0) {
    const PictureData& pic = *image.picture;
    // h is half the size. A 200 by 100 picture (aspect 2) in a 100 by 100 object starts at h =
    // (50, 50); 50 / 50 is not above 2, so h.y becomes 25 and the picture is drawn 100 by 50.
    if (image.preserveAspect) {
      const float aspect = static_cast<float>(pic.width) / pic.height;
      if (h.x / h.y > aspect)
        h.x = h.y * aspect;
      else
        h.y = h.x / aspect;
    }
    // Converts the radius from drawn units to picture pixels: radius 10 on a 400 pixel wide
    // picture drawn 100 wide becomes 40. The floor of 1 keeps a zero width from dividing by zero.
    const int radius =
        static_cast<int>(std::lround(image.cornerRadius * pic.width / std::max(1.f, 2 * h.x)));
    if (SDL_Texture* texture = textures_.Get(image.picture, image.shape, radius)) {
      canvas_.DrawTexture(texture, p, {-h.x, -h.y}, h, color, image.fillMethod, image.fillAmount);
      return;
    }
  }
  // Reached without a picture, with one of zero size, or when no texture came back for it.
  canvas_.FillShape(p, image.shape, image.cornerRadius, color, image.fillMethod, image.fillAmount);
}

void SceneRenderer::DrawToggle(const Toggle& toggle, const Placement& p, Color color,
                               float saturation) {
  // The largest 1.75 to 1 track that fits. For 70 by 40, th is 40 and tw 70; the knob is 32 across
  // with its centre 15 either side of the middle, which leaves a gap of 4 at the end as well as
  // above and below.
  const float th = std::min(p.size.y, p.size.x / 1.75f), tw = th * 1.75f;
  // The knob is white, so a white object colour would hide it on the track and is replaced by
  // green.
  const Color track = toggle.isOn() ? (IsWhite(color) ? kSwitchOn : color) : kSwitchOff;
  canvas_.FillShapeAt(p, {-tw / 2, -th / 2}, {tw / 2, th / 2}, Shape::RoundedRectangle, th / 2,
                      WithAlpha(Grey(track, saturation), color.a));
  const float d = th * 0.8f, x = (toggle.isOn() ? 1 : -1) * (tw - th) / 2;
  // The shadow is the knob's circle set slightly lower, and has to be drawn before the knob to lie
  // under it.
  canvas_.FillShapeAt(p, {x - d / 2, -d / 2 + th * 0.05f}, {x + d / 2, d / 2 + th * 0.05f},
                      Shape::Circle, 0, {0, 0, 0, 0.18f * color.a});
  canvas_.FillShapeAt(p, {x - d / 2, -d / 2}, {x + d / 2, d / 2}, Shape::Circle, 0,
                      {1, 1, 1, color.a});
}

void SceneRenderer::DrawField(const SceneObject& object, bool has_image, const std::string& text,
                              const std::string& placeholder, bool focused, bool caret,
                              const Placement& p, Look look) {
  const float alpha = p.alpha * look.alpha;
  const Vec2 h{p.size.x * 0.5f, p.size.y * 0.5f};
  const float radius = std::min(16.f, h.y);
  Color ink = kFieldText;
  if (!has_image) {
    // The border is a full-size shape with a second one, 2 units smaller on all sides, drawn over
    // it. The inner radius shrinks by the same 2 so the border keeps its width round the corners.
    canvas_.FillShapeAt(p, {-h.x, -h.y}, h, Shape::RoundedRectangle, radius,
                        WithAlpha(focused ? kFieldFocus : kFieldBorder, alpha));
    canvas_.FillShapeAt(p, {-h.x + 2, -h.y + 2}, {h.x - 2, h.y - 2}, Shape::RoundedRectangle,
                        radius - 2, WithAlpha(Grey({1, 1, 1, 1}, look.saturation), alpha));
  } else if (Luminance(object.color) < 0.5f) {
    ink = {1, 1, 1, 1};
  }
  const float fs = FieldFontSize(p.size.y);
  const Vec2 min{-h.x + kFieldPadding, -h.y}, max{h.x - kFieldPadding, h.y};
  // Text and caret are cut to the field, and the old clip is put back at the end for what the
  // object draws next.
  const Bounds saved = canvas_.clip();
  canvas_.SetClip(Intersect(saved, BoundsOf(p)));
  const std::string& shown = text.empty() ? placeholder : text;
  const float width = canvas_.MeasureText(shown, fs, false, p);
  // Long text shows its end, where the caret is.
  const TextAlign align = width > max.x - min.x ? TextAlign::Right : TextAlign::Left;
  const Color text_ink = WithAlpha(ink, alpha * (text.empty() ? 0.45f : 1.f));
  canvas_.DrawText({shown, fs, false, align, false}, p, min, max, text_ink);
  if (caret) {
    // Width is capped at the box: text 260 wide in a box of 200 puts the caret just past the right
    // edge, where the right-aligned text ends. For empty text it stands at the start, since width
    // then measures the placeholder.
    const float tw = text.empty() ? 0 : std::min(width, max.x - min.x);
    const float x = min.x + tw + 1;
    canvas_.FillShapeAt(p, {x, -fs * 0.6f}, {x + 2.5f, fs * 0.6f}, Shape::Rectangle, 0,
                        WithAlpha(ink, alpha));
  }
  canvas_.SetClip(saved);
}

void SceneRenderer::DrawDropdownList(const Dropdown& dropdown, int first_row) {
  const DropdownList list = LayoutDropdownList(PlacementOf(dropdown.sceneObject()),
                                               static_cast<int>(dropdown.options.size()), first_row,
                                               canvas_.viewport().logicalSize.y);
  if (list.visibleRows == 0) return;
  // The tree walk may have left the clip of some scroll container set, and the list must be able
  // to reach beyond it.
  canvas_.SetClip({0, 0, canvas_.viewport().logicalSize.x, canvas_.viewport().logicalSize.y});
  Placement panel;
  panel.position = {(list.area.left + list.area.right) / 2, (list.area.top + list.area.bottom) / 2};
  panel.size = {list.area.right - list.area.left, list.area.bottom - list.area.top};
  const Vec2 h{panel.size.x / 2, panel.size.y / 2};
  canvas_.FillShapeAt(panel, {-h.x - 2, -h.y + 2}, {h.x + 2, h.y + 8}, Shape::RoundedRectangle, 14,
                      {0, 0, 0, 0.25f});
  canvas_.FillShapeAt(panel, {-h.x, -h.y}, h, Shape::RoundedRectangle, 12, {1, 1, 1, 1});
  const float fs = FieldFontSize(list.rowHeight);
  for (int row = 0; row < list.visibleRows; ++row) {
    // The options are indexed without a check, so LayoutDropdownList has to keep firstRow +
    // visibleRows within the option count.
    const int option = list.firstRow + row;
    const Bounds r = list.Row(row);
    // Rows come in screen coordinates but are drawn relative to the panel's centre: with a panel
    // from 100 to 300, a row from 100 to 150 becomes -100 to -50.
    const float top = r.top - panel.position.y, bottom = r.bottom - panel.position.y;
    if (option == dropdown.value())
      canvas_.FillShapeAt(panel, {-h.x + 4, top + 3}, {h.x - 4, bottom - 3},
                          Shape::RoundedRectangle, 10, kListHighlight);
    canvas_.DrawText(
        {dropdown.options[option], fs, option == dropdown.value(), TextAlign::Left, false}, panel,
        {-h.x + kFieldPadding, top}, {h.x - kFieldPadding, bottom}, kFieldText);
  }
  // The bar's length is the visible share of the track. With 20 options, 5 visible and a panel 216
  // high, the track is 200 and the bar 50; at firstRow 15 it runs from 50 to 100, 8 above the
  // lower edge at 108. The condition also keeps the divisor above zero.
  if (list.optionCount > list.visibleRows) {
    const float track = panel.size.y - 16;
    const float len = track * list.visibleRows / list.optionCount;
    const float y =
        -h.y + 8 + (track - len) * list.firstRow / (list.optionCount - list.visibleRows);
    canvas_.FillShapeAt(panel, {h.x - 9, y}, {h.x - 4, y + len}, Shape::RoundedRectangle, 2.5f,
                        {0, 0, 0, 0.3f});
  }
}

}  // namespace zelmora::engine::sdl
