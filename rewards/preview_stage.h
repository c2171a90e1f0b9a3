#pragma once
// A small 3D stage seen by a camera of its own that draws into a texture, for the car and
// prize models shown inside screens. The UI is drawn after the 3D pass of its camera, so a
// model placed in the world beside a canvas would be covered by it; drawn into a texture and
// shown by a RawImage, the model sorts like any other widget and slides with its panel.
#include <memory>

#include "engine/core.h"

namespace Engine {
class Camera;
class RenderTexture;
namespace UI {
class RawImage;
}
}  // namespace Engine

namespace Bayline::Rewards {

/// The layer the screens' preview models and their cameras use; no level object is on it.
inline constexpr int kPreviewLayer = 24;

struct PreviewStageSettings {
  Engine::Vec3 origin{0};       // world position of the model root, far from any level
  int textureWidth = 256;
  int textureHeight = 256;
  float distance = 5;           // camera distance from the model root
  float pitch = 24;             // degrees the camera looks down
  float fieldOfView = 30;
  Engine::Vec3 lookOffset{0, 0.45f, 0};  // aimed a little above the ground, at the car's middle
  float modelYaw = 215;         // the model turns its nose toward the camera's left
};

/// One stage: `modelRoot` holds the model (on kPreviewLayer), `camera` draws it into
/// `texture`. Destroying `root` removes everything; the texture lives as long as its holders.
struct PreviewStage {
  Engine::Object* root = nullptr;
  Engine::Transform* modelRoot = nullptr;
  Engine::Camera* camera = nullptr;
  std::shared_ptr<Engine::RenderTexture> texture;
};

/// Builds a stage under `parent` (a non-UI object of the screen, so it is shown and hidden
/// with it) and points `image` at its texture when given.
PreviewStage MakePreviewStage(const char* name, Engine::Transform* parent, const PreviewStageSettings& settings,
                              Engine::UI::RawImage* image = nullptr);

/// Puts every object of a model on the preview layer, so only the stage cameras see it.
void MoveToPreviewLayer(Engine::Object& model);

}  // namespace Bayline::Rewards
