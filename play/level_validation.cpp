/*
 * Tests a template in two stages, returning the first problem as text and an empty string for
 * success. Cheap checks on the template's data come first; if they pass, the level is built in its
 * own app, each car is tested for ground, and an autoplayer runs it frame by frame until it
 * finishes or the frame limit is reached.
 */
#include "play/level_validation.h"

#include <map>

#include "engine/core.h"
#include "engine/physics.h"
#include "level/car.h"
#include "common/game_events.h"
#include "level/layers.h"
#include "level/level.h"
#include "play/headless_play.h"
#include "play/level_host.h"

namespace Bayline {

std::string LevelValidation::CheckTemplate(const LevelTemplate& t) {
  if (t.cars.empty()) return "the level has no car";
  if (t.ground.empty()) return "the level has no ground";
  std::map<GameColor, int> cars, goals;
  // Enemy cars cannot serve a goal, so they are not counted. With two red goals, one red car and
  // one red enemy, the count is 1 and the check fails.
  for (const auto& c : t.cars)
    if (!c.enemy) ++cars[c.color];
  for (const auto& g : t.goals) ++goals[g.color];
  for (auto& entry : goals)
    if (cars[entry.first] < entry.second)
      return std::string("goal colour ") + GameColorName(entry.first) + " has " + std::to_string(entry.second) +
             " goals but " + std::to_string(cars[entry.first]) + " cars";
  bool playerCar = false;
  for (const auto& c : t.cars) playerCar = playerCar || !c.autoDrive;
  if (!playerCar) return "the level has no car the player can draw for";
  return {};
}

std::string LevelValidation::Validate(const LevelTemplate& t, const std::string& name, int* frames) {
  if (std::string problem = CheckTemplate(t); !problem.empty()) return problem;
  Engine::AppSettings settings;
  // Declared before the host, so the host is destroyed while the app still exists.
  Engine::App app(settings);
  LevelHost host;
  // A negative delay keeps the host from preparing another level after the clear.
  host.advanceDelay = -1;
  host.UseTemplate(t, name);
  Level* level = host.Prepare(0);
  if (!level) return "the level could not be built";
  // Brings the new colliders into the physics world before the raycasts, as no frame has run yet.
  app.physics().Sync();
  for (size_t i = 0; i < level->cars().size(); ++i) {
    Engine::Vec3 p = level->cars()[i]->transform().position();
    Engine::RaycastHit hit;
    // The ray starts 1 above the car's position and is 1.99 long, so ground down to 0.99 below
    // that position counts.
    if (!app.physics().Raycast(p + Engine::Vec3(0, 1, 0), {0, -1, 0}, hit, 1.99f, Layers::kDrawableLayerMask))
      return "car " + std::to_string(i) + " (" + GameColorName(level->cars()[i]->bodyColor()) +
             ") does not stand on drawable ground";
  }
  // What happened to the cars tells the author why a hint does not clear its level.
  std::string story;
  // A sink set by the caller is left in place; the story then stays empty and failures are
  // reported without it.
  bool hadSink = GameEvents::enabled();
  if (!hadSink)
    GameEvents::SetSink([&story](const std::string& line) {
      if (line.find("\"car_crash\"") != std::string::npos || line.find("\"car_arrived\"") != std::string::npos)
        story += "\n      " + line;
    });
  Autoplayer autoplay(host, 1);
  int f = 0;
  for (; f < kMaxFrames && !autoplay.done(); ++f) {
    autoplay.BeforeFrame();
    app.Frame();
  }
  // The sink refers to the local story, so it must be removed before this function returns.
  if (!hadSink) GameEvents::SetSink({});
  if (frames) *frames = f;
  if (autoplay.failed()) return autoplay.failure() + story;
  if (!autoplay.done()) return "not cleared within " + std::to_string(kMaxFrames) + " frames" + story;
  return {};
}

}  // namespace Bayline
