#pragma once
// The play screen's camera rig: keeps a fixed viewing direction and moves the camera so a set
// of points fills the screen with given margins, then glides there.
#include <span>
#include <vector>

#include "engine/core.h"

namespace Engine {
class Camera;
class Transform;
}  // namespace Engine

namespace Quillon {

class CameraController {
 public:
  /// `controlTransform` is the rig that moves (the camera's parent); the camera gives the field
  /// of view and aspect. With `processFov` the field of view is eased toward its goal too.
  CameraController(Engine::Camera& camera, Engine::Transform& controlTransform, bool processFov);

  /// Sets the goals so that every point lies inside the screen less its margins (fractions of
  /// the screen height for top and bottom, of its width for left and right), looking along
  /// `forward`. The camera only moves; it never turns away from `forward`.
  void FitByMove(const Engine::Vec3& forward, float topMargin, float bottomMargin, float leftMargin,
                 float rightMargin, std::span<const Engine::Vec3> points);
  /// Sets the goals so that a sphere fits between the vertical margins.
  void FitByMoveSphere(const Engine::Vec3& forward, const Engine::Vec3& center, float radius, float topMargin,
                       float bottomMargin);
  /// Jumps to the goals at once.
  void Converge();
  /// Eases toward the goals.
  void ManualUpdate(float deltaTime);

  const Engine::Vec3& PositionGoal() const { return positionGoal_; }
  void SetPositionGoal(const Engine::Vec3& v) { positionGoal_ = v; }
  const Engine::Vec3& TargetGoal() const { return targetGoal_; }
  void SetTargetGoal(const Engine::Vec3& v) { targetGoal_ = v; }
  float FieldOfViewGoal() const { return fieldOfViewGoal_; }
  void SetFieldOfViewGoal(float v) { fieldOfViewGoal_ = v; }
  float Stiffness() const { return stiffness_; }
  void SetStiffness(float v) { stiffness_ = v; }
  const Engine::Vec3& UpVectorGoal() const { return upVectorGoal_; }
  void SetUpVectorGoal(const Engine::Vec3& v) { upVectorGoal_ = v; }

  const Engine::Vec3& position() const { return position_; }
  const Engine::Vec3& target() const { return target_; }
  const Engine::Vec3& upVector() const { return upVector_; }
  Engine::Camera& camera() const { return camera_; }
  Engine::Transform& controlTransform() const { return controlTransform_; }

 private:
  void PlaceRig();

  Engine::Camera& camera_;
  Engine::Transform& controlTransform_;
  bool processFov_;
  Engine::Vec3 positionGoal_{0};
  Engine::Vec3 targetGoal_{0, 0, 1};
  float fieldOfViewGoal_ = 60;
  float stiffness_ = 1;
  Engine::Vec3 upVectorGoal_{0, 1, 0};
  Engine::Vec3 position_{0};
  Engine::Vec3 target_{0, 0, 1};
  Engine::Vec3 upVector_{0, 1, 0};
  std::vector<Engine::Vec3> tmpPoints_;  // the points in the view frame, reused between fits
};

}  // namespace Quillon
