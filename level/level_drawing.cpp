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
  Engine::App* app = Engine::App::current();
  if (!app) return false;
  Engine::RaycastHit hit;
  const uint32_t mask = _manager ? _manager->drawableLayerMask() : Layers::kDrawableLayerMask;
  return app->physics().Raycast(point + Vec3(0, PathDrawing::kGroundProbeHeight, 0), Vec3(0, -1, 0), hit,
                                PathDrawing::kGroundProbeLength, mask);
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
  std::vector<Vec3> smooth = Quillon::CurveUtil::GenerateBSpline(state.points, kSplineDivision, kSplineDegree, false);
  for (Vec3& p : smooth) p.y = PathDrawing::kDisplayHeight;
  state.routeLine->SetPositions(smooth);
  SortRouteLines();
}

void Level::SortRouteLines() {
  std::vector<PathRenderer*> lines;
  for (Car* car : _cars)
    if (CarState* s = GetCarState(car); s && s->routeLine && s->routeLine->enabled()) lines.push_back(s->routeLine);
  // The line edited last lies on top.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const PathRenderer* a, const PathRenderer* b) { return a->lastUpdateTime < b->lastUpdateTime; });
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
