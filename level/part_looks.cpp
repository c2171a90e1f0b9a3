#include "level/part_looks.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/texture.h"
#include "level/block.h"
#include "level/goal.h"
#include "level/item.h"
#include "level/layers.h"
#include "level/level_fx.h"
#include "level/level_parts.h"
#include "level/pole.h"
#include "level/start_line.h"

namespace Bayline::PartLooks {

namespace {

using Engine::Color;
using Engine::Object;
using Engine::Transform;
using Engine::Vec2;
using Engine::Vec3;

// --- pictures drawn from distance functions ------------------------------------------------
// Shapes are described by a signed distance in texture units (0..1 across the picture,
// negative inside); one pixel of soft edge keeps them smooth at any size on screen.

using Sdf = std::function<float(Vec2)>;

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

Sdf Ring(Vec2 c, float radius, float halfWidth) {
  return [=](Vec2 p) { return std::fabs(glm::length(p - c) - radius) - halfWidth; };
}
Sdf Disc(Vec2 c, float radius) {
  return [=](Vec2 p) { return glm::length(p - c) - radius; };
}
Sdf Stroke(Vec2 a, Vec2 b, float halfWidth) {
  return [=](Vec2 p) { return SegmentDistance(p, a, b) - halfWidth; };
}
// The right half of a ring: the bowl of a "P".
Sdf HalfRing(Vec2 c, float radius, float halfWidth) {
  return [=](Vec2 p) {
    if (p.x >= c.x) return std::fabs(glm::length(p - c) - radius) - halfWidth;
    const float top = glm::length(p - Vec2(c.x, c.y + radius));
    const float bottom = glm::length(p - Vec2(c.x, c.y - radius));
    return std::min(top, bottom) - halfWidth;
  };
}
Sdf Union(std::vector<Sdf> parts) {
  return [parts = std::move(parts)](Vec2 p) {
    float d = 1e9f;
    for (const auto& s : parts) d = std::min(d, s(p));
    return d;
  };
}

Engine::SpritePtr Picture(const char* name, int size, const Sdf& shape, const Color& color) {
  Engine::Image image(size, size);
  const float pixel = 1.0f / float(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Vec2 p((float(x) + 0.5f) * pixel, (float(y) + 0.5f) * pixel);
      const float coverage = std::clamp(0.5f - shape(p) / pixel, 0.0f, 1.0f);
      image.SetPixel(x, y, Color(color.r, color.g, color.b, color.a * coverage));
    }
  auto texture = Engine::Texture::FromImage(std::move(image), name);
  texture->mipmaps = true;
  texture->filterMode = Engine::FilterMode::Trilinear;
  return Engine::Sprite::Create(texture, name, float(size));
}

Sdf LetterP() {
  return Union({Stroke({0.40f, 0.28f}, {0.40f, 0.72f}, 0.045f), HalfRing({0.46f, 0.615f}, 0.105f, 0.045f)});
}
Sdf LetterA() {
  return Union({Stroke({0.36f, 0.28f}, {0.5f, 0.72f}, 0.045f), Stroke({0.64f, 0.28f}, {0.5f, 0.72f}, 0.045f),
                Stroke({0.41f, 0.43f}, {0.59f, 0.43f}, 0.04f)});
}

// --- the arrival ring ------------------------------------------------------------------------

// Widens and fades a flat ring, and throws a handful of sparks, every time the spot's arrival
// root is shown.
class GoalArrivedRing : public Engine::Component {
 public:
  static constexpr float kDuration = 0.6f;
  Engine::SpriteRenderer* ring = nullptr;
  Engine::ParticleSystem* sparks = nullptr;
  Color color{1, 1, 1, 1};

  void Awake() override { SetDriven(DriveUpdate); }
  void OnEnable() override {
    t_ = 0;
    Apply();
    if (sparks) sparks->Emit(18);
  }
  void Update() override {
    t_ += Engine::Time::deltaTime;
    Apply();
  }

 private:
  void Apply() {
    if (!ring) return;
    const float k = std::min(t_ / kDuration, 1.0f);
    const float s = 1.0f + 1.2f * (1 - (1 - k) * (1 - k));
    ring->transform().SetLocalScale({s, s, 1});
    ring->color = Color(color.r, color.g, color.b, color.a * (1 - k));
  }
  float t_ = 0;
};

const Engine::SpritePtr& RingSprite() {
  static const Engine::SpritePtr s = Picture("GoalArrivedRing", 128, Ring({0.5f, 0.5f}, 0.42f, 0.05f), {1, 1, 1, 1});
  return s;
}

}  // namespace

const std::vector<Engine::SpritePtr>& GoalMarks() {
  static const std::vector<Engine::SpritePtr> marks = [] {
    std::vector<Engine::SpritePtr> out;
    for (int c = 0; c <= int(GameColor::Bulldozer); ++c) {
      const Color color = GameColorExtension::GetColor(GameColor(c));
      const std::string name = std::string("GoalMark_") + GameColorName(GameColor(c));
      out.push_back(Picture(name.c_str(), 128, Union({Ring({0.5f, 0.5f}, 0.38f, 0.04f), LetterP()}), color));
    }
    return out;
  }();
  return marks;
}

const Engine::SpritePtr& AutoGoalMark() {
  static const Engine::SpritePtr s =
      Picture("AutoGoalMark", 128, Union({Ring({0.5f, 0.5f}, 0.38f, 0.04f), LetterA()}), {0.55f, 0.55f, 0.55f, 1});
  return s;
}

const Engine::SpritePtr& StartPointSprite() {
  static const Engine::SpritePtr s = Picture(
      "StartPoint", 128, Union({Disc({0.5f, 0.5f}, 0.3f), Ring({0.5f, 0.5f}, 0.44f, 0.04f)}), {1, 1, 1, 1});
  return s;
}

Object* BuildGoalArrivedEffect(GameColor color, Transform* parent) {
  Object* o = Object::Create("ArrivedEffect", parent);
  Object* ringObject = Object::Create("Ring", &o->transform());
  ringObject->transform().SetLocalPosition({0, 0.03f, 0});
  ringObject->transform().SetLocalRotation(Engine::Math::Euler(90, 0, 0));
  auto& ring = ringObject->AddComponent<Engine::SpriteRenderer>();
  ring.sprite = RingSprite();
  ring.size = {2.2f, 2.2f};
  ring.castShadows = false;

  Object* sparkObject = Object::Create("Sparks", &o->transform());
  sparkObject->transform().SetLocalPosition({0, 0.1f, 0});
  auto& sparks = sparkObject->AddComponent<Engine::ParticleSystem>();
  const Color c = GameColorExtension::GetColor(color);
  sparks.settings.startLifetime = {0.4f, 0.7f};
  sparks.settings.startSpeed = {2.5f, 4.5f};
  sparks.settings.startSize = {0.12f, 0.22f};
  sparks.settings.startColorA = c;
  sparks.settings.startColorB = Color(1, 1, 1, 1);
  sparks.settings.endTint = Color(1, 1, 1, 0);
  sparks.settings.endSizeFactor = 0.3f;
  sparks.settings.gravityModifier = 0.8f;
  sparks.settings.shape = Engine::ParticleShape::Cone;
  sparks.settings.coneAngle = 35;
  sparks.settings.maxParticles = 32;

  auto& effect = o->AddComponent<GoalArrivedRing>();
  effect.ring = &ring;
  effect.sparks = &sparks;
  effect.color = c;
  return o;
}

Engine::SpriteRenderer& BuildStartPoint(Transform& marker) {
  Object* root = Object::Create("StartPointRoot", &marker);
  Object* point = Object::Create("StartPoint", &root->transform());
  point->transform().SetLocalRotation(Engine::Math::Euler(90, 0, 0));
  auto& sprite = point->AddComponent<Engine::SpriteRenderer>();
  sprite.sprite = StartPointSprite();
  sprite.size = {1, 1};
  sprite.castShadows = false;
  return sprite;
}

void RegisterPrefabs() {}

}  // namespace Bayline::PartLooks
