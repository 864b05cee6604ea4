#pragma once
// What the player record needs of the avatar catalogue: how many avatars
// there are and the picture at an index. The catalogue component lives in a
// library above the record's, so it installs itself as the device's source
// (AppContext slot) when it wakes and removes itself when it goes.

#include "engine/picture.h"

namespace zelmora {

class IAvatarSource {
 public:
  virtual ~IAvatarSource() = default;
  // Number of avatar pictures; avatar indices run from 0 below it.
  virtual int GetAvatarsCount() const = 0;
  // The picture at `index`; null outside the catalogue.
  virtual engine::Picture GetAvatarAt(int index) const = 0;
};

}  // namespace zelmora
