/*
 * Lets a test run a level with no play screen, one app frame at a time. LevelWorld sets up the
 * app, camera, host and level root; a test then adds ground, cars, goals and blocks below that
 * root and calls Start, which joins host and level. From then on app.Frame() drives the level
 * through LevelHost, and injected pointer input passes the host's state check first. What the
 * level reports stays in the host's counters and lists. The screen size is static, so LevelWorld
 * puts the old one back when it ends.
 */
#pragma once
// A small owner for levels in tests: it implements what a level needs from the play screen,
// forwards pointer events while in state Game, drives the level every frame and physics step,
// and records what the level told it. Plus builders for the parts a test level is made of.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/time.h"
#include "engine/core/object.h"
#include "engine/input/event_system.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "level/block.h"
#include "level/car.h"
#include "level/car_factory.h"
#include "level/goal.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/level_owner.h"
#include "level/vehicle.h"

namespace BaylineTest {

using Engine::Vec3;

// Counts calls instead of drawing anything, so a test can tell both whether and how often the
// level touched the button.
struct CountingUndoButton : Bayline::IUndoButton {
  int toDefault = 0;
  int attention = 0;
  void ToDefault() override { ++toDefault; }
  void PlayAttension() override { ++attention; }
};

// Holds its own copy of the evaluation, because GameOver receives it only by reference.
struct GameOverCall {
  bool isSkip;
  int coins;
  int keys;
  Bayline::LevelEvaluation evaluation;
};

class LevelHost : public Engine::Component,
                  public Bayline::ILevelOwner,
                  public Engine::IPointerDownHandler,
                  public Engine::IPointerUpHandler,
                  public Engine::IBeginDragHandler,
                  public Engine::IDragHandler,
                  public Engine::IEndDragHandler {
 public:
  // Null until LevelWorld::Start sets it; while it is null, the host passes on neither frames nor
  // pointer events.
  Bayline::Level* level = nullptr;
  Engine::Camera* cam = nullptr;
  State gameState = State::Game;
  Bayline::CrashDeformationParams crashParams;
  Bayline::LevelTuning tuning;
  CountingUndoButton undo;
  // Null means no chosen skin. A test that changes it after Start calls Level::UpdateCarSkin to
  // apply it.
  const Engine::Object* skinTemplate = nullptr;

  int firstGoal = 0;
  int firstFailure = 0;
  struct Contact {
    bool isAuto;
    // A copy of the other object's name, so the record stays readable after that object is gone;
    // empty when the collision carries no object.
    std::string other;
  };
  std::vector<Contact> contacts;
  std::vector<GameOverCall> gameOvers;
  int coinRefreshes = 0, keyRefreshes = 0;

  void Awake() override { SetDriven(DriveUpdate | DriveFixedUpdate); }
  void Update() override {
    // The level is called by hand here, so the host itself has to skip one that is inactive or
    // disabled.
    if (level && level->isActiveAndEnabled()) level->ManualUpdate(Engine::Time::deltaTime);
  }
  // Like Update, this does not look at gameState: the level goes on being driven after GameOver,
  // which lets a test check that its clock stands still.
  void FixedUpdate() override {
    if (level && level->isActiveAndEnabled()) level->ManualFixedUpdate();
  }

  // Pointer events reach the level only while playing.
  void OnPointerDown(Engine::PointerEventData& e) override {
    if (Forward()) level->OnPointerDown(e);
  }
  void OnPointerUp(Engine::PointerEventData& e) override {
    if (Forward()) level->OnPointerUp(e);
  }
  void OnBeginDrag(Engine::PointerEventData& e) override {
    if (Forward()) level->OnBeginDrag(e);
  }
  void OnDrag(Engine::PointerEventData& e) override {
    if (Forward()) level->OnDrag(e);
  }
  void OnEndDrag(Engine::PointerEventData& e) override {
    if (Forward()) level->OnEndDrag(e);
  }

  Engine::Camera* camera() const override { return cam; }
  uint32_t drawableLayerMask() const override { return Bayline::Layers::kDrawableLayerMask; }
  Bayline::CrashDeformationParams& crashDeformationParams() override { return crashParams; }
  Bayline::ICoinGetEffectManager* coinGetEffectManager() override { return nullptr; }
  State state() const override { return gameState; }
  Bayline::IUndoButton* undoButton() override { return &undo; }
  void OnFirstGoal() override { ++firstGoal; }
  void OnFirstFailure() override { ++firstFailure; }
  void OnContactCars(const Engine::Collision& c, bool isAuto) override {
    contacts.push_back({isAuto, c.gameObject ? c.gameObject->name() : std::string()});
  }
  void GameOver(bool isSkip, int coins, int keys, const Bayline::LevelEvaluation& e) override {
    // Appended, not overwritten, so a level that ended twice would show as two entries.
    gameOvers.push_back({isSkip, coins, keys, e});
    // Closes Forward: later pointer events no longer reach the level. Nothing in the host sets the
    // state back to Game.
    gameState = State::GameOver;
  }
  void ShowTemporaryCoinCount() override { ++coinRefreshes; }
  void ShowTemporaryKeyCount() override { ++keyRefreshes; }
  const Bayline::LevelTuning& levelTuning() const override { return tuning; }
  const Engine::Object* selectedCarSkinTemplate() const override { return skinTemplate; }

 private:
  bool Forward() const { return level && gameState == State::Game; }
};

/// An app with a camera looking down at the lot, the level layers, a host and a level root.
class LevelWorld {
 public:
  Engine::App app;
  LevelHost* host = nullptr;
  Engine::Object* root = nullptr;
  Bayline::Level* level = nullptr;

  LevelWorld() {
    // Saved before it is overwritten, as the setting is shared by the whole process and would
    // carry over into later tests.
    savedScreen_ = Engine::Camera::screenSize;
    Engine::Camera::screenSize = {1080, 1920};
    Bayline::Layers::SetupCollisionMatrix(app.physics());
    Engine::Object* camObj = Engine::Object::Create("Camera");
    auto& cam = camObj->AddComponent<Engine::Camera>();
    // 30 up and 17 back makes the view slope about 60 degrees below the horizontal.
    camObj->transform().SetPosition({0, 30, -17});
    camObj->transform().LookAt({0, 0, 0});
    Engine::Camera::SetMain(&cam);
    app.events().SetEventCamera(&cam);
    app.events().eventMask = Bayline::Layers::kPointerLayerMask;
    Engine::Object* hostObj = Engine::Object::Create("Host");
    host = &hostObj->AddComponent<LevelHost>();
    host->cam = &cam;
    // The host object is registered, not the level, so that Forward can hold events back.
    app.events().SetFallbackHandler(hostObj);
    root = Engine::Object::Create("Level");
    level = &root->AddComponent<Bayline::Level>();
  }
  ~LevelWorld() { Engine::Camera::screenSize = savedScreen_; }

  /// A drawable slab whose top face is y = 0, centred at (x, z).
  Engine::Object* AddGround(float x, float z, float sizeX, float sizeZ, int layer = Bayline::Layers::Ground) {
    Engine::Object* g = Engine::Object::Create("Ground", &root->transform());
    g->SetLayer(layer);
    // The slab is 1 high, so its centre lies at -0.5. Sizes are full widths: (0, 0, 12, 24) covers
    // x from -6 to 6 and z from -12 to 12.
    g->transform().SetLocalPosition({x, -0.5f, z});
    g->AddComponent<Engine::BoxCollider>().SetSize({sizeX, 1, sizeZ});
    return g;
  }
  Bayline::Car& AddCar(const Vec3& at, Bayline::GameColor color = Bayline::GameColor::Red, float rotationY = 0,
                       bool isAuto = false, bool enemy = false) {
    Bayline::CarSettings s;
    s.position = at;
    s.color = color;
    s.rotationY = rotationY;
    s.isAuto = isAuto;
    s.enemy = enemy;
    // Numbered in order of creation, Car0, Car1 and so on, so names differ within one world.
    return Bayline::BuildCar(&root->transform(), s, "Car" + std::to_string(carCount_++));
  }
  // A flat pad centred on `at`, 2 wide and 3 long. Its default colour is the same as AddCar's, so
  // a car and a goal added without colours belong together.
  Bayline::Goal& AddGoal(const Vec3& at, Bayline::GameColor color = Bayline::GameColor::Red) {
    Engine::Object* o = Engine::Object::Create("Goal", &root->transform());
    o->SetLayer(Bayline::Layers::Goal);
    o->transform().SetLocalPosition(at);
    auto& col = o->AddComponent<Engine::BoxCollider>();
    col.SetSize({2, 0.1f, 3});
    auto& goal = o->AddComponent<Bayline::Goal>();
    goal._color = color;
    goal._collider = &col;
    return goal;
  }
  // `at` is the block's centre: with the default size, y = 0.5 rests it on the ground.
  Bayline::Block& AddBlock(const Vec3& at, const Vec3& size = {1, 1, 1}) {
    Engine::Object* o = Engine::Object::Create("Block", &root->transform());
    o->SetLayer(Bayline::Layers::Block);
    o->transform().SetLocalPosition(at);
    auto& rb = o->AddComponent<Engine::Rigidbody>();
    rb.SetMass(2);
    // Stays where it was put until its body is made dynamic; the mass matters only from then on.
    rb.SetIsKinematic(true);
    o->AddComponent<Engine::BoxCollider>().SetSize(size);
    auto& b = o->AddComponent<Bayline::Block>();
    b._rigidbody = &rb;
    return b;
  }

  /// Initialises the level with built-in templates and lets it slide in.
  void Start(bool replaceKeys = false) {
    // Must come before the frame below, or the host would not drive the level in it.
    host->level = level;
    level->Init(host, nullptr, nullptr, nullptr, nullptr, nullptr, replaceKeys);
    level->StartGame();
    app.Frame();
  }

  void Frames(int n) { app.RunFrames(n); }
  /// Runs frames until `pred` holds or `limit` frames have passed; returns whether it held.
  template <class F>
  bool RunUntil(F&& pred, int limit = 600) {
    // Tests before each frame, so a condition that already holds costs no frame. The test after
    // the loop covers the last frame: with limit 3 and no success, 3 frames run and `pred` is
    // called 4 times.
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      app.Frame();
    }
    return pred();
  }

  // Pointer input at ground points, one frame per event.
  void Down(int id, const Vec3& at) {
    app.events().InjectPointerDownAtWorld(id, at);
    app.Frame();
  }
  void Move(int id, const Vec3& at) {
    app.events().InjectPointerMoveAtWorld(id, at);
    app.Frame();
  }
  void Up(int id, const Vec3& at) {
    app.events().InjectPointerUpAtWorld(id, at);
    app.Frame();
  }
  /// Presses at the first point, moves through the rest in `stepsPerLeg` moves per leg,
  /// and releases at the last unless `release` is false.
  void Drag(int id, const std::vector<Vec3>& path, int stepsPerLeg = 8, bool release = true) {
    // `path` must hold at least one point. Three points at 8 steps per leg take 1 + 16 + 1 = 18
    // frames.
    Down(id, path.front());
    // k starts at 1 because the pointer is already at the leg's start. A leg from z = 0 to 4 in 2
    // steps moves to 2, then 4.
    for (size_t i = 1; i < path.size(); ++i)
      for (int k = 1; k <= stepsPerLeg; ++k)
        Move(id, path[i - 1] + (path[i] - path[i - 1]) * (float(k) / float(stepsPerLeg)));
    // Without the release the pointer stays down, and the test can go on with Move and Up under
    // the same id.
    if (release) Up(id, path.back());
  }

 private:
  Engine::Vec2 savedScreen_;
  int carCount_ = 0;
};

}  // namespace BaylineTest
