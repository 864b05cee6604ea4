/*
 * Holds the print for visibleSeconds, fades it linearly over fadeSeconds and then destroys its
 * object, one second after Start with the defaults.
 */
#include "board/foot_step.h"

#include "engine/app_context.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/tweens.h"

namespace zelmora {

void FootStep::Start() {
  engine::Ref<engine::SceneObject> print(&sceneObject());
  app()
      .tweens()
      .Fade(sceneObject(), 0, fadeSeconds)
      .SetDelay(visibleSeconds)
      .SetEase(engine::Ease::Linear)
      .OnComplete([print] {
        if (print) print->Destroy();
      });
}

}  // namespace zelmora
