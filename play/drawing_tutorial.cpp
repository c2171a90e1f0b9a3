/*
 * Plays a looping drawing lesson over the play canvas and builds the objects it moves. On every
 * Update the first player car, its spot and the route between them are projected from the world
 * into the tutorial's own rectangle, so the picture follows the camera. From those measurements
 * come the caption's place, the hand's position and the dots behind it, all on one clock. The
 * builder leaves the object inactive and _manager unset; until the caller sets it, nothing can be
 * measured and the hand stays hidden.
 */
#include "play/drawing_tutorial.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/car.h"
#include "level/goal.h"
#include "level/level.h"
#include "level/vehicle.h"
#include "looks/level_art.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "core/core.h"
#include "play/game_scene_manager.h"
#include "play/instruction.h"
#include "play/play_screen_parts.h"

namespace Bayline {

using Engine::Vec2;
using Engine::Vec3;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;

namespace {

// Half the footprint measured around a car and a spot, in world units, whatever their turn.
constexpr float kCarHalf = 1.3f;
constexpr float kGoalHalf = 1.7f;
// Room kept between the caption and what it must not cover.
constexpr float kClearance = 24;
// A hint line is the first car's when it starts this close to the car.
constexpr float kRouteStartDistance = 1.5f;

// Eases between 0 and 1 and holds input outside that range at the ends, so callers may pass values
// such as k * 2. For t = 0.25 it gives 0.0625 * 2.5, about 0.156.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Takes the first car in the level's order that is not automatic; a car without a vehicle counts
// as the player's. Null when there is none.
Car* FirstPlayerCar(const Level& level) {
  for (Car* car : level.cars())
    if (car && !(car->vehicle() && car->vehicle()->isAuto())) return car;
  return nullptr;
}

}  // namespace

DrawingTutorial::DrawingTutorial() { SetDriven(DriveUpdate); }

// Each showing starts with the press on the car, not halfway through a loop.
void DrawingTutorial::OnEnable() { _time = 0; }

// Time is folded into one cycle first. With the default phases a cycle is 2.85 s, so 4.05 s
// becomes 1.2 s, half of the slide, and gives 0.5. The 1e-3 floor keeps fmod from a zero divisor,
// which would give NaN.
float DrawingTutorial::ProgressAt(float time) const {
  const float t = std::fmod(std::max(time, 0.0f), std::max(cycle(), 1e-3f));
  if (t < _press) return 0;
  if (t < _press + _slide) return Smooth((t - _press) / _slide);
  return 1;
}

// On false the route is empty and the boxes are untouched, so a caller must check the result
// before using them.
bool DrawingTutorial::Measure(std::vector<Vec2>& route, Box& carBox, Box& goalBox) const {
  route.clear();
  GameSceneManager* manager = _manager.get();
  Level* level = manager ? manager->level() : nullptr;
  const Engine::Camera* camera = manager ? manager->camera() : nullptr;
  Engine::Canvas* canvas = Engine::Canvas::Of(gameObject());
  if (!level || !camera || !canvas) return false;
  Car* car = FirstPlayerCar(*level);
  Goal* goal = car ? level->FindSameColorNearestGoal(car->transform().position(), car->bodyColor()) : nullptr;
  if (!car || !goal) return false;
  const Engine::Camera* canvasCamera = canvas->eventCamera();
  const Engine::RectTransform& self = Engine::GetRectTransform(gameObject());
  auto toLocal = [&](const Vec3& world) {
    const Vec3 s = camera->WorldToScreenPoint(world);
    Vec2 local{0, 0};
    Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(self, {s.x, s.y}, canvasCamera, local);
    return local;
  };
  auto boxAround = [&](const Vec3& centre, float half, float height) {
    // Starts inside out so that the first corner sets both ends. All eight corners are projected
    // because a tilted view gives an outline that differs from the footprint on the ground.
    Box b{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
    for (float dx : {-half, half})
      for (float dz : {-half, half})
        for (float dy : {0.0f, height}) {
          const Vec2 p = toLocal(centre + Vec3(dx, dy, dz));
          b.min = glm::min(b.min, p);
          b.max = glm::max(b.max, p);
        }
    return b;
  };
  const Vec3 from = car->transform().position();
  const Vec3 to = goal->transform().position();
  carBox = boxAround(from, kCarHalf, 1.2f);
  goalBox = boxAround(to, kGoalHalf, 0.1f);

  // The level's hint line for this car when it has one; else straight to the spot.
  const Engine::Transform& levelT = level->transform();
  // Hint points are kept in the level's own space with z in their y, so the car is brought into
  // that space before comparing.
  const Vec3 fromLocal = levelT.InverseTransformPoint(from);
  for (const Level::HintLine& line : level->_hintLines) {
    if (line.points.size() < 2) continue;
    const Vec2 start = line.points.front();
    if (std::hypot(start.x - fromLocal.x, start.y - fromLocal.z) > kRouteStartDistance) continue;
    for (const Vec2& p : line.points) route.push_back(toLocal(levelT.TransformPoint(Vec3(p.x, 0, p.y))));
    break;
  }
  // A true result therefore means at least two points, which Update relies on when it reads the
  // ends of its length table.
  if (route.empty()) route = {toLocal(from), toLocal(to)};
  return true;
}

// Tries places on a grid, five columns by rows 10 units apart from the bottom of the band up, and
// keeps the lowest score; on a tie the first one found stays.
Vec2 DrawingTutorial::PlaceCaption(Vec2 size, float height, float width, float topReserved, float bottomReserved,
                                   const std::vector<Box>& avoid, Vec2 near) {
  const Vec2 half = size * 0.5f;
  // Limits for the caption's centre, measured from the middle of the rectangle. For a height of
  // 1920, bands of 330 and 430 and a caption 170 high they are -445 and 545.
  const float yLow = -height * 0.5f + bottomReserved + half.y;
  const float yHigh = height * 0.5f - topReserved - half.y;
  const float xRoom = std::max(0.0f, width * 0.5f - half.x - 20);
  // The answer when the bands leave no room and the loop never runs. The min and max put the
  // limits in order, as clamp requires.
  Vec2 best = {0, std::clamp(near.y, std::min(yLow, yHigh), std::max(yLow, yHigh))};
  float bestScore = FLT_MAX;
  for (float y = yLow; y <= yHigh; y += 10)
    for (float fx : {0.0f, -0.5f, 0.5f, -1.0f, 1.0f}) {
      const Vec2 c{fx * xRoom, y};
      const Box b{c - half, c + half};
      float overlap = 0;
      for (const Box& a : avoid) {
        const float ox = std::min(b.max.x, a.max.x) - std::max(b.min.x, a.min.x);
        const float oy = std::min(b.max.y, a.max.y) - std::max(b.min.y, a.min.y);
        if (ox > 0 && oy > 0) overlap += ox * oy;
      }
      // Anything clear beats every overlap; among the clear ones the nearest wins, centred first.
      const float score = (overlap > 0 ? 1e9f + overlap : 0) + glm::length(c - near) + std::abs(fx) * 60;
      if (score < bestScore) bestScore = score, best = c;
    }
  return best;
}

void DrawingTutorial::Update() {
  _time += Engine::Time::deltaTime;
  std::vector<Vec2> route;
  Box car, goal;
  const bool measured = Measure(route, car, goal);
  if (_hand) _hand->gameObject().SetActive(measured);
  // Only the dots behind the hand come back on at the end, so a failed measurement leaves none on
  // screen.
  for (Engine::UI::Image* dot : _trail)
    if (dot) dot->gameObject().SetActive(false);
  if (!measured) return;

  // The caption: clear of the car, its spot and the instruction panel when that is up.
  if (_caption) {
    std::vector<Box> avoid;
    for (const Box& b : {car, goal}) avoid.push_back({b.min - Vec2(kClearance), b.max + Vec2(kClearance)});
    GameSceneManager* manager = _manager.get();
    Instruction* inst = manager ? manager->instruction() : nullptr;
    if (!inst && manager && manager->_frontCanvas) inst = manager->_frontCanvas->gameObject().GetComponentInChildren<Instruction>();
    if (inst && inst->shown() && inst->_root) {
      Engine::Canvas* canvas = Engine::Canvas::Of(gameObject());
      const Engine::Camera* cam = canvas ? canvas->eventCamera() : nullptr;
      Vec3 k[4];
      Engine::GetRectTransform(*inst->_root).GetWorldCorners(k);
      Box b{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
      for (const Vec3& w : k) {
        Vec2 local{0, 0};
        Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            Engine::GetRectTransform(gameObject()), Engine::RectTransformUtility::WorldToScreenPoint(cam, w), cam, local);
        b.min = glm::min(b.min, local);
        b.max = glm::max(b.max, local);
      }
      avoid.push_back({b.min - Vec2(kClearance), b.max + Vec2(kClearance)});
    }
    const Engine::Rect r = Engine::GetRectTransform(gameObject()).rect();
    const Vec2 size = _caption->sizeDelta();
    // The wish is a caption centred over the car, its lower edge 34 units above the car's box: the
    // 24 of clearance and 10 to spare.
    const Vec2 near{car.centre().x, car.max.y + size.y * 0.5f + kClearance + 10};
    _caption->SetAnchoredPosition(PlaceCaption(size, r.height, r.width, _topReserved, _bottomReserved, avoid, near));
  }

  // The hand along the route, by length.
  std::vector<float> at(route.size(), 0);
  for (size_t i = 1; i < route.size(); ++i) at[i] = at[i - 1] + glm::length(route[i] - route[i - 1]);
  const float total = at.back();
  auto pointAt = [&](float s) {
    // Finds the first stretch that ends at or past s; the last one also takes anything beyond.
    // Points (0,0), (3,4), (3,10) have running lengths 0, 5, 11, so s = 8 lies halfway along the
    // second stretch, at (3,7).
    for (size_t i = 1; i < route.size(); ++i)
      if (s <= at[i] || i + 1 == route.size()) {
        // Repeated points make a stretch of no length; the floor avoids dividing by zero.
        const float seg = std::max(at[i] - at[i - 1], 1e-4f);
        return glm::mix(route[i - 1], route[i], std::clamp((s - at[i - 1]) / seg, 0.0f, 1.0f));
      }
    return route.front();
  };
  const float t = std::fmod(_time, std::max(cycle(), 1e-3f));
  const float progress = ProgressAt(_time);
  float alpha = 1, scale = 1, lift = 0;
  if (t < _press) {
    const float k = t / _press;
    alpha = Smooth(k * 2);
    scale = 1.25f - 0.25f * Smooth(k);  // pressing down on the car
  } else if (t > _press + _slide + _hold) {
    const float k = (t - _press - _slide - _hold) / _lift;
    alpha = 1 - Smooth(k);
    lift = 40 * Smooth(k);
  }
  if (_hand) {
    _hand->SetAnchoredPosition(pointAt(progress * total) + Vec2(0, lift));
    _hand->transform().SetLocalScale({scale, scale, 1});
  }
  if (_handImage) _handImage->SetAlpha(alpha);
  // The line being drawn: dots up to the hand.
  const float drawn = progress * total;
  for (size_t i = 0; i < _trail.size(); ++i) {
    // Dots stand at fixed distances from the car, 46, 92, 138 and so on by default, so they do not
    // move while the hand goes on. With 150 drawn, three show.
    const float s = float(i + 1) * _trailSpacing;
    if (s > drawn || !_trail[i]) break;
    _trail[i]->gameObject().SetActive(true);
    Engine::GetRectTransform(_trail[i]->gameObject()).SetAnchoredPosition(pointAt(s));
    _trail[i]->SetAlpha(0.9f * alpha);
  }
}

DrawingTutorial* BuildDrawingTutorial(Engine::Transform* canvas) {
  Engine::Object* root = Build::Node(canvas, "Tutorial", UiRect::Fill());
  auto& tutorial = root->AddComponent<DrawingTutorial>();
  // The trail under the hand, the hand over it, the caption over both.
  Engine::Object* trail = Build::Node(&root->transform(), "Trail", UiRect::Fill());
  for (int i = 0; i < 40; ++i) {
    auto& dot = Build::Image(&trail->transform(), "Dot", {.size = {26, 26}},
                             {.color = {1, 1, 1, 0.9f}, .sprite = Shapes::Circle()});
    tutorial._trail.push_back(&dot);
    dot.gameObject().SetActive(false);
  }
  Engine::Object* hand = Build::Node(&root->transform(), "Hand", {.size = {230, 230}});
  Engine::RectTransform& handRect = Engine::GetRectTransform(*hand);
  // Position, tilt and scale all work around this pivot, so the pressing hand shrinks towards its
  // fingertip.
  handRect.SetPivot({LevelArt::kHandTipX, LevelArt::kHandTipY});
  hand->transform().SetLocalEulerAngles({0, 0, 14});
  tutorial._hand = &handRect;
  tutorial._handImage = &Build::AddImage(*hand, {.sprite = LevelArt::Hand()});

  Engine::Object* caption = Build::Node(&root->transform(), "Caption", {.size = {760, 170}});
  Build::Image(&caption->transform(), "Shadow", {.position = {0, -8}, .size = {790, 190}},
               {.color = {0, 0, 0, 0.3f}, .sprite = Shapes::Shadow(20)});
  Build::Image(&caption->transform(), "Plate", UiRect::Fill(),
               {.color = {0.13f, 0.16f, 0.3f, 0.88f}, .sprite = Shapes::RoundedRect(60)});
  // Stays when there is no core, no localization manager or an empty translation.
  std::string line = "Touch a car and draw\na line to its spot";
  if (Core* core = Core::instance; core && core->localizationManager) {
    const std::string t = core->localizationManager->GetText(Localization::LocalizationKey::gameTutorial);
    if (!t.empty()) line = t;
  }
  tutorial._captionText = &Build::Text(&caption->transform(), "Text", UiRect::Fill(14), PlayScreen::Label(line, 50));
  tutorial._caption = &Engine::GetRectTransform(*caption);
  root->SetActive(false);
  return &tutorial;
}

}  // namespace Bayline
