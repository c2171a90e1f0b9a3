/*
 * Holds a reference to the current level and passes frames, physics steps, touches and undo on to
 * it. Begin must come before Start and FrameLevel, because both return without effect while no
 * level is set, and framing also needs an earlier UseCamera. The bounding points taken in Begin
 * feed both the camera fit and the shadow distance. Begin just overwrites the reference, so an
 * owner replacing a level calls DestroyLevel first.
 */
#include "play/level_runner.h"

#include <algorithm>

#include "core/core.h"
#include "engine/input.h"
#include "engine/render.h"
#include "level/level.h"
#include "play/camera_controller.h"

namespace Bayline {

LevelRunner::LevelRunner() = default;
LevelRunner::~LevelRunner() = default;

void LevelRunner::UseCamera(Engine::Camera& camera, const Engine::Vec3& forward) {
  camera_ = &camera;
  forward_ = forward;
  Engine::Transform* rig = camera.transform().parent() ? camera.transform().parent() : &camera.transform();
  cameraController_ = std::make_unique<Quillon::CameraController>(camera, *rig, true);
  cameraController_->SetStiffness(kCameraStiffness);
}

// The reference is cleared before the object is switched off, so whatever runs during the
// switch-off already finds no level here.
void LevelRunner::DestroyLevel() {
  Level* old = level_.get();
  level_.Reset();
  if (!old) return;
  // Off at once, so its bodies leave the world before the next physics step.
  old->gameObject().SetActive(false);
  Engine::Destroy(&old->gameObject());
}

void LevelRunner::Begin(Level& level, int index, std::string name) {
  // The points stay in the level's own space, so UpdateShadowReach has to transform them on each
  // call.
  level_ = &level;
  // The parts of a level do not move in play; its bounds are taken once.
  boundingPoints_ = level.GetBoundingPoints();
  log_.Begin(level, index, std::move(name));
}

void LevelRunner::Start() {
  Level* l = level();
  if (!l) return;
  l->StartGame();
  log_.Started();
}

bool LevelRunner::Undo() {
  Level* l = level();
  if (!l) return false;
  // A refused undo is logged too, with false; without a level nothing is logged.
  const bool result = l->Undo();
  log_.Undone(result);
  return result;
}

void LevelRunner::Update(float deltaTime) {
  Level* l = level();
  if (l && l->gameObject().activeInHierarchy() && l->enabled()) l->ManualUpdate(deltaTime);
  // Runs even when the level is inactive or disabled and its update was skipped, so events raised
  // earlier in the frame are still written.
  if (l) log_.EndOfFrame();
  // The skin screen moves the camera away; the rig waits until it is back.
  if (Core::instance && Core::instance->cameraMoved()) return;
  if (cameraController_) cameraController_->ManualUpdate(deltaTime);
  UpdateShadowReach();
}

void LevelRunner::FixedUpdate() {
  Level* l = level();
  if (l && l->gameObject().activeInHierarchy() && l->enabled()) l->ManualFixedUpdate();
}

void LevelRunner::Forward(Pointer kind, Engine::PointerEventData& e) {
  Level* l = level();
  if (!l) return;
  switch (kind) {
    case Pointer::Down: l->OnPointerDown(e); break;
    case Pointer::Up: l->OnPointerUp(e); break;
    case Pointer::BeginDrag: l->OnBeginDrag(e); break;
    case Pointer::Drag: l->OnDrag(e); break;
    case Pointer::EndDrag: l->OnEndDrag(e); break;
  }
}

void LevelRunner::FrameLevel() { FrameLevel(forward_, kTopMargin, kBottomMargin); }

void LevelRunner::FrameLevel(const Engine::Vec3& forward, float topMargin, float bottomMargin) {
  if (!level() || !cameraController_) return;
  cameraController_->FitByMove(forward, topMargin, bottomMargin, 0, 0, boundingPoints_);
}

void LevelRunner::Converge() {
  if (cameraController_) cameraController_->Converge();
}

void LevelRunner::UpdateShadowReach() {
  Level* l = level();
  // Takes the largest view-space depth of the bounding points: depths of 20 and 35 give a shadow
  // distance of 35. Starting from 0 ignores points behind the camera, and if none lies in front
  // the previous distance stays.
  if (!l || !camera_) return;
  // The level's own transform counts: the play screen slides levels in and out.
  float depth = 0;
  const Engine::Mat4 view = camera_->worldToCameraMatrix();
  for (const Engine::Vec3& p : boundingPoints_) {
    const Engine::Vec3 w = l->transform().TransformPoint(p);
    depth = std::max(depth, (view * Engine::Vec4(w, 1)).z);
  }
  if (depth > 0) Engine::RenderSettings::shadowDistance = depth;
}

}  // namespace Bayline
