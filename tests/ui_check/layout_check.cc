#include "layout_check.h"

#include <SDL.h>

#include <SDL_ttf.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "drawn_scene.h"
#include "engine/app_context.h"
#include "engine/contrast.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/sdl/hit_test.h"
#include "engine/sdl/text_cache.h"
#include "engine/ui.h"

namespace zelmora::uicheck {

// The renderer's text cache on a software renderer: the sizes it measures
// are those of the texts the client draws.
class TextMeasure {
 public:
  TextMeasure() : log_("layout-check") {
    ttf_ = TTF_WasInit() || TTF_Init() == 0;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_) cache_ = std::make_unique<engine::sdl::TextCache>(renderer_, log_);
  }
  ~TextMeasure() {
    cache_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ok() { return ttf_ && cache_ && cache_->ok(); }
  // Size in pixels of `text` drawn at `px`, wrapped at `wrap` pixels (0: not).
  engine::Vec2 Size(const std::string& text, int px, bool bold, int wrap) {
    engine::sdl::TextStyle style{px, bold, engine::TextAlign::Center, wrap, 0xFFFFFF};
    const engine::sdl::TextTexture* drawn = cache_->Get(text, style);
    if (!drawn) return {};
    return {static_cast<float>(drawn->width), static_cast<float>(drawn->height)};
  }
  int LineHeight(int px, bool bold) { return cache_->LineHeight(px, bold); }

 private:
  engine::Logger log_;
  bool ttf_ = false;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<engine::sdl::TextCache> cache_;
};

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::sdl::Bounds;

// Behind every scene: the renderer's background.
const Color kScreenBackground = Color::FromRgb(0x1E2233);

float RendererLuminance(Color c) {
  return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

std::string Where(const SceneObject& object) {
  return object.path();
}

bool Inside(const SceneObject* object, const SceneObject* root) {
  for (; object; object = object->parent())
    if (object == root) return true;
  return false;
}

// The colour an image paints at `point`, alpha included; nothing when it
// paints nothing there.
std::optional<Color> PaintAt(const DrawnObject& entry, Vec2 point) {
  const auto* image = entry.object->GetComponent<engine::Image>();
  if (!image || !image->enabled() || !Under(entry, point)) return std::nullopt;
  Color tint = entry.object->color;
  tint.a = entry.placement.alpha;
  const Vec2 local = entry.placement.ToLocal(point);
  const Vec2 size = entry.placement.size;
  if (image->shape == engine::Shape::Circle && size.x > 0 && size.y > 0) {
    const float dx = local.x / (size.x / 2), dy = local.y / (size.y / 2);
    if (dx * dx + dy * dy > 1) return std::nullopt;
  }
  const auto& picture = image->picture;
  if (picture && picture->width > 0 && picture->height > 0 &&
      picture->rgba.size() >= static_cast<size_t>(picture->width * picture->height * 4)) {
    const int x = std::clamp(static_cast<int>((local.x / size.x + 0.5f) * picture->width), 0,
                             picture->width - 1);
    const int y = std::clamp(static_cast<int>((local.y / size.y + 0.5f) * picture->height), 0,
                             picture->height - 1);
    const uint8_t* px = &picture->rgba[(static_cast<size_t>(y) * picture->width + x) * 4];
    tint = {tint.r * px[0] / 255.f, tint.g * px[1] / 255.f, tint.b * px[2] / 255.f,
            tint.a * px[3] / 255.f};
  }
  return tint;
}

// What is drawn at `point` beneath entry `index` (its own image included when
// `withOwn`), composited over the screen's background.
Color BackgroundAt(const std::vector<DrawnObject>& scene, size_t index, Vec2 point, bool withOwn) {
  std::vector<Color> layers;
  for (size_t i = withOwn ? index + 1 : index; i-- > 0;) {
    const auto paint = PaintAt(scene[i], point);
    if (!paint || paint->a <= 0.01f) continue;
    layers.push_back(*paint);
    if (paint->a >= 0.99f) break;
  }
  Color out = kScreenBackground;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    const float a = std::clamp(it->a, 0.f, 1.f);
    out = {it->r * a + out.r * (1 - a), it->g * a + out.g * (1 - a), it->b * a + out.b * (1 - a),
           1};
  }
  return out;
}

// Whether something that takes taps or paints opaque, drawn after entry
// `index` and not part of it, lies over `point`: the player does not see it.
bool CoveredAt(const std::vector<DrawnObject>& scene, size_t index, Vec2 point) {
  for (size_t i = scene[index].subtreeEnd; i < scene.size(); ++i)
    if (scene[i].covers && Under(scene[i], point)) return true;
  return false;
}

// Under a widget that takes no taps now: greyed, and not read as text.
bool UnderDisabledWidget(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent()) {
    bool usable = true;
    if (engine::sdl::WidgetOf(*o, &usable) && !usable) return true;
  }
  return false;
}

// The nearest tappable above `object` (itself excluded), or null.
const SceneObject* WidgetAround(const SceneObject& object) {
  for (const SceneObject* o = object.parent(); o; o = o->parent())
    if (engine::sdl::WidgetOf(*o)) return o;
  return nullptr;
}

// What `object` is laid out with: its parent, or for the parts of a
// tappable, the tappable's parent.
const SceneObject* GroupOf(const SceneObject& object) {
  const SceneObject* widget = WidgetAround(object);
  return widget ? widget->parent() : object.parent();
}

// How far apart two boxes are (0 when they touch or overlap).
float Gap(const Bounds& a, const Bounds& b) {
  const float dx = std::max({a.left - b.right, b.left - a.right, 0.f});
  const float dy = std::max({a.top - b.bottom, b.top - a.bottom, 0.f});
  return dx > 0 && dy > 0 ? std::hypot(dx, dy) : std::max(dx, dy);
}

// The text's digits when it is nothing but an amount ("12 345", "12,345");
// empty otherwise.
std::string DigitsOf(const std::string& text) {
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9') {
      digits += static_cast<char>(c);
    } else if (c == ' ' || c == ',' || c == '.') {
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      ++i;  // no-break space
    } else if (c == 0xE2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0x89 ||
                static_cast<unsigned char>(text[i + 2]) == 0xAF)) {
      i += 2;  // thin spaces
    } else {
      return {};
    }
  }
  return digits;
}

// Below this many pixels apart, two things read as one or as cramped.
constexpr float kMinGap = 8;
// Dots and badges up to this size; panels from these sizes; cards to look into.
constexpr float kMarkSize = 40;
constexpr float kPanelWidth = 150;
constexpr float kPanelHeight = 40;
constexpr float kCardSize = 120;
// Amounts from this many digits are the player's, not a design's fixed prices.
constexpr size_t kAmountDigits = 5;

bool Overlap(const Bounds& a, const Bounds& b, float margin) {
  return a.left + margin < b.right && b.left + margin < a.right && a.top + margin < b.bottom &&
         b.top + margin < a.bottom;
}

}  // namespace

float ContrastRatio(float r1, float g1, float b1, float r2, float g2, float b2) {
  return engine::ContrastRatio({r1, g1, b1, 1}, {r2, g2, b2, 1});
}

LayoutCheck::LayoutCheck() : measure_(std::make_unique<TextMeasure>()) {}
LayoutCheck::~LayoutCheck() = default;

bool LayoutCheck::ready() const {
  return measure_->ok();
}

std::vector<std::string> LayoutCheck::Faults(engine::AppContext& app, float minContrast) {
  std::vector<std::string> faults;
  if (!ready()) return {"the fonts were not found: nothing measured"};
  const std::vector<DrawnObject> scene = DrawnScene(app);
  const Vec2 screenSize = app.scene().size;
  const Bounds screen{0, 0, screenSize.x, screenSize.y};
  constexpr float kSlack = 1.5f;
  struct Tappable {
    size_t index;
    Bounds bounds;
  };
  std::vector<Tappable> tappables;
  // Where each seen text's letters are, to find pictures beneath them.
  struct Ink {
    size_t index;
    Bounds bounds;
  };
  std::vector<Ink> inks;

  for (size_t i = 0; i < scene.size(); ++i) {
    const DrawnObject& e = scene[i];
    const SceneObject& object = *e.object;
    const Bounds box = engine::sdl::BoundsOf(e.placement);
    const Vec2 centre = e.placement.position;
    const bool seen = !CoveredAt(scene, i, centre) && e.clip.Contains(centre);

    bool usable = false;
    if (engine::sdl::WidgetOf(object, &usable) && usable && seen) {
      const Bounds visible = engine::sdl::Intersect(box, e.clip);
      if (visible.left < screen.left - kSlack || visible.top < screen.top - kSlack ||
          visible.right > screen.right + kSlack || visible.bottom > screen.bottom + kSlack)
        faults.push_back(Where(object) + ": tappable partly off the screen");
      tappables.push_back({i, visible});
      if (const auto* button = object.GetComponent<engine::Button>();
          button && button->onClick.size() == 0)
        faults.push_back(Where(object) + ": a button that does nothing");
    }

    const auto* label = object.GetComponent<engine::Label>();
    if (!label || !label->enabled() || label->text.empty() || !seen) continue;
    if (UnderDisabledWidget(object)) continue;
    const float scale = std::abs(e.placement.scale.y);
    if (scale <= 0.01f || label->fontSize <= 0) continue;
    const int px = std::max(1, static_cast<int>(std::lround(label->fontSize * scale)));
    const float unitsPerPixel = label->fontSize / px;
    const Vec2 size = e.placement.size;
    const int wrap = label->wrap ? std::max(1, static_cast<int>(size.x / unitsPerPixel)) : 0;
    const Vec2 text = measure_->Size(label->text, px, label->bold, wrap);
    // An ellipsized label is cut to its box by the renderer, with its "…".
    const float width = text.x * unitsPerPixel;
    const Vec2 drawn{label->ellipsize && !label->wrap ? std::min(width, size.x) : width,
                     text.y * unitsPerPixel};
    const float leading = measure_->LineHeight(px, label->bold) * unitsPerPixel * 0.35f;
    const std::string quoted = " \"" + label->text + "\"";
    if (drawn.x > size.x + kSlack)
      faults.push_back(Where(object) + ":" + quoted + " is wider than its box (" +
                       std::to_string(int(drawn.x)) + " > " + std::to_string(int(size.x)) + ")");
    if (drawn.y > size.y + leading)
      faults.push_back(Where(object) + ":" + quoted + " is taller than its box (" +
                       std::to_string(int(drawn.y)) + " > " + std::to_string(int(size.y)) + ")");
    // The text's own extent on the screen: cut by the screen or a clip.
    const float halfW = std::min(drawn.x, size.x) / 2 * scale,
                halfH = std::min(drawn.y, size.y) / 2 * scale;
    const Bounds ink{centre.x - halfW, centre.y - halfH, centre.x + halfW, centre.y + halfH};
    if (ink.left < screen.left - kSlack || ink.right > screen.right + kSlack ||
        ink.top < screen.top - kSlack || ink.bottom > screen.bottom + kSlack)
      faults.push_back(Where(object) + ":" + quoted + " runs off the screen");

    // The letters as aligned in their box.
    {
      const float w = std::min(drawn.x, size.x) * scale;
      const Bounds inBox = engine::sdl::BoundsOf(e.placement);
      float left = centre.x - w / 2;
      if (label->align == engine::TextAlign::Left) left = inBox.left;
      if (label->align == engine::TextAlign::Right) left = inBox.right - w;
      inks.push_back({i, Bounds{left, ink.top, left + w, ink.bottom}});
    }

    // The ink the renderer chooses, against what lies behind the text.
    const auto* ownImage = object.GetComponent<engine::Image>();
    const bool onOwnPicture = ownImage && ownImage->enabled();
    Color background = BackgroundAt(scene, i, centre, onOwnPicture);
    Color inkColour = object.color;
    if (onOwnPicture)
      inkColour = RendererLuminance(object.color) < 0.55f ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    const float a = std::clamp(e.placement.alpha, 0.f, 1.f);
    const Color seenInk{inkColour.r * a + background.r * (1 - a),
                        inkColour.g * a + background.g * (1 - a),
                        inkColour.b * a + background.b * (1 - a), 1};
    const float ratio =
        ContrastRatio(seenInk.r, seenInk.g, seenInk.b, background.r, background.g, background.b);
    if (ratio < minContrast) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, " has contrast %.2f:1", ratio);
      faults.push_back(Where(object) + ":" + quoted + buffer);
    }
  }

  // A picture (an icon, an avatar) beside a text must not lie under or over
  // its letters. Meant so: a text drawn on its own picture or inside one,
  // and a badge (a text on a backdrop of its own) laid over a picture.
  for (const Ink& text : inks) {
    const SceneObject* label = scene[text.index].object;
    // The topmost thing painted under the middle of the letters.
    const Vec2 middle{(text.bounds.left + text.bounds.right) / 2,
                      (text.bounds.top + text.bounds.bottom) / 2};
    size_t backdrop = 0;
    for (size_t k = text.index; k-- > 0;) {
      const auto paint = PaintAt(scene[k], middle);
      if (paint && paint->a >= 0.5f) {
        backdrop = k;
        break;
      }
    }
    for (size_t j = 0; j < scene.size(); ++j) {
      const DrawnObject& other = scene[j];
      const auto* image = other.object->GetComponent<engine::Image>();
      if (!image || !image->enabled() || !image->picture) continue;
      if (Inside(label, other.object) || Inside(other.object, label)) continue;
      if (backdrop > j) continue;
      const Bounds picture =
          engine::sdl::Intersect(engine::sdl::BoundsOf(other.placement), other.clip);
      if (!Overlap(text.bounds, picture, 2)) continue;
      if (CoveredAt(scene, j, other.placement.position) && j < text.index) continue;
      faults.push_back(Where(*label) + ": \"" + label->GetComponent<engine::Label>()->text +
                       "\" runs over the picture " + Where(*other.object));
    }
  }

  for (size_t a = 0; a < tappables.size(); ++a)
    for (size_t b = a + 1; b < tappables.size(); ++b) {
      const SceneObject* first = scene[tappables[a].index].object;
      const SceneObject* second = scene[tappables[b].index].object;
      if (Inside(second, first) || Inside(first, second)) continue;
      if (Overlap(tappables[a].bounds, tappables[b].bounds, 2))
        faults.push_back(Where(*first) + " and " + Where(*second) + " overlap");
    }

  // What the eye reads as one thing each: texts, tappables, small marks
  // (dots and badges), and the panels they sit beside (bars, cards, tabs).
  // Pieces of one group (one parent; a tappable and what it holds count as
  // its own) are laid out together and may sit close; a panel is close to
  // nothing.
  struct Piece {
    size_t index;
    Bounds bounds;
    bool panel;
  };
  std::vector<Piece> pieces;
  for (const Ink& text : inks) pieces.push_back({text.index, text.bounds, false});
  for (const Tappable& t : tappables) pieces.push_back({t.index, t.bounds, false});
  for (size_t i = 0; i < scene.size(); ++i) {
    const DrawnObject& e = scene[i];
    const auto* image = e.object->GetComponent<engine::Image>();
    if (!image || !image->enabled() || engine::sdl::WidgetOf(*e.object)) continue;
    if (WidgetAround(*e.object)) continue;  // part of a tappable's look
    if (e.object->color.a * e.placement.alpha < 0.5f) continue;
    if (CoveredAt(scene, i, e.placement.position) || !e.clip.Contains(e.placement.position))
      continue;
    const Bounds box = engine::sdl::Intersect(engine::sdl::BoundsOf(e.placement), e.clip);
    const float w = box.right - box.left, h = box.bottom - box.top;
    const bool mark = image->shape == engine::Shape::Circle && w <= kMarkSize && h <= kMarkSize;
    const bool panel = w >= kPanelWidth && h >= kPanelHeight && w < screenSize.x * 0.95f;
    // The full-width bars count as panels too: things crowd their edges.
    const bool bar = w >= screenSize.x * 0.95f && h >= kPanelHeight && h < screenSize.y * 0.5f;
    if (mark || panel || bar) pieces.push_back({i, box, !mark});
  }
  std::set<std::string> crowded;
  for (size_t a = 0; a < pieces.size(); ++a)
    for (size_t b = a + 1; b < pieces.size(); ++b) {
      if (pieces[a].panel && pieces[b].panel) continue;
      const SceneObject* first = scene[pieces[a].index].object;
      const SceneObject* second = scene[pieces[b].index].object;
      if (first == second || Inside(second, first) || Inside(first, second)) continue;
      if (!pieces[a].panel && !pieces[b].panel && GroupOf(*first) == GroupOf(*second)) continue;
      const float gap = Gap(pieces[a].bounds, pieces[b].bounds);
      if (gap <= 0 || gap >= kMinGap) continue;
      const std::string line = Where(*first) + " and " + Where(*second) + " nearly touch (" +
                               std::to_string(static_cast<int>(gap)) + " px apart)";
      if (crowded.insert(line).second) faults.push_back(line);
    }

  // A picture (an avatar, an icon) partly under a panel drawn over it that
  // is not part of it: its edge meets or cuts the picture.
  for (size_t p = 0; p < scene.size(); ++p) {
    const DrawnObject& pic = scene[p];
    const auto* image = pic.object->GetComponent<engine::Image>();
    if (!image || !image->enabled() || !image->picture) continue;
    if (CoveredAt(scene, p, pic.placement.position) || !pic.clip.Contains(pic.placement.position))
      continue;
    const Bounds mine = engine::sdl::Intersect(engine::sdl::BoundsOf(pic.placement), pic.clip);
    for (size_t q = pic.subtreeEnd; q < scene.size(); ++q) {
      const DrawnObject& over = scene[q];
      if (!over.opaque || Inside(pic.object, over.object)) continue;
      const Bounds theirs = engine::sdl::BoundsOf(over.placement);
      const float w = theirs.right - theirs.left, h = theirs.bottom - theirs.top;
      if (w < kPanelWidth || h < kPanelHeight) continue;
      if (!Overlap(mine, theirs, 0)) continue;
      faults.push_back(Where(*pic.object) + " lies partly under " + Where(*over.object));
      break;
    }
  }

  // A card that holds content but shows nothing in its middle reads as an
  // empty box.
  for (size_t c = 0; c < scene.size(); ++c) {
    const DrawnObject& card = scene[c];
    if (!card.opaque || engine::sdl::WidgetOf(*card.object)) continue;
    const Bounds box = engine::sdl::BoundsOf(card.placement);
    const Vec2 size{box.right - box.left, box.bottom - box.top};
    if (size.x < kCardSize || size.y < kCardSize || size.x > screenSize.x * 0.9f) continue;
    if (CoveredAt(scene, c, card.placement.position)) continue;
    // Dialogs hold their buttons: a short message leaves their middle bare.
    bool holds = false, middle = false, dialog = false;
    const Vec2 centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const Bounds core{centre.x - size.x * 0.15f, centre.y - size.y * 0.15f,
                      centre.x + size.x * 0.15f, centre.y + size.y * 0.15f};
    for (size_t k = c + 1; k < card.subtreeEnd; ++k) {
      const DrawnObject& inner = scene[k];
      if (engine::sdl::WidgetOf(*inner.object) || inner.object->GetComponent<engine::ScrollRect>())
        dialog = true;
      const auto* label = inner.object->GetComponent<engine::Label>();
      const auto* image = inner.object->GetComponent<engine::Image>();
      const bool shows = (label && label->enabled() && !label->text.empty()) ||
                         (image && image->enabled() && inner.object->color.a > 0.05f);
      if (!shows) continue;
      holds = true;
      if (Overlap(engine::sdl::BoundsOf(inner.placement), core, 0)) middle = true;
    }
    if (holds && !middle && !dialog)
      faults.push_back(Where(*card.object) + ": an empty box around its content");
  }

  // The same large amount twice on one screen (a balance shown in two places).
  std::map<std::string, std::string> amounts;
  for (const Ink& text : inks) {
    const SceneObject& object = *scene[text.index].object;
    const std::string digits = DigitsOf(object.GetComponent<engine::Label>()->text);
    if (digits.size() < kAmountDigits) continue;
    const auto [it, fresh] = amounts.emplace(digits, Where(object));
    if (!fresh)
      faults.push_back(Where(object) + " shows the amount " + digits + " again, as " + it->second +
                       " does");
  }
  return faults;
}

}  // namespace zelmora::uicheck
