#include "play/level_validation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "engine/core.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "level/goal.h"
#include "play/level_runner.h"
#include "play/play_screen_layout.h"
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

namespace {

struct Thing {
  std::string name;
  std::vector<Engine::Vec3> points;
};

std::string Describe(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  return buffer;
}

}  // namespace

const std::vector<LevelValidation::Aspect>& LevelValidation::Aspects() {
  static const std::vector<Aspect> aspects = {{"9:16", {1080, 1920}}, {"9:19.5", {1080, 2340}}, {"3:4", {1080, 1440}}};
  return aspects;
}

std::string LevelValidation::CheckFraming(LevelHost& host, const LevelTemplate& t, const std::string& name,
                                          bool challenge) {
  Level* level = host.level();
  if (!level) return "the level could not be built";
  std::vector<Thing> things;
  for (size_t i = 0; i < level->cars().size(); ++i) {
    const Car* car = level->cars()[i];
    Thing thing{"car " + std::to_string(i) + " (" + GameColorName(car->bodyColor()) + ")", {}};
    thing.points = PlayScreenLayout::BoxCorners(car->gameObject());
    things.push_back(std::move(thing));
  }
  for (size_t i = 0; i < level->goals().size(); ++i) {
    const Goal* goal = level->goals()[i];
    Thing thing{"goal " + std::to_string(i) + " (" + GameColorName(goal->color()) + ")", {}};
    thing.points = PlayScreenLayout::BoxCorners(goal->gameObject());
    things.push_back(std::move(thing));
  }
  // The hint lines are the lines a player must draw: every stretch of them must be reachable.
  const Engine::Transform& root = level->transform();
  for (size_t i = 0; i < t.hintLines.size(); ++i) {
    Thing thing{"hint line " + std::to_string(i), {}};
    const auto& points = t.hintLines[i].points;
    for (size_t k = 0; k < points.size(); ++k) {
      const Engine::Vec2 a = points[k], b = k + 1 < points.size() ? points[k + 1] : points[k];
      const int steps = std::max(1, int(std::ceil(glm::length(b - a) / 0.25f)));
      for (int s = 0; s < steps; ++s) {
        const Engine::Vec2 p = a + (b - a) * (float(s) / float(steps));
        thing.points.push_back(root.TransformPoint({p.x, 0, p.y}));
      }
    }
    things.push_back(std::move(thing));
  }

  Engine::Camera& camera = *host.camera();
  LevelRunner& runner = host.runner();
  const Engine::Vec2 screen = Engine::Camera::screenSize;
  std::string problem;
  for (const Aspect& aspect : Aspects()) {
    Engine::Camera::screenSize = aspect.pixels;
    const float canvasHeight = PlayScreenLayout::CanvasHeight(aspect.pixels);
    const float toCanvas = PlayScreenLayout::kCanvasWidth / aspect.pixels.x;
    for (bool offer : {false, true}) {
      if (offer && !challenge) continue;
      runner.FrameLevel(runner.defaultForward(), offer);
      runner.Converge();
      const auto controls = PlayScreenLayout::Controls(canvasHeight, offer);
      const std::string where = name + " at " + aspect.name + (offer ? " with the challenge offer" : "") + ": ";
      for (const Thing& thing : things) {
        for (const Engine::Vec3& p : thing.points) {
          const Engine::Vec3 s = camera.WorldToScreenPoint(p);
          const Engine::Vec2 c{s.x * toCanvas, s.y * toCanvas};
          const std::string at = " (at " + Describe(c.x) + ", " + Describe(c.y) + " of 1080 x " + Describe(canvasHeight) + ")";
          if (s.z <= 0 || c.x < 0 || c.y < 0 || c.x > PlayScreenLayout::kCanvasWidth || c.y > canvasHeight) {
            problem = where + thing.name + " is off the screen" + at;
            break;
          }
          for (const auto& control : controls)
            if (control.rect.Contains(c)) {
              problem = where + thing.name + " lies under the " + control.name + at;
              break;
            }
          if (!problem.empty()) break;
        }
        if (!problem.empty()) break;
      }
      if (!problem.empty()) break;
      // At the clear the cars stand on their goals: the level-clear banner must find a place
      // that covers none of them, with the point gauge riding above it, or off the gauge that
      // stands above the results panel.
      if (offer) continue;
      std::vector<PlayScreenLayout::Span> parked;
      for (const Goal* goal : level->goals())
        parked.push_back(
            PlayScreenLayout::CanvasSpan(camera, canvasHeight, PlayScreenLayout::BoxCorners(goal->gameObject())));
      std::vector<PlayScreenLayout::Span> withResults = parked;
      const Engine::Rect gauge = PlayScreenLayout::PointGaugeRect(canvasHeight);
      withResults.push_back({gauge.y, gauge.y + gauge.height});
      if (!PlayScreenLayout::PlaceClearBanner(canvasHeight, parked, true).clear) {
        problem = where + "the level-clear banner and its point gauge have no place clear of the parked cars";
        break;
      }
      if (!PlayScreenLayout::PlaceClearBanner(canvasHeight, withResults, false).clear) {
        problem = where + "the level-clear banner has no place clear of the parked cars and the results' gauge";
        break;
      }
    }
    if (!problem.empty()) break;
  }
  // Back to the screen's own framing.
  Engine::Camera::screenSize = screen;
  runner.FrameLevel();
  runner.Converge();
  return problem;
}

std::string LevelValidation::Validate(const LevelTemplate& t, const std::string& name, int* frames, bool challenge) {
  if (std::string problem = CheckTemplate(t); !problem.empty()) return problem;
  Engine::AppSettings settings;
  Engine::App app(settings);
  LevelHost host;
  host.advanceDelay = -1;
  host.UseTemplate(t, name);
  Level* level = host.Prepare(0);
  if (!level) return "the level could not be built";
  app.physics().Sync();
  for (size_t i = 0; i < level->cars().size(); ++i) {
    Engine::Vec3 p = level->cars()[i]->transform().position();
    Engine::RaycastHit hit;
    if (!app.physics().Raycast(p + Engine::Vec3(0, 1, 0), {0, -1, 0}, hit, 1.99f, Layers::kDrawableLayerMask))
      return "car " + std::to_string(i) + " (" + GameColorName(level->cars()[i]->bodyColor()) +
             ") does not stand on drawable ground";
  }
  if (std::string problem = CheckFraming(host, t, name, challenge); !problem.empty()) return problem;
  // What happened to the cars tells the author why a hint does not clear its level.
  std::string story;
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
  if (!hadSink) GameEvents::SetSink({});
  if (frames) *frames = f;
  if (autoplay.failed()) return autoplay.failure() + story;
  if (!autoplay.done()) return "not cleared within " + std::to_string(kMaxFrames) + " frames" + story;
  return {};
}

}  // namespace Bayline
