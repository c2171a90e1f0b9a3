/*
 * Declares the component that takes a car's body along a list of points and keeps what its crashes
 * need. A step runs through ManualFixedUpdate, a public door to the private Move, so an outside
 * caller sets the pace. The route sits in an optional with an index beside it, next to the start
 * pose, the speed and the crash flag. For dents it holds mesh filters and two mesh lists,
 * originals and deformed, which the accessors hand out read-only.
 */
#pragma once
// A car's body and its route following. The vehicle knows nothing of the level: it reports
// through the five events that the car wires to its own handlers.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/level_events.h"
#include "level/level_types.h"

namespace Engine {
class MeshFilter;
}

namespace Bayline {

class Car;

class Vehicle : public Engine::Component {
 public:
  using CrashDeformationParams = Bayline::CrashDeformationParams;
  using PlayEvent = LevelEvent<Vehicle&>;
  using MoveEvent = LevelEvent<Vehicle&, int, int>;
  using RestorEvent = LevelEvent<Vehicle&>;
  using RunCompleteEvent = LevelEvent<Vehicle&>;
  using CrashEvent = LevelEvent<const Engine::Collision&>;

  static constexpr float defaultSpeed = 15.0f;
  static constexpr float kRestoreDuration = 0.25f;
  static constexpr float kAtStartDistance = 0.01f;

  // Set in the car template.
  Engine::Rigidbody* _rigidbody = nullptr;
  Engine::Collider* _raycastTarget = nullptr;
  // Three of the five events (play, restore and run complete) share one type,
  // LevelEvent<Vehicle&>, so the compiler does not notice when a handler is wired to the wrong
  // one.
  PlayEvent _onPlay;
  MoveEvent _onMove;
  RestorEvent _onRestore;
  RunCompleteEvent _onCompleteRun;
  CrashEvent _onCrash;
  bool _crashCar = true;
  bool _crashBlock = true;
  bool _crashPole = true;
  bool _auto = false;

  void Init(CrashDeformationParams* crashParams, float animationSpeed = 1.1f);
  void Play();
  void Restore();
  void BackToStartPosition();
  void ManualFixedUpdate() { Move(); }
  void SetRoute(std::vector<Engine::Vec3> points);
  void FormatRoute();
  // False both when no route was set and when the route has no points, so code that passes this
  // test may read the first point.
  bool HasRoute() const { return _points && !_points->empty(); }
  bool IsMoving() const;
  bool IsRunComplete() const;
  bool IsAtStartPosition() const;
  float CalcRouteLength() const;

  Engine::Rigidbody* rigidbody() const { return _rigidbody; }
  bool crashed() const { return _crashed; }
  bool isAuto() const { return _auto; }
  const Engine::Vec3& startPosition() const { return _startPosition; }
  const Engine::Quat& startRotation() const { return _startRotation; }
  Car* car() const;
  float speed() const { return _speed; }
  int pointIndex() const { return _pointIndex; }
  // Points into the optional itself: null without a route, but a valid pointer to an empty list
  // for an empty one. Replacing the route can leave a kept pointer stale, so fetch it afresh.
  const std::vector<Engine::Vec3>* route() const { return _points ? &*_points : nullptr; }

  // Crashes.
  void OnCollisionEnter(const Engine::Collision& collision) override;
  void PrepareForCrashDeformation();
  void DeformOnCrash(const Engine::Collision& collision);
  void DeformOnCrash(Engine::MeshFilter& meshFilter, const Engine::Mesh& originalMesh, Engine::Mesh& deformedMesh,
                     const Engine::Vec3& contactNormal, const Engine::Vec3& worldCenter);
  static float HashFloat(float x);
  void ResetCrashDeformation();
  const CrashDeformationParams* crashDeformationParams() const { return _crashDeformationParams; }
  const std::vector<Engine::MeshPtr>& deformedMeshes() const { return _deformedMeshes; }
  const std::vector<Engine::MeshPtr>& originalMeshes() const { return _originalMeshes; }

 private:
  void Move();

  float _speed = defaultSpeed;
  Engine::Vec3 _startPosition{0};
  Engine::Quat _startRotation{1, 0, 0, 0};
  std::optional<std::vector<Engine::Vec3>> _points;
  int _pointIndex = 0;
  bool _crashed = false;
  CrashDeformationParams* _crashDeformationParams = nullptr;
  std::vector<Engine::Ref<Engine::MeshFilter>> _meshFilters;
  bool _filtersCollected = false;
  std::vector<Engine::MeshPtr> _originalMeshes;
  std::vector<Engine::MeshPtr> _deformedMeshes;
};

}  // namespace Bayline
