/*
 * Emits and moves particles kept in world space and turns them into quads in a mesh owned by the
 * system. Start binds the filter, renderer and mesh and may call Play; Update then runs Simulate,
 * which emits, ages and moves, and UpdateMesh, which writes one quad per particle. Two flags carry
 * the state: emitting_ while timed births go on, playing_ until the last particle is gone as well.
 * The random generator is seeded before the first birth, by Play, Emit or Simulate.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/app.h"
#include "engine/core/random.h"
#include "engine/core/run_state.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace Engine {

namespace {

constexpr float kGravity = -9.81f;

// One material shared by systems that have none of their own and find none on the renderer, so a
// change to it shows in them all.
const MaterialPtr& DefaultMaterial() {
  static RunValue<MaterialPtr> m;
  if (!m.value) m.value = [] {
    MaterialPtr mat = Material::Create(Shader::Sprite, "Default-Particle", {1, 1, 1, 1}, ParticleSystem::DefaultTexture());
    mat->blend = BlendMode::Alpha;
    mat->depthWrite = false;
    mat->cull = CullMode::Off;
    return mat;
  }();
  return m.value;
}

Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

const TexturePtr& ParticleSystem::DefaultTexture() {
  static RunValue<TexturePtr> t;
  if (!t.value) t.value = [] {
    constexpr int n = 32;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        float r = std::sqrt(dx * dx + dy * dy);
        // Solid in the middle, soft at the rim, so small particles still read as round.
        float a = std::clamp((1 - r) / 0.45f, 0.0f, 1.0f);
        // Smoothstep over the rim: alpha is 1 up to r = 0.55, one half at r = 0.775 and 0 from r =
        // 1, so the corners stay clear.
        img.SetPixel(x, y, {1, 1, 1, a * a * (3 - 2 * a)});
      }
    TexturePtr tex = Texture::FromImage(std::move(img), "Default-Particle");
    return tex;
  }();
  return t.value;
}

ParticleSystem::ParticleSystem() = default;

void ParticleSystem::Awake() {
  SetDriven(DriveUpdate);
}

void ParticleSystem::Start() {
  EnsureBound();
  if (settings.playOnAwake) Play();
}

void ParticleSystem::Reseed() {
  uint32_t seed = settings.randomSeed;
  // Seed 0 asks for a seed drawn from the app's generator, and the | 1 keeps that from being 0.
  // Without an app the seed is 1, which repeats.
  if (seed == 0) seed = App::current() ? uint32_t(App::current()->random()()) | 1u : 1u;
  rng_.seed(seed);
  seeded_ = true;
}

void ParticleSystem::EnsureBound() {
  // Bound lazily: an object copied from a template gets its components one by one, and the
  // filter and renderer may arrive after this system.
  if (bound_ && filter_ && renderer_) return;
  bound_ = true;
  Object& o = gameObject();
  filter_ = o.GetComponent<MeshFilter>();
  if (!filter_) filter_ = &o.AddComponent<MeshFilter>();
  renderer_ = o.GetComponent<MeshRenderer>();
  if (!renderer_) renderer_ = &o.AddComponent<MeshRenderer>();
  if (!mesh_) {
    // Every system draws its own mesh, also when its filter was copied from a template.
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = o.name() + " Particles";
    mesh_->dynamic = true;
  }
  filter_->mesh = mesh_;
  renderer_->castShadows = false;
  renderer_->receiveShadows = false;
  // The system's own material wins; a renderer that already has one keeps it only when the system
  // has none.
  if (renderer_->sharedMaterials.empty() || !renderer_->sharedMaterial())
    renderer_->SetSharedMaterial(material ? material : DefaultMaterial());
  else if (material)
    renderer_->SetSharedMaterial(material);

  const size_t cap = size_t(std::max(settings.maxParticles, 0));
  particles_.reserve(cap);
  mesh_->vertices.reserve(cap * 4);
  mesh_->uv.reserve(cap * 4);
  mesh_->colors.reserve(cap * 4);
  mesh_->triangles().reserve(cap * 6);
  quadIndices_.resize(cap * 6);
  for (uint32_t q = 0; q < cap; ++q) {
    const uint32_t v = q * 4;
    const uint32_t idx[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
    std::copy(idx, idx + 6, quadIndices_.begin() + q * 6);
  }
}

float ParticleSystem::Random(const ParticleRange& r) {
  if (r.min == r.max) return r.min;
  return r.min + (r.max - r.min) * RandomFloat(rng_, 0.0f, 1.0f);
}

void ParticleSystem::Play() {
  EnsureBound();
  // Seeded at the first emission, once the settings are in place.
  if (!seeded_) Reseed();
  if (emitting_) return;
  // A looping system restarted while old particles live goes on from its clock; otherwise the
  // clock starts at 0.
  if (!settings.looping || !playing_) time_ = 0;
  rateAccumulator_ = 0;
  distanceAccumulator_ = 0;
  // Makes the next step only record the position, so travel since the last run gives no births by
  // distance.
  hasLastPosition_ = false;
  playing_ = true;
  emitting_ = true;
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) Clear();
  if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Clear() {
  particles_.clear();
  if (mesh_ && !mesh_->vertices.empty()) {
    mesh_->vertices.clear();
    mesh_->uv.clear();
    mesh_->colors.clear();
    mesh_->triangles().clear();
    mesh_->MarkChanged();
  }
  if (!emitting_) playing_ = false;
}

void ParticleSystem::SetTime(float t) {
  time_ = std::clamp(double(t), 0.0, double(std::max(settings.duration, 0.0f)));
  rateAccumulator_ = 0;
}

// Works without Play: emitting_ stays as it is, so a stopped system shows these particles and then
// goes idle.
void ParticleSystem::Emit(int count) {
  EnsureBound();
  if (!seeded_) Reseed();
  const Mat4& world = transform().localToWorldMatrix();
  for (int i = 0; i < count; ++i) EmitOne(world);
  if (!particles_.empty()) playing_ = true;
}

void ParticleSystem::EmitOne(const Mat4& world) {
  if (int(particles_.size()) >= settings.maxParticles) return;
  auto u = [](std::mt19937& g) { return RandomFloat(g, 0.0f, 1.0f); };
  Vec3 dir(0, 1, 0);
  Vec3 pos(0);
  auto onSphere = [&] {
    float z = u(rng_) * 2 - 1, a = u(rng_) * 2 * Math::kPi, s = std::sqrt(std::max(0.0f, 1 - z * z));
    return Vec3(s * std::cos(a), z, s * std::sin(a));
  };
  switch (settings.shape) {
    case ParticleShape::Point:
      break;
    case ParticleShape::Sphere:
      dir = onSphere();
      // The cube root spreads births evenly through the volume; a plain random radius would crowd
      // the centre.
      pos = dir * (settings.shapeRadius * std::cbrt(u(rng_)));
      break;
    case ParticleShape::Hemisphere:
      dir = onSphere();
      dir.y = std::abs(dir.y);
      pos = dir * (settings.shapeRadius * std::cbrt(u(rng_)));
      break;
    case ParticleShape::Cone: {
      // Directions spread evenly over the cap of the cone; births on the disc at its base.
      float cosMax = std::cos(settings.coneAngle * Math::Deg2Rad);
      // coneAngle is measured from the axis: at 60 degrees cosMax is 0.5 and cy runs from 0.5 to
      // 1.
      float cy = 1 - u(rng_) * (1 - cosMax), a = u(rng_) * 2 * Math::kPi;
      float s = std::sqrt(std::max(0.0f, 1 - cy * cy));
      dir = Vec3(s * std::cos(a), cy, s * std::sin(a));
      float rr = settings.shapeRadius * std::sqrt(u(rng_)), b = u(rng_) * 2 * Math::kPi;
      pos = Vec3(rr * std::cos(b), 0, rr * std::sin(b));
      break;
    }
  }
  Particle p;
  p.position = Vec3(world * Vec4(pos, 1));
  // mat3 drops the translation and normalising drops the scale, so startSpeed is in world units
  // per second.
  Vec3 wd = glm::normalize(glm::mat3(world) * dir);
  p.velocity = wd * Random(settings.startSpeed);
  // The floor keeps UpdateMesh from dividing age by zero.
  p.lifetime = std::max(Random(settings.startLifetime), 1e-4f);
  p.size = Random(settings.startSize);
  p.rotation = Random(settings.startRotation);
  p.angularVelocity = Random(settings.angularVelocity);
  p.color = Color::Lerp(settings.startColorA, settings.startColorB, u(rng_));
  particles_.push_back(p);
}

void ParticleSystem::EmitForInterval(double from, double to) {
  if (to <= from) return;
  const Mat4& world = transform().localToWorldMatrix();
  // The interval includes from but not to, so a burst on the border of two steps fires once, in
  // the later one.
  for (const ParticleBurst& b : settings.bursts)
    if (b.time >= from && b.time < to)
      for (int i = 0; i < b.count; ++i) EmitOne(world);
  if (settings.rateOverTime > 0) {
    // The fraction carries over: 25 a second over 0.1 s adds 2.5, which makes 2 births and leaves
    // 0.5.
    rateAccumulator_ += settings.rateOverTime * (to - from);
    // A hair of slack so that 60 frames of 1/60 s at 10 a second make exactly 10.
    while (rateAccumulator_ >= 1 - 1e-6) {
      EmitOne(world);
      rateAccumulator_ -= 1;
    }
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  if (!seeded_) Reseed();
  const Vec3 emitterPos = transform().position();
  if (playing_ && emitting_) {
    // The floor matters for looping: with a duration of 0 the loop below would never end.
    const double duration = std::max(double(settings.duration), 1e-3);
    double from = time_, to = time_ + dt;
    if (settings.looping) {
      // Each pass finishes one cycle: with duration 1, time 0.9 and dt 0.3, it emits for 0.9..1
      // and then 0..0.2.
      while (to >= duration) {
        EmitForInterval(from, duration);
        from = 0;
        to -= duration;
      }
      EmitForInterval(from, to);
      time_ = to;
    } else if (to >= duration) {
      EmitForInterval(from, duration);
      time_ = duration;
      emitting_ = false;
    } else {
      EmitForInterval(from, to);
      time_ = to;
    }
    if (settings.rateOverDistance > 0 && hasLastPosition_) {
      distanceAccumulator_ += double(glm::distance(emitterPos, lastEmitterPosition_)) * settings.rateOverDistance;
      if (distanceAccumulator_ >= 1 - 1e-6) {
        // Spread the births along the way the emitter came, so a fast finger leaves a line.
        const int n = int(distanceAccumulator_ + 1e-6);
        distanceAccumulator_ -= n;
        const Mat4& world = transform().localToWorldMatrix();
        for (int i = 0; i < n; ++i) {
          // At maxParticles EmitOne adds nothing, and back() would then be an older particle that
          // must not be moved.
          const size_t before = particles_.size();
          EmitOne(world);
          if (particles_.size() > before) {
            // With n = 3 the births are shifted to 1/3, 2/3 and the full way from the last
            // position to this one.
            float f = float(i + 1) / float(n);
            particles_.back().position += (lastEmitterPosition_ - emitterPos) * (1 - f);
          }
        }
      }
    }
  }
  lastEmitterPosition_ = emitterPos;
  hasLastPosition_ = true;

  const Vec3 gravity(0, kGravity * settings.gravityModifier, 0);
  // Held at 0 so strong drag or a long step stops a particle instead of reversing it; drag 2 over
  // 0.1 s keeps 0.8.
  const float keep = std::max(0.0f, 1 - settings.drag * dt);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // Order does not matter for drawing: swap the last one in.
      p = particles_.back();
      particles_.pop_back();
      // i stays put, so the particle swapped in is aged in this step too.
      continue;
    }
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    ++i;
  }
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
  // Idle systems stop here; quads left in the mesh still force a pass, so that UpdateMesh can
  // remove them.
  if (!playing_ && particles_.empty() && (!mesh_ || mesh_->vertices.empty())) return;
  Simulate(settings.useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
  UpdateMesh();
}

void ParticleSystem::UpdateMesh(const Camera* camera) {
  EnsureBound();
  Mesh& m = *mesh_;
  if (particles_.empty()) {
    if (!m.vertices.empty()) {
      m.vertices.clear();
      m.uv.clear();
      m.colors.clear();
      m.triangles().clear();
      m.MarkChanged();
    }
    return;
  }
  if (!camera) camera = Camera::main();
  Vec3 right(1, 0, 0), up(0, 1, 0);
  if (settings.renderMode == ParticleRenderMode::Horizontal) {
    up = Vec3(0, 0, 1);
  } else if (camera) {
    right = camera->transform().right();
    up = camera->transform().up();
  }
  // Particles live in world space but the mesh belongs to the object's local space, so vertices
  // are taken back through the inverse transform.
  const Mat4 toLocal = transform().worldToLocalMatrix();
  const size_t n = particles_.size();
  m.vertices.resize(n * 4);
  m.uv.resize(n * 4);
  m.colors.resize(n * 4);
  m.normals.clear();
  auto& tris = m.triangles();
  tris.assign(quadIndices_.begin(), quadIndices_.begin() + std::ptrdiff_t(n * 6));
  const Color white{1, 1, 1, 1};
  for (size_t i = 0; i < n; ++i) {
    const Particle& p = particles_[i];
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    const float half = 0.5f * p.size * (1 + (settings.endSizeFactor - 1) * t);
    const float a = p.rotation * Math::Deg2Rad, c = std::cos(a), s = std::sin(a);
    const Vec3 r = (right * c + up * s) * half;
    const Vec3 v = (up * c - right * s) * half;
    // Bottom left, top left, top right, bottom right: the order the indices and the UVs below rely
    // on.
    const Vec3 corners[4] = {p.position - r - v, p.position - r + v, p.position + r + v, p.position + r - v};
    const Color col = Mul(p.color, Color::Lerp(white, settings.endTint, t));
    for (int k = 0; k < 4; ++k) {
      m.vertices[i * 4 + k] = Vec3(toLocal * Vec4(corners[k], 1));
      m.colors[i * 4 + k] = col;
    }
    m.uv[i * 4 + 0] = {0, 0};
    m.uv[i * 4 + 1] = {0, 1};
    m.uv[i * 4 + 2] = {1, 1};
    m.uv[i * 4 + 3] = {1, 0};
  }
  m.MarkChanged();
}

// Particles, clock, random state and mesh stay behind, so the copy starts empty and binds its own
// mesh.
Component* ParticleSystem::CloneTo(Object& target) const {
  auto& copy = target.AddComponent<ParticleSystem>();
  copy.settings = settings;
  copy.material = material;
  return &copy;
}

}  // namespace Engine
