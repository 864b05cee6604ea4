#pragma once
// Base of the app-wide manager components (audio, popups, ads, catalogues,
// experience, store): one instance per device. The first instance wins; a
// later one logs "Singleton Destroy: <name>" and removes its own object.
// Subclasses put their set-up in AwakeSingleton, which only the winner runs.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/app_context.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace zelmora {

template <class T>
class PersistentSingleton : public engine::Component {
 public:
  // The current device's instance: the recorded one if it is alive, else the
  // first one in the loaded scene, else a new one on a new object that
  // outlives scene loads.
  static T& Instance() {
    auto& app = engine::AppContext::Current();
    auto& record = app.GetOrCreate<Record>();
    if (record.instance) return *record.instance;
    T* found = app.scene().GetComponentInChildren<T>();
    if (!found) found = app.persistentRoot().GetComponentInChildren<T>();
    if (found && !found->sceneObject().destroying()) {
      record.instance = engine::Ref<T>(found);
      return *found;
    }
    engine::SceneObject& object = app.persistentRoot().CreateChild(TypeName());
    T& created = object.AddComponent<T>();
    if (!record.instance) record.instance = engine::Ref<T>(&created);
    return *record.instance;
  }

  // Whether a live instance is recorded, without creating one.
  static bool HasInstance() {
    auto* record = engine::AppContext::Current().Get<Record>();
    return record && record->instance;
  }

  void Awake() final {
    auto& record = app().template GetOrCreate<Record>();
    if (record.instance && record.instance.get() != static_cast<T*>(this)) {
      app().log().Error("Singleton Destroy: " + sceneObject().name());
      sceneObject().Destroy();
      return;
    }
    record.instance = engine::Ref<T>(static_cast<T*>(this));
    AwakeSingleton();
  }

 protected:
  virtual void AwakeSingleton() {}

 private:
  struct Record {
    engine::Ref<T> instance;
  };

  static std::string TypeName() {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(T).name();
    std::free(name);
    const auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
  }
};

}  // namespace zelmora
