#include "progress/avatar_db.h"

#include "engine/app_context.h"
#include "engine/log.h"

namespace zelmora {

engine::Picture AvatarDB::GetRandomAvatar() {
  if (avatars.empty()) {
    engine::LogError("The avatar catalogue is empty");
    return nullptr;
  }
  return avatars[GetRandomAvatarIndex()];
}

int AvatarDB::GetRandomAvatarIndex() {
  return app().random().Range(0, GetAvatarsCount());
}

engine::Picture AvatarDB::GetAvatarAt(int index) const {
  if (index < 0 || index >= GetAvatarsCount()) return nullptr;
  return avatars[index];
}

void AvatarDB::AwakeSingleton() {
  // The slot does not own the catalogue: the scene does, and OnDestroy
  // clears the slot before the component goes.
  app().Set<IAvatarSource>(std::shared_ptr<IAvatarSource>(this, [](IAvatarSource*) {}));
}

void AvatarDB::OnDestroy() {
  if (app().Get<IAvatarSource>() == this) app().Reset<IAvatarSource>();
}

}  // namespace zelmora
