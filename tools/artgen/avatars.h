#pragma once
// The player avatars: round badges with a person or an animal, drawn in a
// 256-unit design space at any pixel size.

#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

struct AvatarArt {
  std::string name;
  void (*draw)(Canvas&);
};

// Every avatar in catalogue order; a stored avatar index points into it, so
// new ones are only ever appended.
const std::vector<AvatarArt>& Avatars();

}  // namespace artgen
