/*
 * Drives a vehicle along a route of points, and handles its crashes and its return to the start.
 * Init records the start pose, SetRoute supplies the points, Play resets the pose and enables the
 * vehicle, and Move advances it by one physics step per call. The enabled state is shared: a crash
 * or a restore clears it, and collisions count only while it is set. A crash also swaps dented
 * copies into the mesh filters, and both Play and Restore put the original meshes back.
 */
#include "level/vehicle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "level/block.h"
#include "level/car.h"
#include "level/pole.h"
#include "presentation/vibration.h"

namespace Bayline {

using Engine::Vec3;

void Vehicle::Init(CrashDeformationParams* crashParams, float animationSpeed) {
  // The pointer is kept, not copied, so the parameters must outlive their use here. Null is
  // accepted: a crash then gives no push and no dent.
  _crashDeformationParams = crashParams;
  _startPosition = transform().localPosition();
  _startRotation = transform().localRotation();
  _speed = animationSpeed * defaultSpeed;
  if (_raycastTarget) _raycastTarget->SetEnabled(!_auto);
}

void Vehicle::Play() {
  ResetCrashDeformation();
  _pointIndex = 0;
  // A restore tween may still be writing the pose; the run starts from the exact start.
  Engine::Tween::Kill(&transform());
  if (_rigidbody) _rigidbody->Sleep();
  transform().SetPositionAndRotation(_startPosition, _startRotation);
  if (_rigidbody) {
    _rigidbody->WakeUp();
    _rigidbody->SetIsKinematic(false);
  }
  // Enabled only after the pose is reset, since from here on collisions count as crashes.
  SetEnabled(true);
  _crashed = false;
  _onPlay.Invoke(*this);
}

void Vehicle::Restore() {
  BackToStartPosition();
  _onRestore.Invoke(*this);
}

// Leaves the route and _pointIndex alone, so after a finished run IsRunComplete() stays true until
// Play, SetRoute or FormatRoute.
void Vehicle::BackToStartPosition() {
  ResetCrashDeformation();
  _crashed = false;
  SetEnabled(false);
  // Kinematic during the tween, so that physics forces do not work against it; Play turns this off
  // again.
  if (_rigidbody) _rigidbody->SetIsKinematic(true);
  Engine::Tween::Kill(&transform());
  // A start below the ground would drag the car through it: take the start height first.
  if (_startPosition.y < 0) {
    Vec3 p = transform().localPosition();
    p.y = _startPosition.y;
    transform().SetLocalPosition(p);
  }
  Engine::Tween::LocalMove(transform(), _startPosition, kRestoreDuration);
  Engine::Tween::LocalRotate(transform(), Engine::Math::EulerAngles(_startRotation), kRestoreDuration);
}

void Vehicle::SetRoute(std::vector<Vec3> points) {
  _points = std::move(points);
  _pointIndex = 0;
}

void Vehicle::FormatRoute() {
  _points.reset();
  _pointIndex = 0;
}

bool Vehicle::IsMoving() const {
  return HasRoute() && _pointIndex < int(_points->size()) - 1 && enabled();
}

// Without a route this is false, but a route of one point or none counts as complete at once,
// since its last index is 0 or -1.
bool Vehicle::IsRunComplete() const { return HasRoute() && _pointIndex >= int(_points->size()) - 1; }

bool Vehicle::IsAtStartPosition() const {
  return glm::length(transform().position() - _startPosition) < kAtStartDistance;
}

float Vehicle::CalcRouteLength() const {
  if (!_points) return 0;
  float sum = 0;
  for (size_t i = 1; i < _points->size(); ++i) sum += glm::length((*_points)[i] - (*_points)[i - 1]);
  return sum;
}

Car* Vehicle::car() const { return gameObject().GetComponent<Car>(); }

// Checks only the route, not enabled(), so the caller decides whether the vehicle may drive.
void Vehicle::Move() {
  if (!_points) return;
  const auto& route = *_points;
  const int last = int(route.size()) - 1;
  if (_pointIndex >= last) return;

  const float dt = Engine::Time::fixedDeltaTime;
  float budget = _speed * dt;
  const Vec3 start = transform().position();
  Vec3 pos = start;
  Vec3 target = pos;
  const int before = _pointIndex;
  // One step can pass several points. At speed 10 and a step of 0.02 s the budget is 0.2: a point
  // 0.05 away is reached, and the remaining 0.15 goes towards the next one.
  while (budget > 0 && _pointIndex < last) {
    target = route[size_t(_pointIndex) + 1];
    target.y = pos.y;  // the route's height never moves the car
    const float dx = target.x - pos.x, dz = target.z - pos.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    // The budget is positive here, so dist is too and the divisions are sound. Coinciding points
    // have dist 0 and are simply passed.
    if (dist > budget) {
      pos.x += dx / dist * budget;
      pos.z += dz / dist * budget;
      break;
    }
    ++_pointIndex;
    budget -= dist;
    pos = target;
  }

  // Only yaw: the target lies at the car's own height. A target on the car itself (points
  // that coincide) gives no direction, and the car keeps its heading.
  const Vec3 look = target - start;
  if (look.x * look.x + look.z * look.z > 1e-12f) transform().LookAt(target);

  // Handlers get the index before and after the step: 3 and 5 mean that points 4 and 5 were
  // reached.
  _onMove.Invoke(*this, before, _pointIndex);
  // A handler may have crashed or disabled the vehicle; the step still ends as computed.
  if (_pointIndex >= last) {
    if (_rigidbody) {
      // The end is placed exactly on the last point and any leftover budget is dropped. Later
      // calls return early while the index stays there, so completion is reported once.
      _rigidbody->MovePosition(pos);
      _rigidbody->SetVelocity(Vec3(0));
    }
    _onCompleteRun.Invoke(*this);
  } else if (_rigidbody) {
    _rigidbody->SetVelocity((pos - transform().position()) / dt);
  }
}

// --- crashes ---------------------------------------------------------------------------------

void Vehicle::OnCollisionEnter(const Engine::Collision& collision) {
  // Not driving (before the run, after a crash, while restoring): nothing counts.
  if (!enabled()) return;
  Engine::Object* other = collision.gameObject;
  if (!other) return;
  const bool isCrash = (_crashCar && other->GetComponent<Car>()) || (_crashBlock && other->GetComponent<Block>()) ||
                       (_crashPole && (other->GetComponent<Pole>() || other->GetComponent<PoleCollider>()));
  if (!isCrash) return;

  _crashed = true;
  // Disabled before the handlers run, so further contacts of the same crash are ignored.
  SetEnabled(false);
  if (_rigidbody) {
    _rigidbody->Sleep();
    _rigidbody->SetIsKinematic(false);
  }

  // Up and away from the contact at 45 degrees, applied at the contact's foot so the car spins.
  const Vec3 p = collision.contactCount() > 0 ? collision.GetContact(0).point : transform().position();
  const Vec3 self = transform().position();
  Vec3 h(self.x - p.x, 0, self.z - p.z);
  const float hl = glm::length(h);
  h = hl > 1e-5f ? h / hl : Vec3(0);
  // h has length 1 or 0. A car at x = 3 hit at x = 2 gets h = (1, 0, 0) and k of about (0.71,
  // 0.71, 0); a contact straight above or below gives h = 0 and a push straight up.
  const Vec3 k = glm::normalize(Vec3(h.x, 1, h.z));
  if (_rigidbody && _crashDeformationParams)
    _rigidbody->AddForceAtPosition(k * _crashDeformationParams->force * _rigidbody->mass(), Vec3(p.x, 0, p.z),
                                   Engine::ForceMode::Force);

  Vibration::Weak();
  _onCrash.Invoke(collision);
  DeformOnCrash(collision);
}

void Vehicle::PrepareForCrashDeformation() {
  if (_filtersCollected) {
    bool lost = false;
    for (auto& f : _meshFilters)
      if (!f) lost = true;
    // The filters and both mesh lists are matched by index, so one lost filter means rebuilding
    // all three.
    if (lost) {
      _meshFilters.clear();
      _filtersCollected = false;
      _originalMeshes.clear();
      _deformedMeshes.clear();
      Engine::Log::Info("Car Mesh Destroyed. call Vehicle.PrepareForCrashDeformation()");
    }
  }
  if (!_filtersCollected) {
    for (Engine::MeshFilter* f : gameObject().GetComponentsInChildren<Engine::MeshFilter>()) _meshFilters.emplace_back(f);
    _filtersCollected = true;
  }
  if (_originalMeshes.empty() && _deformedMeshes.empty() && !_meshFilters.empty()) {
    for (auto& f : _meshFilters) {
      Engine::MeshPtr original = f->mesh;
      auto deformed = std::make_shared<Engine::Mesh>();
      deformed->name = (original ? original->name : std::string()) + "_deformed";
      _originalMeshes.push_back(std::move(original));
      _deformedMeshes.push_back(std::move(deformed));
    }
  }
}

void Vehicle::DeformOnCrash(const Engine::Collision& collision) {
  PrepareForCrashDeformation();
  if (_meshFilters.empty()) return;
  const Vec3 normal = collision.contactCount() > 0 ? collision.GetContact(collision.contactCount() - 1).normal : Vec3(0);
  const Vec3 center = transform().position();
  for (size_t i = 0; i < _meshFilters.size(); ++i) {
    Engine::MeshFilter* f = _meshFilters[i].get();
    if (!f || !_originalMeshes[i]) continue;
    DeformOnCrash(*f, *_originalMeshes[i], *_deformedMeshes[i], normal, center);
  }
}

void Vehicle::DeformOnCrash(Engine::MeshFilter& meshFilter, const Engine::Mesh& originalMesh,
                            Engine::Mesh& deformedMesh, const Vec3& contactNormal, const Vec3& worldCenter) {
  const float strength = _crashDeformationParams ? _crashDeformationParams->strength : 0.0f;
  const float randomness = _crashDeformationParams ? _crashDeformationParams->randomness : 0.0f;
  // Starts from the original vertices, so dents from repeated crashes do not add up.
  std::vector<Vec3> v = originalMesh.vertices;
  const Engine::Mat4 m = meshFilter.transform().worldToLocalMatrix();
  Vec3 n = Vec3(m * Engine::Vec4(contactNormal, 0));
  const float nl = glm::length(n);
  n = nl > 1e-5f ? n / nl : Vec3(0);
  const Vec3 c = Vec3(m * Engine::Vec4(worldCenter, 1));
  // The world-space diagonal brought into local space keeps the noise about the same size in the
  // world: at scale 1 its length is 1.73, at scale 2 it is 0.87.
  const float r = glm::length(Vec3(m * Engine::Vec4(1, 1, 1, 0))) * randomness;
  for (Vec3& p : v) {
    // Only vertices behind the centre plane, seen along n, are moved. At distance -0.8 with
    // strength 0.5, f is -0.4 and the vertex moves 0.4 along n, halfway to the plane.
    const float f = std::min(glm::dot(n, p - c), 0.0f) * strength;
    p -= n * f;
    // The noise depends only on the coordinate, so vertices sharing a position move together and
    // seams stay closed.
    p.x += r * HashFloat(p.x);
    p.y += r * HashFloat(p.y);
    p.z += r * HashFloat(p.z);
  }
  deformedMesh.vertices = std::move(v);
  deformedMesh.uv = originalMesh.uv;
  deformedMesh.normals = originalMesh.normals;
  deformedMesh.colors = originalMesh.colors;
  deformedMesh.subMeshes = originalMesh.subMeshes;
  deformedMesh.MarkChanged();
  for (size_t i = 0; i < _meshFilters.size(); ++i)
    if (_meshFilters[i].get() == &meshFilter && i < _deformedMeshes.size() && _deformedMeshes[i].get() == &deformedMesh) {
      // The reference carries no ownership, so the matching shared pointer is looked up and handed
      // to the filter.
      meshFilter.mesh = _deformedMeshes[i];
      return;
    }
  // A mesh not held by this vehicle: the caller owns it; show a copy.
  meshFilter.mesh = std::make_shared<Engine::Mesh>(deformedMesh);
}

// Maps a coordinate to a repeatable value from 0 to 1 by scaling it to an integer, mixing the bits
// and dividing by 2^32; 0.5 gives about 0.034 and 0 gives 0. NaN and out-of-range values are
// handled before the casts, because converting them to an integer is undefined in C++. Everything
// from 256 up hashes alike, as does everything from -128 down.
float Vehicle::HashFloat(float x) {
  const float p = x * 16777216.0f;
  uint32_t a;
  if (!(p == p)) {
    a = 0;
  } else if (p >= 0) {
    a = p >= 4294967295.0f ? UINT32_MAX : uint32_t(p);
  } else {
    // Through a signed int, so a negative value keeps its two's-complement bit pattern.
    const int32_t s = p <= -2147483648.0f ? INT32_MIN : int32_t(p);
    a = uint32_t(s);
  }
  a ^= a >> 13;
  a ^= a << 17;
  a ^= a >> 5;
  return float(a) * 2.3283064e-10f;
}

void Vehicle::ResetCrashDeformation() {
  // Before the first crash the lists are empty and nothing happens. The deformed meshes are kept
  // for the next crash.
  for (size_t i = 0; i < _meshFilters.size() && i < _originalMeshes.size(); ++i) {
    Engine::MeshFilter* f = _meshFilters[i].get();
    if (f && f->mesh != _originalMeshes[i]) f->mesh = _originalMeshes[i];
  }
}

}  // namespace Bayline
