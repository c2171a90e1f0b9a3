#pragma once
// Runs the level on screen for its owner: the play screen's controller in the game, the level
// host in the tools and tests (`bayline levels play/validate`, headless level tests). Both own
// one, so a level is played, framed and logged the same way in both, and the `--autoplay` log
// and `levels validate` cannot drift apart.
//
// The runner keeps the level (the owner builds and initialises it, then hands it over with
// Begin), writes its event log (LevelEventLog), drives it every frame and physics step, forwards
// the touches the owner lets through, frames the camera on it and keeps the shadows' reach on
// it. What is the owner's own stays with the owner: when touches count, the level's end, the
// screen around the level.
//
// A frame: Update() runs the level's update, then writes the frame's kept events, then glides
// the camera and sets the shadows' reach (unless the core has moved the camera away).
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "play/level_event_log.h"

namespace Engine {
class Camera;
struct PointerEventData;
}  // namespace Engine

namespace Quillon {
class CameraController;
}

namespace Bayline {

class Level;

class LevelRunner {
 public:
  /// Margins of the default framing (fractions of the screen height); none at the sides.
  static constexpr float kTopMargin = 0.06153846f, kBottomMargin = 0.12307692f;
  /// How fast the camera glides to a new framing (easing rate per second).
  static constexpr float kCameraStiffness = 8.0f;

  enum class Pointer { Down, Up, BeginDrag, Drag, EndDrag };

  LevelRunner();
  ~LevelRunner();
  LevelRunner(const LevelRunner&) = delete;
  LevelRunner& operator=(const LevelRunner&) = delete;

  /// The camera to frame the level with. Its parent is the rig that moves (the camera itself
  /// when it has none), so a shake of the camera's own local position never fights the framing.
  /// `forward` is the default viewing direction. Without a camera nothing is framed.
  void UseCamera(Engine::Camera& camera, const Engine::Vec3& forward);

  /// Takes the level off screen: out of the physics world at once, destroyed at the frame's end.
  void DestroyLevel();
  /// A new level, built and initialised by the owner, is on screen: writes level_prepare and
  /// logs what it raises. `index`: its index in the bundle.
  void Begin(Level& level, int index, std::string name);
  /// Starts the game on the level (it takes touches now) and writes level_start.
  void Start();
  /// The undo button: Level::Undo, written to the log. False without a level.
  bool Undo();

  /// Every frame, and every physics step.
  void Update(float deltaTime);
  void FixedUpdate();
  /// Hands a touch to the level, if there is one; the owner decides which touches count.
  void Forward(Pointer kind, Engine::PointerEventData& eventData);

  /// Frames the level with the default forward and margins.
  void FrameLevel();
  /// Frames the level looking along `forward` with other vertical margins.
  void FrameLevel(const Engine::Vec3& forward, float topMargin, float bottomMargin);
  /// Jumps to the framing at once (the first level is simply there; later ones are glided to).
  void Converge();
  /// Shadows reach just past the far end of the level, so the shadow map's texels are spent
  /// where the cars are.
  void UpdateShadowReach();

  Level* level() const { return level_.get(); }
  /// Null until UseCamera.
  Quillon::CameraController* cameraController() const { return cameraController_.get(); }
  const Engine::Vec3& defaultForward() const { return forward_; }

 private:
  Engine::Ref<Level> level_;
  LevelEventLog log_;
  Engine::Camera* camera_ = nullptr;
  std::unique_ptr<Quillon::CameraController> cameraController_;
  Engine::Vec3 forward_{0, 0, 1};
  std::vector<Engine::Vec3> boundingPoints_;  // the level's, in its own space
};

}  // namespace Bayline
