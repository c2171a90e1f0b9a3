// Drawing a car's route with a finger: the pointer handlers of the level, the ribbon that
// shows the line, and undo.
#include <algorithm>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/car.h"
#include "level/curve_util.h"
#include "level/goal.h"
#include "level/level.h"
#include "level/layers.h"
#include "level/level_fx.h"
#include "level/path_geometry.h"
#include "level/path_renderer.h"
#include "level/start_line.h"
#include "level/vehicle.h"
#include "presentation/vibration.h"

namespace Bayline {

using Engine::Vec3;

Car* Level::GetCarFrom(const Engine::PointerEventData& eventData) const {
  Engine::Object* o = eventData.pointerPressRaycast.gameObject.get();
  if (!o) return nullptr;
  if (Car* c = o->GetComponent<Car>()) return c;
  if (Engine::Object* parent = o->parentObject())
    if (Car* c = parent->GetComponent<Car>()) return c;
  // A marker's touch collider may sit on a child of the marker.
  if (StartLine* s = o->GetComponentInParent<StartLine>()) return s->car();
  return nullptr;
}

std::optional<Vec3> Level::GetGroundIntersection(const Engine::PointerEventData& eventData) const {
  Engine::Camera* cam = _manager ? _manager->camera() : nullptr;
  if (!cam) return std::nullopt;
  const Engine::Ray ray = cam->ScreenPointToRay(eventData.position);
  return GroundIntersection(ray.origin, ray.direction);
}

bool Level::IsOnGround(const Vec3& point) const {
  // The probe a physics ray cast would make (down through the point), tested against the
  // level's ground slabs themselves: a drag event probes the ground a hundred times or more,
  // and a world query each time costs a sync of every body and a broadphase walk.
  const uint32_t mask = _manager ? _manager->drawableLayerMask() : Layers::kDrawableLayerMask;
  const Vec3 top = point + Vec3(0, PathDrawing::kGroundProbeHeight, 0);
  const Vec3 bottom = top - Vec3(0, PathDrawing::kGroundProbeLength, 0);
  for (const auto& ref : _groundSlabs) {
    const Engine::BoxCollider* box = ref.get();
    if (!box || !box->enabled() || box->isTrigger() || !box->gameObject().activeInHierarchy()) continue;
    if (!(mask & (1u << (box->gameObject().layer() & 31)))) continue;
    const Engine::Mat4 toLocal = box->transform().worldToLocalMatrix();
    const Vec3 a = Vec3(toLocal * Engine::Vec4(top, 1)) - box->center();
    const Vec3 b = Vec3(toLocal * Engine::Vec4(bottom, 1)) - box->center();
    if (SegmentMeetsBox(a, b, glm::abs(box->size()) * 0.5f)) return true;
  }
  return false;
}

float Level::TestContinuity(const Vec3& a, const Vec3& b, float unitDistance) const {
  return Bayline::TestContinuity(a, b, unitDistance, [this](const Vec3& p) { return IsOnGround(p); });
}

PathRenderer* Level::GetLine(Car& car) {
  CarState* s = GetCarState(&car);
  if (!s || !s->routeLine) return nullptr;
  s->routeLine->SetEnabled(true);
  return s->routeLine;
}

void Level::ApplyLinePositions(CarState& state) {
  if (!state.routeLine) return;
  // Into the level's own scratch list: this runs on every drag event that added a point.
  Quillon::CurveUtil::GenerateBSpline(state.points, kSplineDivision, kSplineDegree, false, _smoothed);
  for (Vec3& p : _smoothed) p.y = PathDrawing::kDisplayHeight;
  state.routeLine->SetPositions(_smoothed);
  SortRouteLines();
}

void Level::SortRouteLines() {
  std::vector<PathRenderer*>& lines = _sortedLines;
  lines.clear();
  for (Car* car : _cars)
    if (CarState* s = GetCarState(car); s && s->routeLine && s->routeLine->enabled()) lines.push_back(s->routeLine);
  // The line edited last lies on top. An insertion sort, stable like std::stable_sort but
  // without its buffer on the heap; a level has a handful of lines.
  for (size_t i = 1; i < lines.size(); ++i)
    for (size_t j = i; j > 0 && lines[j]->lastUpdateTime < lines[j - 1]->lastUpdateTime; --j)
      std::swap(lines[j], lines[j - 1]);
  for (size_t i = 0; i < lines.size(); ++i) {
    Engine::Transform& t = lines[i]->transform();
    Vec3 p = t.localPosition();
    p.y = 0.01f * float(i + 1);
    t.SetLocalPosition(p);
  }
}

void Level::ShowStartPoint(Car& car) {
  CarState* s = GetCarState(&car);
  if (!s) return;
  PathRenderer* line = GetLine(car);
  bool strong = true;
  if (line && !line->GetPositions().empty()) {
    const Vec3 last = line->GetPositions().back();
    if (Goal* g = FindSameColorNearestGoal(last, car.bodyColor()); g && EndsOnGoal(last, g->transform().position()))
      strong = false;
  }
  if (s->startLine) s->startLine->ShowStartPoint(strong);
}

bool Level::HasMovingVehicle() const {
  for (const Car* car : _cars)
    if (car->vehicle() && car->vehicle()->IsMoving()) return true;
  return false;
}

void Level::OnPointerDown(Engine::PointerEventData& eventData) {
  Engine::Object* o = eventData.pointerCurrentRaycast.gameObject.get();
  if (!o) return;
  Car* car = nullptr;
  bool onCar = false;
  if (StartLine* marker = o->GetComponentInParent<StartLine>()) {
    car = marker->car();
  } else if (Engine::Object* parent = o->parentObject()) {
    // A car's touch target is a child of the car.
    car = parent->GetComponent<Car>();
    onCar = true;
  }
  if (!car || !car->vehicle() || car->vehicle()->isAuto()) return;
  CarState* s = GetCarState(car);
  if (!s) return;
  Vehicle& v = *car->vehicle();
  s->nextDragDisabled = false;
  if (onCar) {
    if (!v.crashed() && IsUpright(car->transform().up()) && !v.IsAtStartPosition() && !v.IsMoving()) {
      // The car stopped short of its goal: the next drag continues its line from where the
      // line ended, without a restore.
      s->arrived = false;
      Vibration::Weak();
      return;
    }
    // A touch on a moving or crashed car only brings everything back.
    if (v.crashed() || v.IsMoving()) s->nextDragDisabled = true;
  }
  Restore();
  v.FormatRoute();
  s->points.clear();
  if (PathRenderer* line = GetLine(*car)) line->ClearPositions();
  s->points.push_back(v.startPosition());
  ResetUndoButton();
  s->arrived = false;
  Vibration::Weak();
}

void Level::OnPointerUp(Engine::PointerEventData&) { ResetUndoButton(); }

void Level::OnBeginDrag(Engine::PointerEventData& eventData) {
  Car* car = GetCarFrom(eventData);
  if (!car || !car->vehicle() || car->vehicle()->isAuto()) return;
  CarState* s = GetCarState(car);
  if (!s || s->nextDragDisabled) return;
  s->dragging = true;
  if (s->gravelEffect) {
    if (auto p = GetGroundIntersection(eventData)) s->gravelEffect->transform().SetPosition(*p);
    s->gravelEffect->color = car->GetRouteLineColor();
    s->gravelEffect->Play();
  }
}

void Level::OnDrag(Engine::PointerEventData& eventData) {
  Car* car = GetCarFrom(eventData);
  if (!car || !car->vehicle() || car->vehicle()->isAuto()) return;
  CarState* s = GetCarState(car);
  if (!s || !s->dragging || s->arrived) return;
  const std::optional<Vec3> target = GetGroundIntersection(eventData);
  if (!target) return;
  std::optional<Vec3> goal;
  if (Goal* g = FindSameColorNearestGoal(*target, car->bodyColor())) goal = g->transform().position();
  const LineExtension ext = ExtendLine(s->points, car->vehicle()->transform().position(), *target, goal,
                                       [this](const Vec3& p) { return IsOnGround(p); });
  if (ext.arrived) s->arrived = true;
  if (ext.appended == 0) return;
  if (s->gravelEffect) s->gravelEffect->transform().SetPosition(ext.effectPosition);
  ApplyLinePositions(*s);
  Vibration::Weak();
}

void Level::OnEndDrag(Engine::PointerEventData& eventData) {
  // The release point still extends the line.
  OnDrag(eventData);
  Car* car = GetCarFrom(eventData);
  if (!car || !car->vehicle() || car->vehicle()->isAuto()) return;
  CarState* s = GetCarState(car);
  if (!s || !s->dragging || s->points.empty()) return;
  Vehicle* v = car->vehicle();
  GetLine(*car);
  if (s->gravelEffect) s->gravelEffect->Stop();
  v->SetRoute(Quillon::CurveUtil::GenerateBSpline(s->points, kSplineDivision, kSplineDegree, false));
  car->isArrivedRoute = s->arrived;
  auto it = std::find(_touchedVehicles.begin(), _touchedVehicles.end(), v);
  if (it != _touchedVehicles.end()) {
    // A redrawn line counts as a retry.
    _touchedVehicles.erase(it);
    ++undoCount;
  }
  _touchedVehicles.push_back(v);
  s->pointerId = CarState::kNoPointer;
  s->dragging = false;
  _events.lineFinished.Invoke(IndexOf(*car), *car, int(s->points.size()), s->arrived);
  // The replay waits for the last finger: lines drawn together start together.
  if (!IsAnyDragging()) Play();
  ResetUndoButton();
}

bool Level::Undo() {
  if (!HasMovingVehicle() && !_isPlayed && !_touchedVehicles.empty()) {
    Vehicle* v = _touchedVehicles.back();
    v->FormatRoute();
    CarState* s = GetCarState(v->car());
    if (s && s->startLine) s->startLine->HideStartPoint();
    _touchedVehicles.pop_back();
    ++undoCount;
    if (s && s->routeLine) s->routeLine->SetEnabled(false);
  }
  // The first press during or after a run brings the cars back; the next one removes a line.
  Restore();
  for (const Car* car : _cars)
    if (car->vehicle() && !car->vehicle()->IsAtStartPosition()) return true;
  return false;
}

}  // namespace Bayline
