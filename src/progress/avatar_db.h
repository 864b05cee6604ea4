#pragma once
// The avatar pictures players and computer opponents wear. A player's avatar
// is stored as an index into `avatars` ("AvatarIndex" of the player record),
// so the list's order is fixed. The catalogue is also the device's avatar
// source for the player record.

#include <vector>

#include "core/avatar_source.h"
#include "core/persistent_singleton.h"
#include "engine/picture.h"

namespace zelmora {

class AvatarDB : public PersistentSingleton<AvatarDB>, public IAvatarSource {
 public:
  // Scene data (see catalog_assets.h).
  std::vector<engine::Picture> avatars;

  // The avatar at the device's random integer in [0, number of avatars);
  // null while the catalogue is empty.
  engine::Picture GetRandomAvatar();
  // The device's random integer in [0, number of avatars); 0 while empty.
  int GetRandomAvatarIndex();

  int GetAvatarsCount() const override { return static_cast<int>(avatars.size()); }
  engine::Picture GetAvatarAt(int index) const override;

  void OnDestroy() override;

 protected:
  // Installs the catalogue as the device's avatar source.
  void AwakeSingleton() override;
};

}  // namespace zelmora
