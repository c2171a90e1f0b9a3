/*
 * Builds the level's parts in code: goals, poles, blocks, coins, keys and start lines, with their
 * meshes, textures and sprites. RegisterPrefabs hands the builders to the resource registry; each
 * assembles an object tree under the given parent and stores pointers to the pieces its part
 * component needs. Flat marks are described by distance functions, which Picture turns into
 * sprites; these sit in function-local statics, made on first use and shared afterwards. Two small
 * components add motion: one plays the arrival ring whenever it is enabled, the other turns an
 * item and shrinks it once collected.
 */
#include "level/part_looks.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/block.h"
#include "level/goal.h"
#include "level/item.h"
#include "level/layers.h"
#include "level/level_fx.h"
#include "level/level_parts.h"
#include "level/pole.h"
#include "level/scenery_looks.h"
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

// Projects p onto the line through a and b and clamps the fraction to 0..1, so past an end the
// distance is measured to that end and strokes get round caps. The two points must differ, or the
// divisor is zero.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

// Distance to the circle's line, less half the stroke: radius 0.38 with half width 0.04 inks the
// band from 0.34 to 0.42 around the centre.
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
    // Left of the centre the nearest ink is one of the arc's two ends, so the closer end decides,
    // and both ends come out round.
    const float top = glm::length(p - Vec2(c.x, c.y + radius));
    const float bottom = glm::length(p - Vec2(c.x, c.y - radius));
    return std::min(top, bottom) - halfWidth;
  };
}
Sdf Union(std::vector<Sdf> parts) {
  return [parts = std::move(parts)](Vec2 p) {
    // The nearest shape wins. An empty list leaves 1e9 everywhere, which Picture draws as fully
    // clear.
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
      // Alpha falls from 1 to 0 across one pixel centred on the edge: half a pixel inside gives 1,
      // on the edge 0.5, half a pixel outside 0.
      const float coverage = std::clamp(0.5f - shape(p) / pixel, 0.0f, 1.0f);
      // Clear pixels keep the colour and lose only alpha, so filtering and mipmaps do not mix a
      // dark fringe into the edge.
      image.SetPixel(x, y, Color(color.r, color.g, color.b, color.a * coverage));
    }
  auto texture = Engine::Texture::FromImage(std::move(image), name);
  texture->mipmaps = true;
  texture->filterMode = Engine::FilterMode::Trilinear;
  return Engine::Sprite::Create(texture, name, float(size));
}

// The bowl's ends lie at y = 0.615 + 0.105 = 0.72, level with the stem's end, and at 0.51. Their
// round caps reach back to x = 0.415, inside the stem's edge at 0.445, so no gap shows.
Sdf LetterP() {
  return Union({Stroke({0.40f, 0.28f}, {0.40f, 0.72f}, 0.045f), HalfRing({0.46f, 0.615f}, 0.105f, 0.045f)});
}
// The legs meet at (0.5, 0.72). At y = 0.43 their middles are near x = 0.408 and 0.592, so a bar
// from 0.41 to 0.59 joins them.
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
  // Switching the object off and on replays the effect. Apply runs at once, so the ring does not
  // show for a frame as the last run left it, wide and clear.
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
    // Growth is fast at first and eases out to 2.2 times: at k = 0.5 the scale is 1 + 1.2 * 0.75 =
    // 1.9, while alpha has dropped to half. Past kDuration k stays at 1 and the ring stays
    // invisible.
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

// The position in the list is the colour's integer value, as the loop runs from 0 through
// Bulldozer. A colour numbered after Bulldozer would have no mark, so the bound must move with the
// enum.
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

// The disc ends at 0.30 and the ring covers 0.40 to 0.48, which leaves a clear gap between them
// and keeps the outline inside the picture's edge at 0.5.
const Engine::SpritePtr& StartPointSprite() {
  static const Engine::SpritePtr s = Picture(
      "StartPoint", 128, Union({Disc({0.5f, 0.5f}, 0.3f), Ring({0.5f, 0.5f}, 0.44f, 0.04f)}), {1, 1, 1, 1});
  return s;
}

Object* BuildGoalArrivedEffect(GameColor color, Transform* parent) {
  Object* o = Object::Create("ArrivedEffect", parent);
  Object* ringObject = Object::Create("Ring", &o->transform());
  // Raised to 0.03, the ring clears a goal's painted lines, whose tops are at 0.02, and its mark
  // at the same height, provided the parent sits at the goal's origin.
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
  // One burst of 18 fits; a second burst while the first is still alive would ask for 36 and meet
  // this limit.
  sparks.settings.maxParticles = 32;

  // The pointers are filled in after AddComponent returns, so the component's null tests have to
  // stay for a call that comes in between.
  auto& effect = o->AddComponent<GoalArrivedRing>();
  effect.ring = &ring;
  effect.sparks = &sparks;
  effect.color = c;
  return o;
}

// Hangs the sprite under the marker, turned to lie flat, and returns the renderer so that the
// caller can keep hold of it, as BuildStartLinePrefab does.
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

namespace {

// --- meshes --------------------------------------------------------------------------------

// Adds a triangle wound as the engine's front faces (cross(b - a, c - a) along the normal).
void Triangle(Engine::Mesh& m, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward) {
  // Only the sign against `outward` counts, so callers may pass corners in either order and a
  // rough direction. A triangle without area gives 0 and keeps its order.
  const Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  auto& t = m.triangles();
  if (glm::dot(n, outward) >= 0) t.insert(t.end(), {a, b, c});
  else t.insert(t.end(), {a, c, b});
}

// A coin standing up: a disc in the x-y plane with a rim, flat shaded.
Engine::MeshPtr CoinMesh(float radius, float thickness, int segments = 28) {
  auto m = std::make_shared<Engine::Mesh>();
  m->name = "Coin";
  const float h = thickness * 0.5f;
  // Faces and rim do not share vertices, because a vertex has one normal and the edge needs two.
  // With 28 segments that makes 2 * 29 face and 4 * 28 rim vertices, 170 in all.
  auto ring = [&](float z, const Vec3& n) {
    const uint32_t centre = uint32_t(m->vertices.size());
    m->vertices.push_back({0, 0, z});
    m->normals.push_back(n);
    for (int i = 0; i < segments; ++i) {
      const float a = 2 * Engine::Math::kPi * float(i) / float(segments);
      m->vertices.push_back({radius * std::cos(a), radius * std::sin(a), z});
      m->normals.push_back(n);
    }
    // The modulo closes the disc: with 28 segments the last slice uses centre + 28 and then centre
    // + 1 again.
    for (int i = 0; i < segments; ++i)
      Triangle(*m, centre, centre + 1 + uint32_t(i), centre + 1 + uint32_t((i + 1) % segments), n);
  };
  ring(-h, {0, 0, -1});
  ring(h, {0, 0, 1});
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * Engine::Math::kPi * float(i) / float(segments);
    const float a1 = 2 * Engine::Math::kPi * float(i + 1) / float(segments);
    // The normal at the middle angle serves all four corners, so each rim segment is shaded as one
    // flat facet.
    const Vec3 n(std::cos((a0 + a1) * 0.5f), std::sin((a0 + a1) * 0.5f), 0);
    // The loops below add a0 at -h, a0 at h, a1 at -h and a1 at h as b to b + 3; the two triangles
    // share the diagonal from b to b + 3. Changing the loop order breaks these indices.
    const uint32_t b = uint32_t(m->vertices.size());
    for (float a : {a0, a1})
      for (float z : {-h, h}) {
        m->vertices.push_back({radius * std::cos(a), radius * std::sin(a), z});
        m->normals.push_back(n);
      }
    Triangle(*m, b, b + 1, b + 3, n);
    Triangle(*m, b, b + 3, b + 2, n);
  }
  m->MarkChanged();
  return m;
}

Object* AddMesh(const char* name, Transform* parent, const Engine::MeshPtr& mesh, const Vec3& at,
                const Engine::MaterialPtr& material, bool castShadows = true) {
  Object* o = Object::Create(name, parent);
  o->transform().SetLocalPosition(at);
  o->AddComponent<Engine::MeshFilter>().mesh = mesh;
  auto& r = o->AddComponent<Engine::MeshRenderer>();
  r.SetSharedMaterial(material);
  r.castShadows = castShadows;
  return o;
}
Object* AddBox(const char* name, Transform* parent, const Vec3& size, const Vec3& at,
               const Engine::MaterialPtr& material, bool castShadows = true) {
  return AddMesh(name, parent, Engine::Primitives::Box(size), at, material, castShadows);
}
// For flat layers just above the ground, which cast no shadow. Overlapping planes need different
// heights, or they flicker as they compete for the same depth.
Object* AddPlane(const char* name, Transform* parent, const Vec2& size, float height,
                 const Engine::MaterialPtr& material) {
  return AddMesh(name, parent, Engine::Primitives::Plane(size), {0, height, 0}, material, false);
}

Engine::MaterialPtr Lit(const char* name, const Color& c) { return Engine::Material::Create(Engine::Shader::Lit, name, c); }
Engine::MaterialPtr Unlit(const char* name, const Color& c, Engine::TexturePtr texture = nullptr) {
  auto m = Engine::Material::Create(Engine::Shader::Unlit, name, c, std::move(texture));
  m->receiveShadows = false;
  return m;
}

// --- textures ------------------------------------------------------------------------------

// White with alpha rising towards the back of the spot (v = 1), so a parked car's colour
// pools at the back and the way in stays open.
Engine::TexturePtr GoalFillTexture() {
  static const Engine::TexturePtr t = [] {
    Engine::Image image(8, 64);
    // Alpha depends on the row alone: 0.18 in row 0, up to 0.18 + 0.4 = 0.58 in row 63.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 8; ++x) image.SetPixel(x, y, Color(1, 1, 1, 0.18f + 0.4f * float(y) / 63.0f));
    return Engine::Texture::FromImage(std::move(image), "GoalFill");
  }();
  return t;
}

// Crate boards: planks with dark seams and a frame.
Engine::TexturePtr CrateTexture() {
  static const Engine::TexturePtr t = [] {
    const int n = 64;
    Engine::Image image(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const bool frame = x < 6 || y < 6 || x >= n - 6 || y >= n - 6;
        // Seams fall on rows 0, 16, 32 and 48. Row 0 is hidden by the frame, so three show and
        // part the crate into four boards.
        const bool seam = (y % 16) == 0;
        // y / 16 is an integer division giving the board, 0 to 3, so the wave shifts from board to
        // board and the grain does not run across a seam. The factor stays between 0.84 and 1.
        const float grain = 0.92f + 0.08f * std::sin(float(x) * 0.7f + float(y / 16) * 2.1f);
        Color c = frame ? Color(0.62f, 0.38f, 0.18f, 1) : Color(0.86f * grain, 0.6f * grain, 0.32f * grain, 1);
        if (seam && !frame) c = Color(0.45f, 0.28f, 0.13f, 1);
        image.SetPixel(x, y, c);
      }
    auto tex = Engine::Texture::FromImage(std::move(image), "Crate");
    tex->mipmaps = true;
    tex->filterMode = Engine::FilterMode::Trilinear;
    return tex;
  }();
  return t;
}

// --- pick-up motion ---------------------------------------------------------------------------

// Turns a coin or key slowly while it waits, and lifts and shrinks it away once taken.
class ItemSpin : public Engine::Component {
 public:
  Item* item = nullptr;
  Transform* model = nullptr;
  static constexpr float kDegreesPerSecond = 150;
  static constexpr float kGetDuration = 0.25f;

  void Awake() override { SetDriven(DriveUpdate); }
  void Update() override {
    if (!item || !model) return;
    // One turn takes 2.4 s. Wrapping at 360 keeps the angle small, so a long wait does not cost
    // float precision.
    angle_ = std::fmod(angle_ + kDegreesPerSecond * Engine::Time::deltaTime, 360.0f);
    // Halfway through the 0.25 s the model is 0.3 up and half its size. Once collected() is false
    // again this drops straight to 0, so an item that is put back stands at full size without a
    // separate reset.
    got_ = item->collected() ? std::min(got_ + Engine::Time::deltaTime / kGetDuration, 1.0f) : 0.0f;
    model->SetLocalRotation(Engine::Math::Euler(0, angle_, 0));
    model->SetLocalPosition({0, 0.6f * got_, 0});
    model->SetLocalScale(Vec3(1 - got_));
  }

 private:
  float angle_ = 0;
  float got_ = 0;
};

Object* BuildItemPrefab(bool key, Transform* parent) {
  Object* o = Object::Create(key ? "Key" : "Coin", parent);
  o->SetLayer(Layers::Item);
  auto& item = o->AddComponent<Item>();
  item._type = key ? Item::Type::Key : Item::Type::Coin;
  auto& sphere = o->AddComponent<Engine::SphereCollider>();
  sphere.SetIsTrigger(true);
  sphere.SetRadius(LevelParts::kItemRadius);
  item._collider = &sphere;
  item._animator = &o->AddComponent<StateAnimator>();
  // The motion is applied to this child and the trigger sits on the root, so spinning, lifting and
  // shrinking leave the pick-up area unchanged.
  Object* model = Object::Create("Model", &o->transform());
  if (key) {
    auto metal = Lit("Key", {0.72f, 0.84f, 1.0f, 1});
    Transform* m = &model->transform();
    // The shaft's top, at -0.08 + 0.21 = 0.13, ends inside the bow's bottom bar, which spans 0.065
    // to 0.135, so the two join without a gap.
    AddBox("Shaft", m, {0.09f, 0.42f, 0.07f}, {0, -0.08f, 0}, metal);
    AddBox("BowTop", m, {0.3f, 0.07f, 0.07f}, {0, 0.3f, 0}, metal);
    AddBox("BowBottom", m, {0.3f, 0.07f, 0.07f}, {0, 0.1f, 0}, metal);
    AddBox("BowLeft", m, {0.07f, 0.27f, 0.07f}, {-0.115f, 0.2f, 0}, metal);
    AddBox("BowRight", m, {0.07f, 0.27f, 0.07f}, {0.115f, 0.2f, 0}, metal);
    AddBox("ToothA", m, {0.12f, 0.06f, 0.07f}, {0.1f, -0.24f, 0}, metal);
    AddBox("ToothB", m, {0.09f, 0.06f, 0.07f}, {0.085f, -0.12f, 0}, metal);
  } else {
    AddMesh("Disc", &model->transform(), CoinMesh(0.32f, 0.08f), {0, 0, 0}, Lit("Coin", {1.0f, 0.8f, 0.12f, 1}));
    // Thicker than the disc, 0.1 against 0.08, so the face stands out by 0.01 on both sides and
    // does not flicker against it.
    AddMesh("Face", &model->transform(), CoinMesh(0.22f, 0.1f), {0, 0, 0}, Lit("CoinFace", {1.0f, 0.9f, 0.35f, 1}));
  }
  auto& spin = o->AddComponent<ItemSpin>();
  spin.item = &item;
  spin.model = &model->transform();
  return o;
}

Object* BuildGoalPrefab(Transform* parent) {
  Object* o = Object::Create("Goal", parent);
  o->SetLayer(Layers::Goal);
  auto& goal = o->AddComponent<Goal>();
  auto& box = o->AddComponent<Engine::BoxCollider>();
  box.SetIsTrigger(true);
  // A height of 0.2 centred at 0.1 rests the trigger on the goal's origin plane, covering the full
  // width and length.
  box.SetSize({LevelParts::kGoalWidth, 0.2f, LevelParts::kGoalLength});
  box.SetCenter({0, 0.1f, 0});
  goal._collider = &box;
  const float w = LevelParts::kGoalWidth, l = LevelParts::kGoalLength;
  auto paint = Unlit("GoalLines", {0.96f, 0.96f, 0.93f, 1});
  // Painted on three sides; the open end (-z) is the way in.
  AddBox("LineLeft", &o->transform(), {0.12f, 0.02f, l}, {-w * 0.5f, 0.01f, 0}, paint, false);
  AddBox("LineRight", &o->transform(), {0.12f, 0.02f, l}, {w * 0.5f, 0.01f, 0}, paint, false);
  // The side lines are centred on the edges and reach 0.06 beyond them; the extra 0.12 lets the
  // back line cover both corners.
  AddBox("LineBack", &o->transform(), {w + 0.12f, 0.02f, 0.12f}, {0, 0.01f, l * 0.5f}, paint, false);
  // Each tick is 0.3 long and centred 0.15 inside the edge, so its outer end meets the side line
  // and the middle of the entrance stays open.
  for (float x : {-0.5f, 0.5f})
    AddBox("Tick", &o->transform(), {0.3f, 0.02f, 0.12f}, {x * (w - 0.3f), 0.01f, -l * 0.5f}, paint, false);
  // Made anew for each goal, so a change to one goal's fill leaves the others alone; only the
  // texture is shared.
  goal._fillMaterial = Unlit("GoalFill", {1, 1, 1, 1}, GoalFillTexture());
  goal._fillMaterial->blend = Engine::BlendMode::Alpha;
  // A see-through surface that wrote depth would hide things behind it that are drawn later.
  goal._fillMaterial->depthWrite = false;
  // Taking 0.12 off the width ends the fill at w/2 - 0.06, exactly where the side lines begin.
  Object* fill = AddPlane("Fill", &o->transform(), {w - 0.12f, l - 0.06f}, 0.012f, goal._fillMaterial);
  goal._fill = fill->GetComponent<Engine::MeshRenderer>();
  Object* mark = Object::Create("Mark", &o->transform());
  mark->transform().SetLocalPosition({0, 0.02f, 0.1f});
  mark->transform().SetLocalRotation(Engine::Math::Euler(90, 0, 0));
  auto& sprite = mark->AddComponent<Engine::SpriteRenderer>();
  sprite.size = {1.3f, 1.3f};
  sprite.castShadows = false;
  goal._mark = &sprite;
  // No picture is set on the mark here; the goal gets the whole list, indexed by GameColor.
  goal._defaultMarks = GoalMarks();
  Object* arrived = Object::Create("Arrived", &o->transform());
  // Starts hidden, because a GoalArrivedRing placed under this root plays on being enabled; an
  // active root would set it off too early.
  arrived->SetActive(false);
  goal._arrivedRoot = arrived;
  return o;
}

Object* BuildPolePrefab(Transform* parent) {
  Object* o = Object::Create("Pole", parent);
  o->SetLayer(Layers::Pole);
  auto& pole = o->AddComponent<Pole>();
  auto& slot = o->AddComponent<Engine::BoxCollider>();
  slot.SetIsTrigger(true);
  slot.SetSize({1.5f, 1.0f, 1.5f});
  slot.SetCenter({0, 0.5f, 0});
  pole._collider = &slot;
  // The rim lies below the slit, 0.008 against 0.012, and is wider, so it shows as a border (0.95
  // - 0.7) / 2 = 0.125 wide on each side.
  AddPlane("SlitRim", &o->transform(), {0.95f, 0.95f}, 0.008f, Unlit("PoleSlitRim", {0.55f, 0.56f, 0.58f, 1}));
  pole._normalSlitMaterial = Unlit("PoleSlit", {0.12f, 0.12f, 0.14f, 1});
  pole._triggeredSlitMaterial = Unlit("PoleSlitTriggered", {1.0f, 0.72f, 0.1f, 1});
  Object* slit = AddPlane("Slit", &o->transform(), {0.7f, 0.7f}, 0.012f, pole._normalSlitMaterial);
  pole._slitRenderer = slit->GetComponent<Engine::MeshRenderer>();

  Object* dummy = Object::Create("TweenDummy", &o->transform());
  // The dummy and the bollard start at the same local position under the same parent, so they
  // agree from the outset.
  dummy->transform().SetLocalPosition(Pole::_closePosition);
  pole._tweenDummy = &dummy->transform();

  Object* bollard = Object::Create("Bollard", &o->transform());
  bollard->SetLayer(Layers::Pole);
  bollard->transform().SetLocalPosition(Pole::_closePosition);
  auto& rb = bollard->AddComponent<Engine::Rigidbody>();
  // A kinematic body is not pushed by what hits it, so a car cannot knock the bollard away; it
  // moves only when code moves it.
  rb.SetIsKinematic(true);
  rb.SetUseGravity(false);
  auto& solid = bollard->AddComponent<Engine::BoxCollider>();
  solid.SetSize({0.5f, 2.0f, 0.5f});
  // Centred at half its height, the solid box has its foot at the bollard's origin, so the local y
  // alone says how far it stands out: at y = -2 its top is level with the pole's origin.
  solid.SetCenter({0, 1.0f, 0});
  bollard->AddComponent<PoleCollider>();
  auto yellow = Lit("Pole", {0.98f, 0.78f, 0.08f, 1});
  auto black = Lit("PoleBand", {0.1f, 0.1f, 0.1f, 1});
  AddBox("Post", &bollard->transform(), {0.44f, 2.0f, 0.44f}, {0, 1.0f, 0}, yellow);
  // The bands are 0.02 wider than the post, so they stand out by 0.01 and do not flicker against
  // its sides.
  for (float y : {1.25f, 1.65f}) AddBox("Band", &bollard->transform(), {0.46f, 0.14f, 0.46f}, {0, y, 0}, black);
  AddBox("Cap", &bollard->transform(), {0.5f, 0.08f, 0.5f}, {0, 2.02f, 0}, black);
  pole._rigidbody = &rb;
  return o;
}

Object* BuildBlockPrefab(Transform* parent) {
  Object* o = Object::Create("Block", parent);
  o->SetLayer(Layers::Block);
  auto& rb = o->AddComponent<Engine::Rigidbody>();
  // Both drag values must be on the body before the second Awake below, which reads them.
  rb.SetAngularDrag(0.5f);
  rb.SetDrag(0.5f);
  rb.SetIsKinematic(true);
  o->AddComponent<Engine::BoxCollider>();
  auto& block = o->AddComponent<Block>();
  block._rigidbody = &rb;
  // Awake ran before the body was wired up: read the authored drag again.
  block.Awake();
  // A unit box, so the object's scale is the size of the drawn block: (2, 1, 1) draws one 2 units
  // wide.
  o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box({1, 1, 1});
  o->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
      Engine::Material::Create(Engine::Shader::Lit, "Block", {1, 1, 1, 1}, CrateTexture()));
  return o;
}

Object* BuildStartLinePrefab(Transform* parent) {
  Object* o = Object::Create("StartLine", parent);
  o->SetLayer(Layers::StartLine);
  auto& line = o->AddComponent<StartLine>();
  auto& col = o->AddComponent<Engine::SphereCollider>();
  col.SetIsTrigger(true);
  col.SetRadius(1.5f);
  line._collider = &col;
  line._startPointSprite = &BuildStartPoint(o->transform());
  return o;
}

}  // namespace

void RegisterPrefabs() {
  // The prefab registry lasts one run: so does the note that it holds the parts.
  static Engine::RunValue<bool> done;
  if (done.value) return;
  done.value = true;
  Engine::Resources::RegisterPrefab(LevelParts::kGoalPrefab, BuildGoalPrefab);
  Engine::Resources::RegisterPrefab(LevelParts::kPolePrefab, BuildPolePrefab);
  Engine::Resources::RegisterPrefab(LevelParts::kBlockPrefab, BuildBlockPrefab);
  // Coin and key share one builder. The lambdas fix its flag, since a registered builder is given
  // only the parent.
  Engine::Resources::RegisterPrefab(LevelParts::kCoinPrefab, [](Transform* p) { return BuildItemPrefab(false, p); });
  Engine::Resources::RegisterPrefab(LevelParts::kKeyPrefab, [](Transform* p) { return BuildItemPrefab(true, p); });
  Engine::Resources::RegisterPrefab(kStartLinePrefab, BuildStartLinePrefab);
  // The ground pieces and the gravel behind a finger come with the parts.
  SceneryLooks::RegisterPrefabs();
}

}  // namespace Bayline::PartLooks
