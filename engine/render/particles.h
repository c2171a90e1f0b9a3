#pragma once
// CPU particle systems for small effects: coin bursts, gravel behind a finger, crash sparks.
//
// A system simulates its particles in world space, so moving the emitter leaves a trail, and
// draws them as one mesh of quads through the MeshFilter and MeshRenderer of its object (added
// when missing). The particles live in a fixed pool of `maxParticles`: once the pool and the
// mesh arrays have been sized, emitting and drawing allocate nothing.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace Engine {

class MeshFilter;
class MeshRenderer;

/// A value drawn uniformly between two bounds each time a particle is born.
struct ParticleRange {
  float min = 1, max = 1;
  constexpr ParticleRange() = default;
  constexpr ParticleRange(float v) : min(v), max(v) {}  // NOLINT: a constant reads as a range
  constexpr ParticleRange(float lo, float hi) : min(lo), max(hi) {}
};

/// Where particles are born and which way they start moving, in the emitter's local frame.
/// The axis of the hemisphere, the cone and the point is the emitter's local +y.
enum class ParticleShape { Point, Sphere, Hemisphere, Cone };

/// Billboard quads face the camera; horizontal ones lie flat on the ground (gravel, rings).
enum class ParticleRenderMode { Billboard, Horizontal };

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 1;
};

/// Everything that decides a system's look. Authored once per effect; copied with the object.
struct ParticleSettings {
  float duration = 1;  // one cycle of emission, seconds
  bool looping = false;
  bool playOnAwake = false;
  ParticleRange startLifetime{1};
  ParticleRange startSpeed{1};
  ParticleRange startSize{0.2f};
  ParticleRange startRotation{0};    // degrees, about the view axis
  ParticleRange angularVelocity{0};  // degrees a second
  /// Each particle's colour is picked between these two.
  Color startColorA{1, 1, 1, 1};
  Color startColorB{1, 1, 1, 1};
  /// Over its life a particle's size goes from 1 to this factor and its colour is multiplied
  /// by a tint going from white to `endTint` (its alpha fades the particle out).
  float endSizeFactor = 1;
  Color endTint{1, 1, 1, 1};
  /// Times the world's gravity (0, -9.81, 0).
  float gravityModifier = 0;
  /// Fraction of the speed lost each second.
  float drag = 0;
  int maxParticles = 128;
  float rateOverTime = 0;      // particles a second while emitting
  float rateOverDistance = 0;  // particles per world unit the emitter moves while emitting
  std::vector<ParticleBurst> bursts;
  ParticleShape shape = ParticleShape::Point;
  float shapeRadius = 0;
  float coneAngle = 25;  // degrees from the axis
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  bool useUnscaledTime = false;
  /// 0 draws the seed from the app's random source (a seeded run stays reproducible).
  uint32_t randomSeed = 0;
};

struct Particle {
  Vec3 position{0};
  Vec3 velocity{0};
  Color color{1, 1, 1, 1};
  float size = 1;
  float rotation = 0;         // degrees
  float angularVelocity = 0;  // degrees a second
  float age = 0;
  float lifetime = 1;
};

class ParticleSystem : public Component {
 public:
  ParticleSystem();

  ParticleSettings settings;
  /// The material the quads draw with; left empty, a shared soft round dot blended with alpha.
  MaterialPtr material;

  void Awake() override;
  void Start() override;
  void Update() override;
  Component* CloneTo(Object& target) const override;

  /// Starts emitting. A system that had stopped starts its cycle again from time 0.
  void Play();
  /// Stops emitting; the particles in flight live out their lives, unless `clear`.
  void Stop(bool clear = false);
  /// Removes every particle at once.
  void Clear();
  /// Emits `count` particles now (playing or not), as many as the pool has room for.
  void Emit(int count);
  /// Advances the system by `dt` seconds (the engine does it each frame).
  void Simulate(float dt);
  /// Rebuilds the quads for the camera (the main camera when none is given).
  void UpdateMesh(const class Camera* camera = nullptr);

  /// Playing: emitting, or particles still alive from the last emission.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isStopped() const { return !playing_; }
  /// Seconds into the current cycle.
  float time() const { return float(time_); }
  void SetTime(float t);
  int particleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  /// A 32 x 32 soft round dot, the default particle picture.
  static const TexturePtr& DefaultTexture();

 private:
  void EnsureBound();
  void Reseed();
  void EmitOne(const Mat4& world);
  float Random(const ParticleRange& r);
  void EmitForInterval(double from, double to);

  std::vector<Particle> particles_;
  std::mt19937 rng_;
  bool seeded_ = false;
  bool playing_ = false;
  bool emitting_ = false;
  double time_ = 0;
  double rateAccumulator_ = 0;
  double distanceAccumulator_ = 0;
  Vec3 lastEmitterPosition_{0};
  bool hasLastPosition_ = false;
  MeshPtr mesh_;
  std::vector<uint32_t> quadIndices_;  // 6 indices a quad, for the whole pool
  MeshFilter* filter_ = nullptr;
  MeshRenderer* renderer_ = nullptr;
  bool bound_ = false;
};

}  // namespace Engine
