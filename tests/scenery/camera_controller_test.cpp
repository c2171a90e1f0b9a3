// The camera rig: fitting points into the frustum with margins, gliding and converging.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/app.h"
#include "engine/render/camera.h"
#include "play/camera_controller.h"

using Engine::Vec3;
namespace Math = Engine::Math;

namespace {

const Vec3 kForward = glm::normalize(Vec3(0, -std::sin(60 * Math::Deg2Rad), std::cos(60 * Math::Deg2Rad)));

// The corners of a 12 x 24 level, a little raised so the fit is not planar.
const std::vector<Vec3> kLevel = {{-6, 0, -12}, {6, 0, -12}, {-6, 0, 12}, {6, 0, 12}, {0, 1, 0}};

class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<Engine::App>();
    Engine::Camera::screenSize = {540, 960};
    rig_ = Engine::Object::Create("Rig");
    Engine::Object* camObj = Engine::Object::Create("Camera", &rig_->transform());
    camera_ = &camObj->AddComponent<Engine::Camera>();
    camera_->fieldOfView = 40;
    rig_->transform().SetPosition({0, 20, -15});
    rig_->transform().SetRotation(Math::LookRotation(kForward));
  }
  void TearDown() override { app_.reset(); }

  // Where a world point falls on the screen as a fraction of its width and height.
  Engine::Vec2 Viewport(const Vec3& p) const {
    Vec3 v = camera_->WorldToViewportPoint(p);
    return {v.x, v.y};
  }

  std::unique_ptr<Engine::App> app_;
  Engine::Object* rig_ = nullptr;
  Engine::Camera* camera_ = nullptr;
};

}  // namespace

TEST_F(CameraRig, ConstructorTakesTheCamerasPose) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  EXPECT_NEAR(glm::distance(c.PositionGoal(), Vec3(0, 20, -15)), 0, 1e-4f);
  EXPECT_NEAR(glm::distance(c.TargetGoal(), Vec3(0, 20, -15) + kForward), 0, 1e-4f);
  EXPECT_NEAR(glm::distance(c.UpVectorGoal(), camera_->transform().up()), 0, 1e-4f);
  EXPECT_EQ(c.FieldOfViewGoal(), 40);
  EXPECT_EQ(c.Stiffness(), 1);
}

TEST_F(CameraRig, FitIsRepeatableAndWithoutMarginsTouchesTheFrustum) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  c.FitByMove(kForward, 0, 0, 0, 0, kLevel);
  const Vec3 first = c.PositionGoal();
  c.FitByMove(kForward, 0, 0, 0, 0, kLevel);
  EXPECT_NEAR(glm::distance(c.PositionGoal(), first), 0, 1e-4f);
  EXPECT_NEAR(glm::distance(c.TargetGoal(), first + kForward), 0, 1e-4f);

  c.Converge();
  // Every point is on screen; the tightest one in each direction lies on its edge, and the
  // binding direction (vertical or horizontal) touches both of its edges.
  float minX = 1, maxX = 0, minY = 1, maxY = 0;
  for (const Vec3& p : kLevel) {
    Engine::Vec2 v = Viewport(p);
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  }
  EXPECT_GE(minX, -1e-3f);
  EXPECT_LE(maxX, 1 + 1e-3f);
  EXPECT_GE(minY, -1e-3f);
  EXPECT_LE(maxY, 1 + 1e-3f);
  const bool verticalBinds = std::abs(minY) < 1e-3f && std::abs(maxY - 1) < 1e-3f;
  const bool horizontalBinds = std::abs(minX) < 1e-3f && std::abs(maxX - 1) < 1e-3f;
  EXPECT_TRUE(verticalBinds || horizontalBinds) << minX << " " << maxX << " " << minY << " " << maxY;
  // The other pair is centred: x comes from where the side planes meet.
  EXPECT_NEAR(minX + maxX, 1, 1e-3f);
  // The camera never turns away from the given direction.
  EXPECT_NEAR(glm::dot(camera_->transform().forward(), kForward), 1, 1e-5f);
}

TEST_F(CameraRig, MarginsAreKeptFree) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  const float top = 0.0615f, bottom = 0.1231f, left = 0.05f, right = 0.05f;
  c.FitByMove(kForward, top, bottom, left, right, kLevel);
  c.Converge();
  for (const Vec3& p : kLevel) {
    Engine::Vec2 v = Viewport(p);
    EXPECT_GE(v.x, left - 1e-3f);
    EXPECT_LE(v.x, 1 - right + 1e-3f);
    EXPECT_GE(v.y, bottom - 1e-3f);
    EXPECT_LE(v.y, 1 - top + 1e-3f);
  }
}

TEST_F(CameraRig, ChallengeMarginsMoveTheCameraBack) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  c.FitByMove(kForward, 0.0615f, 0.1231f, 0, 0, kLevel);
  const Vec3 normal = c.PositionGoal();
  c.FitByMove(kForward, 0.1723f, 0.2892f, 0, 0, kLevel);
  const Vec3 challenge = c.PositionGoal();
  // Farther back along the viewing direction, from the same view point.
  EXPECT_LT(glm::dot(challenge - normal, kForward), -0.5f);
}

TEST_F(CameraRig, ConvergeShowsTheFinalFramingAtOnce) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  c.SetFieldOfViewGoal(30);
  c.FitByMove(kForward, 0.06f, 0.12f, 0, 0, kLevel);
  c.Converge();
  EXPECT_NEAR(glm::distance(rig_->transform().position(), c.PositionGoal()), 0, 1e-4f);
  EXPECT_NEAR(glm::dot(rig_->transform().forward(), kForward), 1, 1e-5f);
  EXPECT_EQ(camera_->fieldOfView, 30);
  // A further update stays put.
  c.ManualUpdate(1.0f / 60);
  EXPECT_NEAR(glm::distance(rig_->transform().position(), c.PositionGoal()), 0, 1e-4f);
}

TEST_F(CameraRig, GlideEasesTowardTheGoals) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  c.SetStiffness(8);
  c.SetFieldOfViewGoal(50);
  const Vec3 start = c.position();
  c.FitByMove(kForward, 0.06f, 0.12f, 0, 0, kLevel);
  const Vec3 goal = c.PositionGoal();
  c.ManualUpdate(0.05f);  // k = 0.4
  EXPECT_NEAR(glm::distance(c.position(), start + (goal - start) * 0.4f), 0, 1e-4f);
  EXPECT_NEAR(camera_->fieldOfView, 40 + 0.4f * 10, 1e-4f);
  for (int i = 0; i < 200; ++i) c.ManualUpdate(1.0f / 60);
  EXPECT_NEAR(glm::distance(c.position(), goal), 0, 1e-3f);
  EXPECT_NEAR(glm::dot(rig_->transform().forward(), kForward), 1, 1e-5f);
  EXPECT_NEAR(camera_->fieldOfView, 50, 1e-3f);
}

TEST_F(CameraRig, LookDirectionTurnsTowardTheGoalDirection) {
  Quillon::CameraController c(*camera_, rig_->transform(), false);
  const Vec3 down = glm::normalize(Vec3(0, -1, 0.2f));
  c.SetTargetGoal(c.PositionGoal() + down * 3.0f);
  c.ManualUpdate(0.5f);  // half way
  const Vec3 look = c.target() - c.position();
  EXPECT_NEAR(glm::length(look), 1 + (3 - 1) * 0.5f, 1e-4f);
  const float full = Math::Angle(kForward, down);
  EXPECT_NEAR(Math::Angle(kForward, look), full * 0.5f, 0.05f);
  EXPECT_EQ(camera_->fieldOfView, 40);  // without field-of-view easing
}

TEST_F(CameraRig, SlowFrameNeverCarriesTheRigPastItsGoal) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  c.SetStiffness(8);
  c.FitByMove(kForward, 0.06f, 0.12f, 0, 0, kLevel);
  for (int i = 0; i < 5; ++i) c.ManualUpdate(1.0f / 3);  // 3 frames a second
  EXPECT_NEAR(glm::distance(c.position(), c.PositionGoal()), 0, 1e-3f);
}

TEST_F(CameraRig, SphereFitsBetweenTheVerticalMargins) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  const Vec3 centre(0, 0, 2);
  const float radius = 5;
  c.FitByMoveSphere(kForward, centre, radius, 0.1f, 0.2f);
  c.Converge();
  // The top and bottom of the sphere, seen across the view, sit at the margins' lines.
  const Vec3 up = rig_->transform().up();
  const float tv = std::tan(20 * Math::Deg2Rad);
  const float l = radius / (1 - 0.3f);
  const float d = std::max(l / tv, radius / (tv * camera_->aspect()));
  EXPECT_NEAR(glm::distance(c.PositionGoal(), centre + up * ((0.1f - 0.2f) * l) - kForward * d), 0, 1e-3f);
  EXPECT_NEAR(glm::distance(c.TargetGoal() - c.PositionGoal(), kForward * d), 0, 1e-3f);
}

TEST_F(CameraRig, NoPointsOrImpossibleMarginsKeepTheGoal) {
  Quillon::CameraController c(*camera_, rig_->transform(), true);
  const Vec3 goal = c.PositionGoal();
  c.FitByMove(kForward, 0, 0, 0, 0, {});
  EXPECT_EQ(c.PositionGoal(), goal);
  c.FitByMove(kForward, 0.5f, 0.5f, 0, 0, kLevel);
  EXPECT_EQ(c.PositionGoal(), goal);
  EXPECT_FALSE(std::isnan(c.PositionGoal().x));
}
