#pragma once
// The puzzle of one level: its cars and their drawn lines, the replay cycle (every car back to
// its start, then every car with a route drives at once), the clear and once-failed tests and
// the evaluation handed to the owner when the level is cleared.
//
// The owner (ILevelOwner) initialises the level, forwards pointer events while it is in state
// Game, and calls ManualUpdate every frame and ManualFixedUpdate every physics step. The level
// does not listen to pointers itself: its root would otherwise take touches meant for the
// owner. It raises the moments of its play (events()) as they happen: a line finished, a run
// start, an arrival, a crash, a pick-up, the first goal, the first failure, the clear.
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "looks/game_color.h"
#include "level/level_events.h"
#include "level/level_owner.h"
#include "level/level_types.h"

namespace Engine {
class BoxCollider;
struct PointerEventData;
struct Collision;
class Transform;
}  // namespace Engine

namespace Bayline {

class Car;
class Vehicle;
class Goal;
class Block;
class Pole;
class Item;
class StartLine;
class PathRenderer;
class GravelEffect;
class GroundMeshGenerator;

class Level : public Engine::Component {
 public:
  using Evaluation = LevelEvaluation;
  using HintLine = LevelHintLine;
  using Type = LevelType;

  /// Drawing state of one car.
  struct CarState {
    static constexpr int kNoPointer = INT_MAX;
    Car* car = nullptr;
    StartLine* startLine = nullptr;
    PathRenderer* routeLine = nullptr;
    int pointerId = kNoPointer;
    std::vector<Engine::Vec3> points;
    bool arrived = false;
    bool dragging = false;
    bool nextDragDisabled = false;
    GravelEffect* gravelEffect = nullptr;
    bool onceCompleteRunOrCrash = false;
    // The current run, for the failure marks: ended (parked, stopped, stalled or crashed),
    // where it crashed, and the mark shown over the car when the run failed.
    bool runEnded = false;
    bool crashedInRun = false;
    Engine::Vec3 crashPoint{0};
    RunFailure failure = RunFailure::None;
    Engine::Ref<Engine::Object> failureMark;
  };

  static constexpr float kReplayDelay = 0.25f;
  static constexpr float kUndoAttentionDelay = 2.0f;
  static constexpr float kGoalReachDistance = 0.5f;
  static constexpr int kSplineDivision = 8;
  static constexpr int kSplineDegree = 2;

  // Set in the template.
  std::vector<HintLine> _hintLines;
  bool _isAutoSetImmersiveAds = true;
  Type _type = Type::Normal;
  Engine::Transform* _routeLineRoot = nullptr;  // null: the level's own transform
  Engine::Transform* _startLineRoot = nullptr;  // null: the level's own transform

  // Run time.
  int acquiredCoins = 0;
  int acquiredKeys = 0;
  float time = 0;
  int undoCount = 0;
  float inputTime = 0;
  bool isChallenge = false;
  bool onceFailed = false;

  /// Templates may be null: a bare object with the component is made instead.
  void Init(ILevelOwner* manager, const Engine::Object* startLinePrefab, const Engine::Object* routeLinePrefab,
            const Engine::Object* gravelEffectPrefab, Engine::SpritePtr autoGoalSprite,
            const Engine::Object* coinPrefab, bool replaceKeys);
  void SetChallenge() { isChallenge = true; }
  void StartGame() { _inGame = true; }
  void ManualUpdate(float deltaTime);
  void ManualFixedUpdate();

  // Drawing.
  void OnPointerDown(Engine::PointerEventData& eventData);
  void OnPointerUp(Engine::PointerEventData& eventData);
  void OnBeginDrag(Engine::PointerEventData& eventData);
  void OnDrag(Engine::PointerEventData& eventData);
  void OnEndDrag(Engine::PointerEventData& eventData);
  bool Undo();
  void ShowHint();
  void UpdateCarSkin();
  /// Every spot puts on the player's parking skin (Goal::UpdateParkingSkin).
  void UpdateParkingSkin();
  int CountManualCar() const;
  std::vector<Engine::Vec3> GetBoundingPoints() const;

  // Replay cycle.
  void Restore();
  void ResetLevel();
  void Play();

  // From the level's components.
  void OnArrived(Car& car);
  void OnFinishRun(Car& car);
  void OnContactCars(const Engine::Collision& collision, Car& car);
  void OnPickedUp(Item& item);
  void OnPoleEnter(int group);
  void OnPoleExit(int group);

  // Supporting operations (public for the tools and tests).
  Goal* FindSameColorNearestGoal(const Engine::Vec3& position, GameColor color) const;
  bool CheckClear() const;
  void CheckOnceFailed();
  Evaluation Evaluate() const;
  bool IsForAuto(const HintLine& hintLine) const;
  Car* GetCarFrom(const Engine::PointerEventData& eventData) const;
  std::optional<Engine::Vec3> GetGroundIntersection(const Engine::PointerEventData& eventData) const;
  /// The point lies over one of the level's ground slabs (its solid boxes on the drawable
  /// layers, taken at Init): what a ray cast down through the point would say.
  bool IsOnGround(const Engine::Vec3& point) const;
  float TestContinuity(const Engine::Vec3& a, const Engine::Vec3& b, float unitDistance) const;
  PathRenderer* GetLine(Car& car);
  void ApplyLinePositions(CarState& state);
  void SortRouteLines();
  void ShowStartPoint(Car& car);
  /// When every player car with a line has ended its run and the level is not clear, each
  /// one that did not park shows why over it (RunFailure) and the start markers pulse to
  /// invite a new line. Runs after every finished run and crash.
  void CheckRunFailed();
  /// Why `car` did not park in the run that just ended (None when it did, or had no line).
  RunFailure FailureOf(const Car& car) const;
  /// The mark shown over `car` (None while none shows: a run going on, or a parked car).
  RunFailure shownFailure(const Car& car) const;
  const Engine::Object* failureMarkOf(const Car& car) const;
  bool HasMovingVehicle() const;
  bool TryRestoreAfterCrash(float deltaTime);

  Type type() const { return _type; }
  bool hasHint() const { return !_hintLines.empty(); }
  bool IsAutoSetImmersiveAds() const { return _isAutoSetImmersiveAds; }
  bool inGame() const { return _inGame; }
  bool isPlayed() const { return _isPlayed; }
  bool isReplayPending() const { return _beforePlaySeq.has_value(); }
  ILevelOwner* manager() const { return _manager; }
  const std::vector<Car*>& cars() const { return _cars; }
  const std::vector<Goal*>& goals() const { return _goals; }
  const std::vector<Block*>& blocks() const { return _blocks; }
  const std::vector<Pole*>& poles() const { return _poles; }
  const std::vector<Item*>& items() const { return _items; }
  /// The moments of the level's play; listen before the first pointer event.
  LevelEvents& events() { return _events; }
  /// The car's index in cars(), or -1.
  int IndexOf(const Car& car) const;
  const std::vector<Vehicle*>& touchedVehicles() const { return _touchedVehicles; }
  CarState* GetCarState(const Car* car);
  const CarState* GetCarState(const Car* car) const;
  /// Stops (or restarts) the start markers' pulsing while another screen hides the level.
  void SetMarkersStill(bool still);
  const std::map<int, int>& poleGroupEnterCountMap() const { return _poleGroupEnterCountMap; }
  float afterCrashRestoreTimer() const { return _afterCrashRestoreTimer; }
  const LevelTuning& tuning() const;

 private:
  void PlayInternal();
  void OnClear();
  void InitAuto(CarState& state);
  void ResetUndoButton();
  bool IsAnyDragging() const;
  void HideFailureMarks();

  ILevelOwner* _manager = nullptr;
  std::vector<Car*> _cars;
  std::vector<Goal*> _goals;
  std::vector<Block*> _blocks;
  std::vector<Pole*> _poles;
  std::vector<Item*> _items;
  std::vector<GroundMeshGenerator*> _grounds;
  // What lines are drawn on: the level's solid boxes on the drawable layers, taken at Init
  // (IsOnGround tests them directly).
  std::vector<Engine::Ref<Engine::BoxCollider>> _groundSlabs;
  // Scratch lists of the drawing, kept so a drag event allocates nothing.
  std::vector<Engine::Vec3> _smoothed;
  std::vector<PathRenderer*> _sortedLines;
  // Keyed by the car; a car appears once. Kept in _cars order through _carStateOrder.
  std::map<const Car*, CarState> _carStates;
  std::map<int, int> _poleGroupEnterCountMap;
  std::vector<Vehicle*> _touchedVehicles;
  bool _isPlayed = false;
  float _allCarFinishDuration = 0;
  bool _attentionUndo = false;
  std::optional<Engine::Sequence> _beforePlaySeq;
  bool _inGame = false;
  Engine::Ref<Engine::Object> _routeLinePrefab;
  Engine::SpritePtr _autoGoalSprite;
  float _afterCrashRestoreTimer = 0;
  bool _onceGoaled = false;
  bool _cleared = false;
  LevelEvents _events;
};

}  // namespace Bayline
