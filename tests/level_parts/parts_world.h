/*
 * Builds a small level from a template filled in by code, runs it in a real app and records what
 * the level reports to its owner. A test adds parts to the template, calls Start to build and
 * initialise the level, hands out routes, starts play on the level and then steps frames. The app
 * drives the host, and the host passes each update on to the level, so the level moves only while
 * it is set and active. Results come back through the owner interface and are kept as lists for
 * the test to read. Parts added to the template after Start do not reach the level already built.
 */
#pragma once
// A level built from a template in code, owned by a small recording host, stepped by a real
// app at the fixed headless frame time. Routes are handed to the vehicles directly, so a test
// says where a car drives without drawing.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "level/car.h"
#include "level/layers.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "level/level_owner.h"
#include "level/level_parts.h"
#include "level/level_template.h"
#include "level/vehicle.h"

namespace PartsTest {

using Engine::Vec2;
using Engine::Vec3;

// One coin effect the level asked for: the frame it came in and where.
struct Burst {
  int64_t frame;
  Vec3 position;
};

class RecordingHost : public Engine::Component, public Bayline::ILevelOwner, public Bayline::ICoinGetEffectManager {
 public:
  // Null from the host's creation until Start has built the level, which is why both updates test
  // it first.
  Bayline::Level* level = nullptr;
  State gameState = State::Game;
  Bayline::CrashDeformationParams crashParams;
  Bayline::LevelTuning tuning;
  std::vector<Burst> bursts;
  struct Over {
    int coins, keys;
    Bayline::LevelEvaluation evaluation;
    int64_t frame;
  };
  std::vector<Over> gameOvers;
  int contacts = 0;

  // Asks the engine for both kinds of update. Without them the level would stand still, since its
  // manual updates are called from here.
  void Awake() override { SetDriven(DriveUpdate | DriveFixedUpdate); }
  void Update() override {
    if (level && level->isActiveAndEnabled()) level->ManualUpdate(Engine::Time::deltaTime);
  }
  void FixedUpdate() override {
    if (level && level->isActiveAndEnabled()) level->ManualFixedUpdate();
  }

  void Play(const Vec3& position) override { bursts.push_back({Engine::Time::frameCount, position}); }

  // There is no camera and no undo button here, so the level gets null for both and has to run
  // without them.
  Engine::Camera* camera() const override { return nullptr; }
  uint32_t drawableLayerMask() const override { return Bayline::Layers::kDrawableLayerMask; }
  Bayline::CrashDeformationParams& crashDeformationParams() override { return crashParams; }
  // The host is its own effect manager, so coin effects arrive in Play above and end up in bursts.
  Bayline::ICoinGetEffectManager* coinGetEffectManager() override { return this; }
  State state() const override { return gameState; }
  Bayline::IUndoButton* undoButton() override { return nullptr; }
  void OnFirstGoal() override {}
  void OnFirstFailure() override {}
  void OnContactCars(const Engine::Collision&, bool) override { ++contacts; }
  void GameOver(bool, int coins, int keys, const Bayline::LevelEvaluation& e) override {
    gameOvers.push_back({coins, keys, e, Engine::Time::frameCount});
    // From here on state() answers GameOver, so a level that asks its owner learns that the game
    // has ended.
    gameState = State::GameOver;
  }
  void ShowTemporaryCoinCount() override {}
  void ShowTemporaryKeyCount() override {}
  const Bayline::LevelTuning& levelTuning() const override { return tuning; }
};

/// Collects warnings written while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The listener captures this, so it must be removed before the object goes; the destructor
    // does so with the id kept here. A copied or moved capture would leave the listener pointing
    // at the old object.
    id_ = Engine::Log::AddListener([this](Engine::LogLevel level, const std::string& m, const std::string&) {
      if (level == Engine::LogLevel::Warning) warnings.push_back(m);
    });
  }
  ~LogCapture() { Engine::Log::RemoveListener(id_); }
  std::vector<std::string> warnings;

 private:
  int id_;
};

class PartsWorld {
 public:
  // Declared first, so the app exists before the constructor creates the host and is destroyed
  // after the other members.
  Engine::App app;
  RecordingHost* host = nullptr;
  Bayline::LevelTemplate t;
  Engine::Object* root = nullptr;
  Bayline::Level* level = nullptr;

  PartsWorld() {
    Bayline::Layers::SetupCollisionMatrix(app.physics());
    host = &Engine::Object::Create("Host")->AddComponent<RecordingHost>();
    Bayline::LevelTemplate::Ground g;
    // A slab one unit high, centred half a unit down, has its top at y = 0, the height at which
    // cars and routes are placed. It reaches from -6 to 6 in x and from -12 to 12 in z.
    g.position = {0, -0.5f, 0};
    g.scale = {12, 1, 24};
    t.ground.push_back(g);
  }

  void AddCar(const Vec3& at, Bayline::GameColor color = Bayline::GameColor::Red, bool isAuto = false,
              bool enemy = false) {
    Bayline::LevelTemplate::Car c;
    c.position = at;
    c.color = color;
    c.autoDrive = isAuto;
    c.enemy = enemy;
    t.cars.push_back(c);
  }
  void AddGoal(const Vec3& at, Bayline::GameColor color = Bayline::GameColor::Red) {
    Bayline::LevelTemplate::Goal g;
    g.position = at;
    g.color = color;
    t.goals.push_back(g);
  }
  void AddPole(const Vec3& at, int group = -1) {
    Bayline::LevelTemplate::Pole p;
    p.position = at;
    p.group = group;
    t.poles.push_back(p);
  }
  void AddItem(const Vec3& at, bool key) {
    Bayline::LevelTemplate::Item i;
    i.position = at;
    i.type = key ? Bayline::LevelTemplate::ItemType::Key : Bayline::LevelTemplate::ItemType::Coin;
    t.items.push_back(i);
  }
  void AddBlock(const Vec3& at) {
    Bayline::LevelTemplate::Block b;
    b.position = at;
    t.blocks.push_back(b);
  }
  void AddHint(const std::vector<Vec2>& points, const Engine::Color& color = {1, 0, 0, 1}) {
    t.hintLines.push_back({color, points});
  }

  /// Builds the level from the template and initialises it as the play screen would.
  void Start(bool replaceKeys = false, Engine::SpritePtr autoGoalSprite = nullptr) {
    root = Bayline::LevelLoader::Build(t, "Level", nullptr);
    level = root->GetComponent<Bayline::Level>();
    // The host must know the level before the first frame, or its updates would pass it by.
    host->level = level;
    // Registered prefabs outlive one PartsWorld, so a later test in the same process finds this
    // one already there.
    if (!Engine::Resources::HasPrefab("Tests/Coin"))
      Engine::Resources::RegisterPrefab("Tests/Coin", [](Engine::Transform* parent) {
        return Bayline::LevelParts::BuildItem({}, parent);
      });
    coinTemplate_ = Engine::Resources::Instantiate("Tests/Coin");
    // The template coin is switched off so that it takes no part in the level itself.
    coinTemplate_->SetActive(false);
    level->Init(host, nullptr, nullptr, nullptr, std::move(autoGoalSprite), coinTemplate_, replaceKeys);
    level->StartGame();
    app.Frame();
  }

  Bayline::Car& car(size_t i) const { return *level->cars().at(i); }
  /// Gives the car a route along `points` (at ground height); `toGoal` says the line ended on
  /// the car's goal.
  void Route(size_t i, std::vector<Vec3> points, bool toGoal = true) {
    car(i).vehicle()->SetRoute(std::move(points));
    car(i).isArrivedRoute = toGoal;
  }
  void Frames(int n) { app.RunFrames(n); }
  // Tests the condition before each frame, so one that already holds costs no frame, and once more
  // after the last. A limit of 60 therefore means at most 60 frames and 61 tests.
  template <class F>
  bool RunUntil(F&& pred, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      app.Frame();
    }
    return pred();
  }

 private:
  Engine::Object* coinTemplate_ = nullptr;
};

}  // namespace PartsTest
