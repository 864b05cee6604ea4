#pragma once
// The in-match emojis: round faces with a short looping animation, drawn in a
// 128-unit design space at any pixel size.

#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

struct EmojiArt {
  std::string name;
  // Draws the face at animation phase `t` in [0, 1); phase 0 is the rest pose
  // used for the thumbnail.
  void (*draw)(Canvas&, float t);
};

// Every emoji in catalogue order; matches send emojis by index, so new ones
// are only ever appended.
const std::vector<EmojiArt>& Emojis();

}  // namespace artgen
