#pragma once
// The coin of the fly-coin effect: a template (picture and rectangle) from
// which the effect makes its coins, and the gold coin picture drawn in code
// for scenes that bring no coin art of their own.

#include "engine/math.h"
#include "engine/picture.h"
#include "engine/scene_object.h"

namespace zelmora {

struct FXCoinTemplate {
  engine::Picture picture;  // null: the coin is drawn by DrawCoinPicture
  engine::Vec2 position;
  engine::Vec2 size{64, 64};

  // One coin under `parent`, placed and sized as the template, with an image
  // of the template's picture.
  engine::SceneObject& Instantiate(engine::SceneObject& parent) const;
};

// A gold coin with a darker rim, an inner ring and a soft highlight, on a
// transparent square of `pixels` (at least 8) per side.
engine::Picture DrawCoinPicture(int pixels);

}  // namespace zelmora
