#pragma once
// Draws a device's scene after its frame: the persistent root, then the
// scene, children in order (drawing order is scene order), inactive objects
// and their children skipped. Each object draws, in this order: its Image
// (picture tinted by the object's colour, or its shape when it has no
// picture), its widget look (toggle switch, input field text and caret,
// drop-down value), its Label, then its children. Scroll containers clip their
// children. An open drop-down list is drawn last, above everything.
//
// Widget looks: a held button darkens and shrinks a little; a hovered one
// brightens; a non-interactable widget and everything on it is greyed. A
// toggle without an Image draws as a switch; one with an Image shows it faded
// while off. Input fields and drop-downs without an Image get a white field.

#include <SDL.h>

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/sdl/canvas.h"
#include "engine/sdl/pointer_input.h"

namespace zelmora::engine {
class AppContext;
class Logger;
class SceneObject;
}  // namespace zelmora::engine

namespace zelmora::engine::sdl {

class SceneRenderer {
 public:
  SceneRenderer(SDL_Renderer* renderer, Logger& log);

  // Draws the whole frame of `app` into the renderer (not presented).
  void Draw(AppContext& app, const Viewport& viewport, const WidgetState& widgets);

  // Colour of the logical screen behind the scene.
  Color background = Color::FromRgb(0x1E2233);

  TextureCache& textures() { return textures_; }
  TextCache& texts() { return texts_; }
  const Canvas& canvas() const { return canvas_; }
  Canvas& canvas() { return canvas_; }
  int objectsDrawn() const { return objects_drawn_; }
  // Share of the output repainted by the last Draw (1: all of it).
  double repaintedShare() const;
  // The kept picture is lost (render targets reset): the next frame is
  // painted whole.
  void Invalidate() { canvas_.frame().Invalidate(); }
  // Off: every frame is painted whole (for comparing and benches).
  void SetRetaining(bool on) { canvas_.frame().SetRetaining(on); }

 private:
  // How a subtree is tinted: disabled widgets grey everything on them.
  struct Look {
    float saturation = 1;
    float alpha = 1;
  };
  // The parts of an object the renderer draws (enabled Image and Label, the
  // first of each kind) and its widget, as WidgetOf finds it.
  struct Parts {
    Image* image = nullptr;
    Label* label = nullptr;
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    InputField* input = nullptr;
    Dropdown* dropdown = nullptr;
    ScrollRect* scroll = nullptr;
    Component* widget = nullptr;
    bool usable = true;
  };
  enum Kind : uint8_t {
    kImage = 1,
    kLabel = 2,
    kButton = 4,
    kToggle = 8,
    kInput = 16,
    kDropdown = 32,
    kScroll = 64
  };
  uint8_t KindsOf(const Component& component);
  Parts PartsOf(const SceneObject& object);
  // Finds the last object in drawing order that paints the whole screen
  // opaque; what is drawn before it is hidden and skipped.
  void FindOccluder(const SceneObject& object, const Placement& placement, const Bounds& screen,
                    bool plain);
  void DrawTree(SceneObject& object, Placement placement, const Bounds& clip, Look look);
  void DrawImage(const SceneObject& object, const class Image& image, const Placement& p,
                 Color color);
  void DrawToggle(const class Toggle& toggle, const Placement& p, Color color, float saturation);
  void DrawField(const SceneObject& object, bool has_image, const std::string& text,
                 const std::string& placeholder, bool focused, bool caret, const Placement& p,
                 Look look);
  void DrawDropdownList(const Dropdown& dropdown, int first_row);

  std::unordered_map<const std::type_info*, uint8_t> kinds_;
  TextureCache textures_;
  TextCache texts_;
  Canvas canvas_;
  WidgetState widgets_;
  const SceneObject* occluder_ = nullptr;
  bool skipping_ = false;
  double time_ = 0;
  int objects_drawn_ = 0;
};

}  // namespace zelmora::engine::sdl
