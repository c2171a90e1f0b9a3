#pragma once
// A warm-up camera: switched on, it renders one frame (so every material the level uses gets
// its GPU program and uploads before play starts) and switches itself off again.
#include "engine/core.h"

namespace Engine {
class Camera;
}

namespace Quillon {

class ShaderCompileCamera : public Engine::Component {
 public:
  /// The camera to run; left empty, the camera on the same object.
  Engine::Camera* camera = nullptr;

  void Awake() override;
  void OnDestroy() override;

  /// Enables the camera for one rendered frame.
  void Execute();
  /// Called once the camera has drawn a frame (the renderer's hook does it).
  void OnCameraRendered();

 private:
  Engine::Camera* Target();
  int overlayId_ = 0;
};

}  // namespace Quillon
