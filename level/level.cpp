/*
 * Runs a level from its setup through its runs to the clear. Init collects the parts below the
 * level's object and stores a CarState for each car, holding its marker, route line and run flags;
 * it has to come first, since the other methods work on those lists. Play starts a run, restoring
 * the level before a replay. Ends of runs, arrivals and crashes come back through OnFinishRun,
 * OnArrived and OnContactCars, which lead to the clear or to the failure marks. The owner may be
 * null, so calls to it are guarded.
 */
#include "level/level.h"

#include <algorithm>
#include <cfloat>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "level/block.h"
#include "level/car.h"
#include "level/curve_util.h"
#include "level/goal.h"
#include "level/ground_mesh_generator.h"
#include "level/item.h"
#include "level/layers.h"
#include "level/level_fx.h"
#include "level/level_parts.h"
#include "level/part_looks.h"
#include "level/path_renderer.h"
#include "level/pole.h"
#include "level/scenery_looks.h"
#include "level/start_line.h"
#include "level/vehicle.h"
#include "presentation/se.h"
#include "presentation/vibration.h"

namespace Bayline {

using Engine::Vec3;

namespace {
// Used when the level has no owner. tuning() returns a reference, so this object has to outlive
// the call.
const LevelTuning kDefaultTuning{};
// Not const, because Init hands the cars a plain pointer; levels without an owner share this one
// object.
CrashDeformationParams gFallbackCrashParams{};

// With no prefab the result is a bare object, so callers look for the component they need and add
// it when it is absent.
Engine::Object* InstantiateOr(const Engine::Object* prefab, Engine::Transform* parent, const char* name) {
  if (prefab) return Engine::Instantiate(*prefab, parent);
  return Engine::Object::Create(name, parent);
}
}  // namespace

const LevelTuning& Level::tuning() const { return _manager ? _manager->levelTuning() : kDefaultTuning; }

void Level::SetMarkersStill(bool still) {
  for (auto& [car, state] : _carStates)
    if (state.startLine) state.startLine->SetStill(still);
}

// Null for a car that has no entry from Init, so callers test the result.
Level::CarState* Level::GetCarState(const Car* car) {
  auto it = _carStates.find(car);
  return it == _carStates.end() ? nullptr : &it->second;
}

const Level::CarState* Level::GetCarState(const Car* car) const {
  auto it = _carStates.find(car);
  return it == _carStates.end() ? nullptr : &it->second;
}

// Position in _cars, which the arrival and crash events pass on; -1 when the car is not in the
// list.
int Level::IndexOf(const Car& car) const {
  auto it = std::find(_cars.begin(), _cars.end(), &car);
  return it == _cars.end() ? -1 : int(it - _cars.begin());
}

void Level::Init(ILevelOwner* manager, const Engine::Object* startLinePrefab, const Engine::Object* routeLinePrefab,
                 const Engine::Object* gravelEffectPrefab, Engine::SpritePtr autoGoalSprite,
                 const Engine::Object* coinPrefab, bool replaceKeys) {
  // Set back here and not in Play or ResetLevel, so the first-goal event comes once per Init,
  // however many runs follow.
  _onceGoaled = false;
  _routeLinePrefab = const_cast<Engine::Object*>(routeLinePrefab);
  _autoGoalSprite = std::move(autoGoalSprite);
  _manager = manager;
  if (!_routeLineRoot) _routeLineRoot = &transform();
  if (!_startLineRoot) _startLineRoot = &transform();
  CrashDeformationParams* crashParams = manager ? &manager->crashDeformationParams() : &gFallbackCrashParams;

  // Cars come first: the goal loop below needs their colliders to switch off each pair of goal and
  // car.
  _cars = gameObject().GetComponentsInChildren<Car>();
  for (Car* car : _cars) car->Init(this, crashParams);

  Engine::PhysicsWorld* physics = Engine::App::current() ? &Engine::App::current()->physics() : nullptr;
  _goals = gameObject().GetComponentsInChildren<Goal>();
  for (Goal* goal : _goals) {
    goal->Init();
    // A car drives onto its spot; the spot never pushes it.
    if (physics && goal->collider())
      for (Car* car : _cars)
        if (car->collider()) physics->IgnoreCollision(*goal->collider(), *car->collider());
  }

  _blocks = gameObject().GetComponentsInChildren<Block>();
  for (Block* b : _blocks) b->Init();
  _poles = gameObject().GetComponentsInChildren<Pole>();
  for (Pole* p : _poles) p->Init(this);

  _items = gameObject().GetComponentsInChildren<Item>();
  if (replaceKeys) {
    // By reference, so the coin takes over the key's slot in _items and the order is kept.
    for (Item*& item : _items) {
      if (item->type() != Item::Type::Key) continue;
      // Without a template the first key found ends the loop, and the keys stay in the level.
      if (!coinPrefab) {
        Engine::Log::Warning("Level.Init: no coin template to replace a key with");
        break;
      }
      Engine::Transform& keyT = item->transform();
      Engine::Object* coin = Engine::Instantiate(*coinPrefab, keyT.parent());
      // A coin template may be kept inactive; the coin in the key's place must be collectable.
      coin->SetActive(true);
      // The coin hangs under the key's parent, so the key's local values put it in the same place.
      // The scale stays that of the coin template.
      coin->transform().SetLocalPosition(keyT.localPosition());
      coin->transform().SetLocalRotation(keyT.localRotation());
      // Null when the template holds no Item; the erase after the loop then drops the slot, before
      // Init is called on the items.
      Item* coinItem = coin->GetComponentInChildren<Item>(true);
      // Out of the physics world now: a deferred destroy would let the key be picked up.
      Engine::DestroyImmediate(&item->gameObject());
      item = coinItem;
    }
    _items.erase(std::remove(_items.begin(), _items.end(), nullptr), _items.end());
  }
  for (Item* item : _items) item->Init(this);

  _grounds = gameObject().GetComponentsInChildren<GroundMeshGenerator>();
  _groundSlabs.clear();
  // A box is a ground slab when the bit of its layer is in this mask: layer 8 tests 1u << 8 = 256.
  // The & 31 keeps the shift within 32 bits.
  const uint32_t drawable = _manager ? _manager->drawableLayerMask() : Layers::kDrawableLayerMask;
  for (Engine::BoxCollider* box : gameObject().GetComponentsInChildren<Engine::BoxCollider>(true))
    if (drawable & (1u << (box->gameObject().layer() & 31))) _groundSlabs.emplace_back(box);

  _carStates.clear();
  for (Car* car : _cars) {
    CarState state;
    state.car = car;
    Engine::Object* sl = InstantiateOr(startLinePrefab, _startLineRoot, "StartLine");
    state.startLine = sl->GetComponentInChildren<StartLine>(true);
    // The marker object carries no StartLine, so one is added with a trigger sphere on the marker
    // layer, which collides with nothing and is there for pointer rays.
    if (!state.startLine) {
      auto& line = sl->AddComponent<StartLine>();
      sl->SetLayer(Layers::StartLine);
      auto& col = sl->AddComponent<Engine::SphereCollider>();
      col.SetIsTrigger(true);
      line._collider = &col;
      state.startLine = &line;
    }
    state.startLine->Init(*car);

    Engine::Object* rl = InstantiateOr(routeLinePrefab, _routeLineRoot, "RouteLine");
    state.routeLine = rl->GetComponentInChildren<PathRenderer>(true);
    if (!state.routeLine) {
      rl->AddComponent<Engine::MeshFilter>();
      auto& r = rl->AddComponent<Engine::MeshRenderer>();
      r.SetSharedMaterial(Engine::Material::Create(Engine::Shader::Unlit, "RouteLine"));
      state.routeLine = &rl->AddComponent<PathRenderer>();
    }
    state.routeLine->SetEnabled(false);
    if (const auto& m = state.routeLine->material()) m->color = car->GetRouteLineColor();

    // An owner without a gravel template of its own gets the registered one.
    Engine::Object* gravel =
        gravelEffectPrefab || !Engine::Resources::HasPrefab(SceneryLooks::kGravelEffectPrefab)
            ? InstantiateOr(gravelEffectPrefab, _routeLineRoot, "Gravel")
            : Engine::Resources::Instantiate(SceneryLooks::kGravelEffectPrefab, _routeLineRoot);
    state.gravelEffect = gravel->GetComponentInChildren<GravelEffect>(true);
    if (!state.gravelEffect) state.gravelEffect = &gravel->AddComponent<GravelEffect>();

    // Stored before InitAuto, which has to fill the entry in the map: the local state has been
    // moved from.
    auto [it, fresh] = _carStates.emplace(car, std::move(state));
    (void)fresh;
    if (car->vehicle() && car->vehicle()->isAuto()) InitAuto(it->second);
  }
}

bool Level::IsAnyDragging() const {
  for (const auto& entry : _carStates)
    if (entry.second.dragging) return true;
  return false;
}

void Level::ManualUpdate(float deltaTime) {
  const bool dragging = IsAnyDragging();
  if (_inGame) {
    time += deltaTime;
    if (dragging) inputTime += deltaTime;
  }
  // One car still on its run ends the update here, with the crash timer as its last step. Crashed
  // cars and bulldozers do not hold the update up.
  for (Car* car : _cars) {
    if (car->bodyColor() == GameColor::Bulldozer) continue;
    const Vehicle* v = car->vehicle();
    if (v && !v->crashed() && !v->IsRunComplete()) {
      // Kept high while any car still runs, so the undo attention only comes when every car
      // was already done in the first frames of a run.
      _allCarFinishDuration = 9;
      TryRestoreAfterCrash(deltaTime);
      return;
    }
  }
  // Counts up from the 0 set in PlayInternal, and not while a line is being dragged.
  // _attentionUndo limits the attention to one per run.
  if (_manager && !dragging && _manager->state() == ILevelOwner::State::Game && _isPlayed && !_attentionUndo &&
      _allCarFinishDuration < kUndoAttentionDelay) {
    _allCarFinishDuration += deltaTime;
    if (_allCarFinishDuration >= kUndoAttentionDelay) {
      _attentionUndo = true;
      if (IUndoButton* b = _manager->undoButton()) b->PlayAttension();
    }
  }
  TryRestoreAfterCrash(deltaTime);
}

void Level::ManualFixedUpdate() {
  for (Car* car : _cars) {
    Vehicle* v = car->vehicle();
    if (v && v->gameObject().activeInHierarchy() && v->enabled()) v->ManualFixedUpdate();
  }
}

// --- replay cycle ----------------------------------------------------------------------------

void Level::Play() {
  // A replay is already waiting to start; further calls are dropped until its callback has run.
  if (_beforePlaySeq) return;
  if (!_isPlayed) {
    PlayInternal();
    return;
  }
  // Clears _isPlayed and puts the parts back at once; the run itself follows after kReplayDelay. A
  // first run skips both and starts directly.
  Restore();
  Engine::Sequence seq = Engine::Sequence::Create();
  seq.SetLink(this);
  seq.AppendInterval(kReplayDelay).AppendCallback([this] {
    // Emptied before the run starts: while it is set, Play returns at once and CheckRunFailed
    // shows no marks.
    _beforePlaySeq.reset();
    PlayInternal();
  });
  _beforePlaySeq = seq;
}

void Level::ResetUndoButton() {
  if (_manager)
    if (IUndoButton* b = _manager->undoButton()) b->ToDefault();
}

void Level::PlayInternal() {
  // Zeroed before the owner is asked to show the counts, so the display starts the run from
  // nothing.
  acquiredCoins = acquiredKeys = 0;
  if (_manager) {
    _manager->ShowTemporaryCoinCount();
    _manager->ShowTemporaryKeyCount();
  }
  ResetUndoButton();
  _isPlayed = true;
  _allCarFinishDuration = 0;
  _attentionUndo = false;
  // Enter counts left from the last run would keep the first car of this run from pressing the
  // poles, since OnPoleEnter acts on a count of 0.
  _poleGroupEnterCountMap.clear();
  HideFailureMarks();
  // Every vehicle starts in this one call, so all cars with a route drive together.
  for (Car* car : _cars) {
    Vehicle* v = car->vehicle();
    if (!v) continue;
    v->Play();
    // Only a car that the player steers and that has a route shows its marker during the run; for
    // automatic cars and cars without a route it is hidden.
    if (CarState* s = GetCarState(car); s && s->startLine) {
      if (!v->isAuto() && v->HasRoute()) s->startLine->ShowStartPoint(false);
      else s->startLine->HideStartPoint();
    }
  }
  for (Block* b : _blocks) b->Play();
  for (Goal* g : _goals) g->Format();
  for (Pole* p : _poles) p->Play();
  for (Item* i : _items) i->Play();
  // Comes last, so listeners find every part already set for the run.
  _events.runStart.Invoke();
}

// Puts the parts back but does not clear the cars' routes, so Play can run the same lines again.
// ResetLevel is the call that also forgets the lines.
void Level::Restore() {
  _isPlayed = false;
  acquiredCoins = acquiredKeys = 0;
  _poleGroupEnterCountMap.clear();
  HideFailureMarks();
  for (Car* car : _cars) {
    if (Vehicle* v = car->vehicle()) v->Restore();
    if (CarState* s = GetCarState(car); s && s->startLine) s->startLine->HideStartPoint();
  }
  for (Block* b : _blocks) b->Restore();
  for (Goal* g : _goals) g->Format();
  for (Pole* p : _poles) p->Restore();
  for (Item* i : _items) i->Restore();
}

// Restores the level and then drops what was drawn for each car: route, visible line, points and
// the pointer that was drawing.
void Level::ResetLevel() {
  Restore();
  for (auto& entry : _carStates) {
    CarState& s = entry.second;
    if (Vehicle* v = s.car->vehicle()) v->FormatRoute();
    if (s.routeLine) s.routeLine->SetEnabled(false);
    s.points.clear();
    s.arrived = false;
    s.pointerId = CarState::kNoPointer;
  }
}

// --- arrivals, clear, failure ------------------------------------------------------------------

Goal* Level::FindSameColorNearestGoal(const Vec3& position, GameColor color) const {
  // Squared distances are enough to compare: offsets (3, 0, 4) and (0, 0, 6) give 25 and 36, so
  // the first goal wins. On a tie the earlier goal stays; null means no goal has the colour.
  Goal* best = nullptr;
  float bestD = FLT_MAX;
  for (Goal* g : _goals) {
    if (g->color() != color) continue;
    const Vec3 d = g->transform().position() - position;
    const float d2 = glm::dot(d, d);
    if (!best || d2 < bestD) {
      best = g;
      bestD = d2;
    }
  }
  return best;
}

void Level::OnArrived(Car& car) {
  _events.arrived.Invoke(IndexOf(car), car);
  // No distance is tested here, so the goal is the nearest of the car's colour, however far away.
  // CheckClear is where the distance counts.
  if (Goal* goal = FindSameColorNearestGoal(car.transform().position(), car.bodyColor())) {
    goal->OnArrived(car);
    Sound::Play(Sound::Se::CarGoal);
    Vibration::Strong();
    if (!_onceGoaled) {
      _onceGoaled = true;
      _events.firstGoal.Invoke();
      if (_manager) _manager->OnFirstGoal();
    }
  }
  if (!_cleared && CheckClear()) OnClear();
}

// Starts with every goal open and strikes out the one nearest to each finished car of its colour,
// if within reach. Two red cars nearest to the same red goal close only that one, so a second red
// goal keeps the level open. Cars that close no goal do not hold the clear back, and a level
// without goals counts as clear.
bool Level::CheckClear() const {
  std::vector<Goal*> open = _goals;
  for (Car* car : _cars) {
    if (car->isEnemy()) continue;
    Goal* g = FindSameColorNearestGoal(car->transform().position(), car->bodyColor());
    if (!g || !car->vehicle() || !car->vehicle()->IsRunComplete()) continue;
    if (glm::length(g->transform().position() - car->transform().position()) < kGoalReachDistance)
      open.erase(std::remove(open.begin(), open.end(), g), open.end());
  }
  return open.empty();
}

void Level::OnFinishRun(Car& car) {
  if (CarState* s = GetCarState(&car)) {
    // Stays set across runs, for CheckOnceFailed; runEnded belongs to this run and is taken back
    // by HideFailureMarks.
    s->onceCompleteRunOrCrash = true;
    s->runEnded = true;
  }
  if (car.vehicle() && !car.vehicle()->isAuto()) {
    if (tuning().undoEnabled) {
      if (CarState* s = GetCarState(&car); s && s->startLine) s->startLine->ShowStartPoint(!car.isArrivedRoute);
    } else {
      ShowStartPoint(car);
    }
  }
  CheckOnceFailed();
  CheckRunFailed();
}

// Fires when each car that counts has finished or crashed at least once, not necessarily in the
// same run: one car crashing in run 1 and the other finishing in run 2 is enough. Enemies and
// bulldozers are not waited for. onceFailed blocks a repeat.
void Level::CheckOnceFailed() {
  if (onceFailed || CheckClear()) return;
  for (const auto& entry : _carStates) {
    const Car* car = entry.second.car;
    if (car->isEnemy() || car->bodyColor() == GameColor::Bulldozer) continue;
    if (!entry.second.onceCompleteRunOrCrash) return;
  }
  onceFailed = true;
  _events.failedOnce.Invoke();
  if (_manager) _manager->OnFirstFailure();
}

void Level::OnClear() {
  // Once per level: a late arrival (an automatic car parking after the clear) must not end
  // the level a second time and pay its coins twice.
  _cleared = true;
  HideFailureMarks();
  for (auto& entry : _carStates) {
    entry.second.car->SetEnabled(false);
    if (entry.second.startLine) entry.second.startLine->gameObject().SetActive(false);
  }
  // Has to run before the counters are zeroed below, because it compares them with the items in
  // the level.
  const Evaluation evaluation = Evaluate();
  // Local copies carry the totals to the listeners and the owner, while the counters already read
  // 0 during those calls.
  const int coins = acquiredCoins, keys = acquiredKeys;
  acquiredCoins = acquiredKeys = 0;
  _events.cleared.Invoke(coins, keys, evaluation);
  if (_manager) _manager->GameOver(false, coins, keys, evaluation);
  // Stops the clocks in ManualUpdate.
  _inGame = false;
  Engine::Log::Info("GameOver:  t = " + FormatFloat(time));
}

Level::Evaluation Level::Evaluate() const {
  Evaluation e;
  int coinCount = 0, keyCount = 0;
  for (const Item* item : _items) (item->type() == Item::Type::Key ? keyCount : coinCount)++;
  // A level without items counts as completed, since 0 >= 0 holds for both kinds.
  e.itemCompleted = acquiredCoins >= coinCount && acquiredKeys >= keyCount;
  for (const Car* car : _cars)
    if (car->vehicle() && !car->vehicle()->isAuto()) e.runLength += car->vehicle()->CalcRouteLength();
  // Adds up the segments of the lines not meant for automatic cars, matching the cars summed
  // above. Points (0, 0), (3, 4), (3, 10) give 5 + 6 = 11.
  for (const HintLine& line : _hintLines) {
    if (line.points.empty() || IsForAuto(line)) continue;
    for (size_t i = 1; i < line.points.size(); ++i) e.hintLength += glm::length(line.points[i] - line.points[i - 1]);
  }
  return e;
}

// A line belongs to an automatic car when it begins within 0.5 of the car's start on each axis;
// the point's y is compared with z. For a start at x 2, z 5, a line from (2.4, 4.6) matches and
// one from (2.6, 5) does not.
bool Level::IsForAuto(const HintLine& hintLine) const {
  if (hintLine.points.empty()) return false;
  const Engine::Vec2 p = hintLine.points.front();
  for (const Car* car : _cars) {
    const Vehicle* v = car->vehicle();
    if (!v || !v->isAuto()) continue;
    if (std::fabs(p.x - v->startPosition().x) <= 0.5f && std::fabs(p.y - v->startPosition().z) <= 0.5f) return true;
  }
  return false;
}

int Level::CountManualCar() const {
  int n = 0;
  for (const Car* car : _cars)
    if (car->vehicle() && !car->vehicle()->isAuto() && car->bodyColor() != GameColor::Bulldozer) ++n;
  return n;
}

void Level::UpdateCarSkin() {
  for (Car* car : _cars) car->UpdateCarSkin();
}

void Level::UpdateParkingSkin() {
  for (Goal* goal : _goals) goal->UpdateParkingSkin();
}

std::vector<Vec3> Level::GetBoundingPoints() const {
  // Inverted limits, so the first widen call replaces all four.
  float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
  auto widen = [&](const Vec3& p, float hx, float hz) {
    minX = std::min(minX, p.x - hx);
    maxX = std::max(maxX, p.x + hx);
    minZ = std::min(minZ, p.z - hz);
    maxZ = std::max(maxZ, p.z + hz);
  };
  // Half the scale is the reach to each side, since a slab spans -0.5 to 0.5 locally. Rotation is
  // not taken into account.
  for (const GroundMeshGenerator* g : gameObject().GetComponentsInChildren<GroundMeshGenerator>()) {
    const Engine::Transform& t = g->transform();
    widen(t.localPosition(), t.localScale().x * 0.5f, t.localScale().z * 0.5f);
  }
  for (const Pole* p : _poles) widen(p->transform().localPosition(), 0.5f, 0.5f);
  // The box never gets smaller than 12 by 24 around the origin. A piece at x 4 with scale 6
  // reaches from 1 to 7, so maxX becomes 7 while minX stays at -6.
  minX = std::min(minX, -6.0f);
  minZ = std::min(minZ, -12.0f);
  maxX = std::max(maxX, 6.0f);
  maxZ = std::max(maxZ, 12.0f);
  // The four corners of the box, once at height 0 and once at height 1.
  return {{minX, 0, minZ}, {minX, 0, maxZ}, {maxX, 0, minZ}, {maxX, 0, maxZ},
          {minX, 1, minZ}, {minX, 1, maxZ}, {maxX, 1, minZ}, {maxX, 1, maxZ}};
}

// --- crashes, pick-ups, poles ----------------------------------------------------------------

void Level::OnContactCars(const Engine::Collision& collision, Car& car) {
  // A bulldozer is reported to the owner as automatic, whatever its vehicle says.
  const bool isAuto = (car.vehicle() && car.vehicle()->isAuto()) || car.bodyColor() == GameColor::Bulldozer;
  _events.crashed.Invoke(IndexOf(car), car);
  if (_manager) _manager->OnContactCars(collision, isAuto);
  if (CarState* s = GetCarState(&car)) {
    s->onceCompleteRunOrCrash = true;
    // The first contact of a run fixes the point for the mark; later hits of the tumbling car do
    // not move it.
    if (!s->crashedInRun) {
      s->crashedInRun = true;
      s->crashPoint = collision.contacts.empty() ? car.transform().position() : collision.contacts.front().point;
    }
    s->runEnded = true;
  }
  if (car.vehicle() && !car.vehicle()->isAuto()) ShowStartPoint(car);
  CheckOnceFailed();
  CheckRunFailed();
}

// --- why a run failed ------------------------------------------------------------------------

namespace {
// The marks float over the cars, high enough to clear a roof and a tumbling car, flat as the
// spots' marks are, so they read from the play camera without turning to it.
constexpr float kFailureMarkHeight = 2.0f;
constexpr float kFailureMarkSize = 1.9f;
constexpr float kFailureMarkPop = 0.3f;

// True also guarantees a vehicle, which CheckRunFailed relies on when it calls through
// car->vehicle() without a test of its own.
bool IsPlayerCar(const Car& car) {
  return car.vehicle() && !car.vehicle()->isAuto() && !car.isEnemy() && car.bodyColor() != GameColor::Bulldozer;
}
}  // namespace

// The order of the tests matters: a crashed car may also have an incomplete run, so Crash is asked
// before Blocked, and the place where the line ends is looked at only for a completed run that did
// not arrive.
RunFailure Level::FailureOf(const Car& car) const {
  const CarState* s = GetCarState(&car);
  const Vehicle* v = car.vehicle();
  if (!s || !v || !IsPlayerCar(car) || !v->HasRoute() || !s->runEnded) return RunFailure::None;
  if (s->crashedInRun || v->crashed()) return RunFailure::Crash;
  if (!v->IsRunComplete()) return RunFailure::Blocked;
  if (car.isArrivedRoute) return RunFailure::None;
  const Vec3 end = v->route()->back();
  for (const Goal* g : _goals) {
    // Goals of the car's own colour and those given to automatic cars do not count as a wrong
    // spot; a line ending there is reported as ShortLine.
    if (g->color() == car.bodyColor() || g->_autoColored) continue;
    // In the goal's own axes, so a turned spot is still tested along its own width and length.
    const Vec3 local = g->transform().InverseTransformPoint(end);
    if (std::abs(local.x) <= LevelParts::kGoalWidth * 0.5f && std::abs(local.z) <= LevelParts::kGoalLength * 0.5f)
      return RunFailure::WrongSpot;
  }
  return RunFailure::ShortLine;
}

// Called after each run end and crash, but shows nothing until every player car with a route has
// ended its run; the last one to report brings up all the marks together.
void Level::CheckRunFailed() {
  if (!_isPlayed || _cleared || _beforePlaySeq) return;
  bool anyLine = false;
  for (const Car* car : _cars) {
    if (!IsPlayerCar(*car) || !car->vehicle()->HasRoute()) continue;
    anyLine = true;
    const CarState* s = GetCarState(car);
    if (!s || !s->runEnded) return;
  }
  if (!anyLine || CheckClear()) return;
  for (Car* car : _cars) {
    CarState* s = GetCarState(car);
    if (!s) continue;
    const RunFailure failure = FailureOf(*car);
    // The right mark is already there; keeping it avoids a second pop when another car reports
    // later.
    if (failure == s->failure && s->failureMark) continue;
    s->failure = failure;
    if (Engine::Object* old = s->failureMark.get()) Engine::Destroy(old);
    s->failureMark.Reset();
    if (failure == RunFailure::None) continue;
    const bool crash = failure == RunFailure::Crash || failure == RunFailure::Blocked;
    // A crash is marked at its first contact and a blocked car where it stands. The other failures
    // are about the line, so their mark goes to the line's end.
    Vec3 at = crash && s->crashedInRun ? s->crashPoint : car->transform().position();
    if (!crash) at = car->vehicle()->route()->back();
    at.y = kFailureMarkHeight;
    Engine::Object* o = Engine::Object::Create(std::string("FailureMark_") + RunFailureName(failure), &transform());
    o->transform().SetPosition(at);
    // A quarter turn about x lays the sprite flat, facing up or down the vertical axis.
    o->transform().SetRotation(Engine::Math::Euler(90, 0, 0));
    auto& sprite = o->AddComponent<Engine::SpriteRenderer>();
    sprite.sprite = PartLooks::FailureMark(failure);
    sprite.size = {kFailureMarkSize, kFailureMarkSize};
    sprite.castShadows = false;
    // Starts from nothing, so the tween below can pop the mark up to full size.
    o->transform().SetLocalScale(Engine::Vec3(0));
    Engine::Tween::Scale(o->transform(), 1.0f, kFailureMarkPop).SetEase(Engine::Ease::OutBack);
    s->failureMark = o;
  }
  // Every marker that shows now pulses: a new line starts there.
  for (auto& entry : _carStates)
    if (entry.second.startLine && entry.second.startLine->isShown()) entry.second.startLine->SetInviting(true);
}

// Also clears the run flags, so FailureOf returns None for each car until its next run ends. The
// undo of a run, a new run and the clear all pass through here.
void Level::HideFailureMarks() {
  for (auto& entry : _carStates) {
    CarState& s = entry.second;
    s.runEnded = false;
    s.crashedInRun = false;
    s.failure = RunFailure::None;
    if (Engine::Object* o = s.failureMark.get()) {
      // The pop may still be running on this transform, so it is ended before the object goes.
      Engine::Tween::Kill(&o->transform());
      Engine::Destroy(o);
    }
    s.failureMark.Reset();
    if (s.startLine) s.startLine->SetInviting(false);
  }
}

// Gives the reason only while its mark exists. FailureOf can already name one earlier, while other
// cars are still driving.
RunFailure Level::shownFailure(const Car& car) const {
  const CarState* s = GetCarState(&car);
  return s && s->failureMark ? s->failure : RunFailure::None;
}

const Engine::Object* Level::failureMarkOf(const Car& car) const {
  const CarState* s = GetCarState(&car);
  return s ? s->failureMark.get() : nullptr;
}

bool Level::TryRestoreAfterCrash(float deltaTime) {
  bool crashed = false;
  for (const Car* car : _cars)
    if (!car->isEnemy() && car->bodyColor() != GameColor::Bulldozer && car->vehicle() && car->vehicle()->crashed())
      crashed = true;
  // The wait begins once nothing moves any more; a vehicle that starts moving sets it back to 0.
  if (HasMovingVehicle()) {
    _afterCrashRestoreTimer = 0;
    return false;
  }
  if (!crashed) {
    _afterCrashRestoreTimer = 0;
    return false;
  }
  // With a limit of 1.0 and steps of 0.4, the third step reaches 1.2 and restores the level.
  _afterCrashRestoreTimer += deltaTime;
  if (_afterCrashRestoreTimer >= tuning().autoCrashRestoreTime) {
    Restore();
    _afterCrashRestoreTimer = 0;
    return true;
  }
  return false;
}

void Level::OnPickedUp(Item& item) {
  if (item.type() == Item::Type::Key) {
    Sound::Play(Sound::Se::KeyGet);
    // Raised before the event and the owner's display, so both work with the new total: the first
    // key sends 1.
    ++acquiredKeys;
    _events.pickedUp.Invoke(item, acquiredKeys);
    if (_manager) _manager->ShowTemporaryKeyCount();
  } else {
    Sound::Play(Sound::Se::CoinGet);
    ++acquiredCoins;
    _events.pickedUp.Invoke(item, acquiredCoins);
    if (_manager) {
      _manager->ShowTemporaryCoinCount();
      if (ICoinGetEffectManager* fx = _manager->coinGetEffectManager()) fx->Play(item.transform().position());
    }
  }
  Vibration::Weak();
}

// Counts the entries per group, and only the step from 0 to 1 presses its poles. With two cars in,
// the count goes 1, 2 and the second entry changes nothing.
void Level::OnPoleEnter(int group) {
  auto it = _poleGroupEnterCountMap.find(group);
  const int count = it == _poleGroupEnterCountMap.end() ? 0 : it->second;
  _poleGroupEnterCountMap[group] = count + 1;
  if (count == 0)
    for (Pole* p : _poles) p->TryPress(group);
}

void Level::OnPoleExit(int group) {
  auto it = _poleGroupEnterCountMap.find(group);
  if (it != _poleGroupEnterCountMap.end() && it->second > 0) {
    // The last one out lets the poles rise again: from 2 to 1 they stay down, from 1 to 0 they
    // appear.
    if (it->second == 1)
      for (Pole* p : _poles) p->TryAppear(group);
    it->second -= 1;
    return;
  }
  // An exit without a counted entry leaves the count at 0 and is only logged. Play and Restore
  // empty the map, so an exit that comes after them can land here.
  if (it == _poleGroupEnterCountMap.end()) _poleGroupEnterCountMap[group] = 0;
  Engine::Log::Warning("EnterしてないのにExitが呼ばれた: " + std::to_string(group));
}

// --- automatic cars ----------------------------------------------------------------------------

void Level::InitAuto(CarState& state) {
  // Expects a car with a vehicle, and _goals already filled, as Init ensures.
  Vehicle* v = state.car->vehicle();
  const HintLine* found = nullptr;
  for (const HintLine& line : _hintLines) {
    if (line.points.empty()) continue;
    const Engine::Vec2 p = line.points.front();
    // Same test as IsForAuto. The first line in _hintLines that begins near the car wins.
    if (std::fabs(p.x - v->startPosition().x) <= 0.5f && std::fabs(p.y - v->startPosition().z) <= 0.5f) {
      found = &line;
      break;
    }
  }
  if (!found) return;  // no route: the car stands still in every run
  v->FormatRoute();
  state.points.clear();
  if (state.routeLine) state.routeLine->ClearPositions();
  // Hint points are flat: their y becomes the level's z, at height 0.
  for (const Engine::Vec2& p : found->points) state.points.emplace_back(p.x, 0.0f, p.y);
  GetLine(*state.car);
  ApplyLinePositions(state);
  // The car follows the smoothed curve, not the raw hint points.
  std::vector<Vec3> route = Quillon::CurveUtil::GenerateBSpline(state.points, kSplineDivision, kSplineDegree, false);
  const Vec3 end = route.empty() ? v->startPosition() : route.back();
  v->SetRoute(std::move(route));
  // Set without a test: an authored route is taken to reach its goal.
  state.car->isArrivedRoute = true;
  // The goal is chosen by the end of the route, not by where the car stands now.
  if (Goal* g = FindSameColorNearestGoal(end, state.car->bodyColor())) g->SetAutoColor(_autoGoalSprite);
}

}  // namespace Bayline
