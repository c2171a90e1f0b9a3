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
#include "looks/game_color.h"
#include "looks/level_art.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "core/core.h"
#include "play/game_scene_manager.h"
#include "play/instruction.h"
#include "play/play_screen_layout.h"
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

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

bool IsPlayerCar(const Car* car) {
  return car && car->vehicle() && !car->vehicle()->isAuto() && !car->isEnemy() && car->bodyColor() != GameColor::Bulldozer;
}

Car* FirstPlayerCar(const Level& level) {
  for (Car* car : level.cars())
    if (car && !(car->vehicle() && car->vehicle()->isAuto())) return car;
  return nullptr;
}

// Where the car starts its runs, in level coordinates: a parked car is elsewhere.
Vec3 StartInLevel(const Level& level, const Car& car) {
  const Engine::Transform* parent = car.transform().parent();
  const Vec3 world = car.vehicle() && parent ? parent->TransformPoint(car.vehicle()->startPosition()) : car.transform().position();
  return level.transform().InverseTransformPoint(world);
}

// The hint line that starts at `car`, in level coordinates (x, z); null when there is none.
const Level::HintLine* HintOf(const Level& level, const Car& car) {
  const Vec3 from = StartInLevel(level, car);
  for (const Level::HintLine& line : level._hintLines)
    if (line.points.size() >= 2 && std::hypot(line.points.front().x - from.x, line.points.front().y - from.z) <= kRouteStartDistance)
      return &line;
  return nullptr;
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const Vec2 r = b - a, q = d - c;
  const float den = Cross(r, q);
  if (std::abs(den) < 1e-6f) return false;
  const float t = Cross(c - a, q) / den, u = Cross(c - a, r) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

}  // namespace

DrawingTutorial::DrawingTutorial() { SetDriven(DriveUpdate); }

void DrawingTutorial::OnEnable() { _time = 0; }

Car* DrawingTutorial::taughtCar() const {
  if (Car* car = _car.get()) return car;
  GameSceneManager* manager = _manager.get();
  Level* level = manager ? manager->level() : nullptr;
  return level ? FirstPlayerCar(*level) : nullptr;
}

float DrawingTutorial::lessonSeconds() const {
  return cycle() + (_lesson == Lesson::Replay ? _replayRun + _replayRest : 0.0f);
}

void DrawingTutorial::ShowFirstLine(bool withCaption, int cycles) {
  _lesson = Lesson::FirstLine;
  _showCaption = withCaption;
  _cycles = cycles;
  _car.Reset();
  if (_caption) _caption->gameObject().SetActive(withCaption);
  gameObject().SetActive(false);  // starts the lesson over
  gameObject().SetActive(true);
}

void DrawingTutorial::ShowReplay(Car& car, int cycles) {
  _lesson = Lesson::Replay;
  _showCaption = false;
  _cycles = cycles;
  _car = &car;
  if (_caption) _caption->gameObject().SetActive(false);
  gameObject().SetActive(false);
  gameObject().SetActive(true);
}

bool DrawingTutorial::ReplayMatters(const Level& level) {
  std::vector<const Level::HintLine*> lines;
  for (const Car* car : level.cars())
    if (IsPlayerCar(car))
      if (const Level::HintLine* h = HintOf(level, *car)) lines.push_back(h);
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size(); ++j)
      for (size_t a = 1; a < lines[i]->points.size(); ++a)
        for (size_t b = 1; b < lines[j]->points.size(); ++b)
          if (SegmentsCross(lines[i]->points[a - 1], lines[i]->points[a], lines[j]->points[b - 1], lines[j]->points[b]))
            return true;
  return false;
}

Car* DrawingTutorial::ReplayLessonCar(const Level& level) {
  if (!level.inGame() || !level.isPlayed() || level.isReplayPending()) return nullptr;
  bool parked = false;
  Car* waiting = nullptr;
  for (Car* car : level.cars()) {
    if (!IsPlayerCar(car)) continue;
    const Vehicle& v = *car->vehicle();
    if (v.IsMoving()) return nullptr;  // the run is not over
    if (v.IsRunComplete() && car->isArrivedRoute && !v.crashed()) parked = true;
    if (!v.HasRoute() && !waiting) waiting = car;
    if (const Level::CarState* s = level.GetCarState(car); s && s->dragging) return nullptr;
  }
  return parked && waiting && ReplayMatters(level) ? waiting : nullptr;
}

float DrawingTutorial::ProgressAt(float time) const {
  const float t = std::fmod(std::max(time, 0.0f), std::max(cycle(), 1e-3f));
  if (t < _press) return 0;
  if (t < _press + _slide) return Smooth((t - _press) / _slide);
  return 1;
}

bool DrawingTutorial::Measure(std::vector<Vec2>& route, Box& carBox, Box& goalBox) const {
  route.clear();
  GameSceneManager* manager = _manager.get();
  Level* level = manager ? manager->level() : nullptr;
  const Engine::Camera* camera = manager ? manager->camera() : nullptr;
  Engine::Canvas* canvas = Engine::Canvas::Of(gameObject());
  if (!level || !camera || !canvas) return false;
  Car* car = taughtCar();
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
  if (const Level::HintLine* line = HintOf(*level, *car))
    for (const Vec2& p : line->points) route.push_back(toLocal(levelT.TransformPoint(Vec3(p.x, 0, p.y))));
  if (route.empty()) route = {toLocal(from), toLocal(to)};
  // The replay's dots: every other player car along its own line.
  _ghostRoutes.clear();
  if (_lesson == Lesson::Replay)
    for (Car* other : level->cars()) {
      if (!IsPlayerCar(other) || other == car || !other->vehicle()->HasRoute()) continue;
      GhostRoute g;
      g.car = other;
      for (const Vec3& p : *other->vehicle()->route()) g.points.push_back(toLocal(p));
      g.parkedAt = toLocal(other->transform().position());
      _ghostRoutes.push_back(std::move(g));
    }
  return true;
}

Vec2 DrawingTutorial::PlaceCaption(Vec2 size, float height, float width, float topReserved, float bottomReserved,
                                   const std::vector<Box>& avoid, Vec2 near) {
  const Vec2 half = size * 0.5f;
  const float yLow = -height * 0.5f + bottomReserved + half.y;
  const float yHigh = height * 0.5f - topReserved - half.y;
  const float xRoom = std::max(0.0f, width * 0.5f - half.x - 20);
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
  std::vector<Vec2> route;
  Box car, goal;
  const bool measured = Measure(route, car, goal);
  if (_hand) _hand->gameObject().SetActive(measured);
  for (Engine::UI::Image* dot : _trail)
    if (dot) dot->gameObject().SetActive(false);
  for (Engine::UI::Image* g : _ghosts)
    if (g) g->transform().parent()->gameObject().SetActive(false);
  if (_rewind) _rewind->gameObject().SetActive(false);
  if (!measured) return;
  // The lesson runs while there is something to show it on: a level still sliding in does not
  // use up a lesson that plays only once.
  _time += Engine::Time::deltaTime;
  if (_cycles > 0 && _time >= lessonSeconds() * float(_cycles)) {
    gameObject().SetActive(false);
    return;
  }
  const float lessonTime = std::fmod(_time, std::max(lessonSeconds(), 1e-3f));

  // The caption: clear of the car, its spot and the instruction panel when that is up.
  if (_caption && _showCaption) {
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
    const Vec2 near{car.centre().x, car.max.y + size.y * 0.5f + kClearance + 10};
    _caption->SetAnchoredPosition(PlaceCaption(size, r.height, r.width, _topReserved, _bottomReserved, avoid, near));
  }

  // The hand along the route, by length.
  std::vector<float> at(route.size(), 0);
  for (size_t i = 1; i < route.size(); ++i) at[i] = at[i - 1] + glm::length(route[i] - route[i - 1]);
  const float total = at.back();
  auto pointAt = [&](float s) {
    for (size_t i = 1; i < route.size(); ++i)
      if (s <= at[i] || i + 1 == route.size()) {
        const float seg = std::max(at[i] - at[i - 1], 1e-4f);
        return glm::mix(route[i - 1], route[i], std::clamp((s - at[i - 1]) / seg, 0.0f, 1.0f));
      }
    return route.front();
  };
  const float t = lessonTime;
  if (t >= cycle()) {
    UpdateReplay(t - cycle(), route);
    return;
  }
  const float progress = ProgressAt(t);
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
    const float s = float(i + 1) * _trailSpacing;
    if (s > drawn || !_trail[i]) break;
    _trail[i]->gameObject().SetActive(true);
    Engine::GetRectTransform(_trail[i]->gameObject()).SetAnchoredPosition(pointAt(s));
    _trail[i]->SetAlpha(0.9f * alpha);
  }
}

void DrawingTutorial::UpdateReplay(float t, const std::vector<Vec2>& route) {
  if (_hand) _hand->gameObject().SetActive(false);
  const float k = Smooth(t / std::max(_replayRun, 1e-3f));
  const float fade = 1 - Smooth((t - _replayRun) / std::max(_replayRest, 1e-3f));
  auto along = [](const std::vector<Vec2>& line, float f) {
    if (line.empty()) return Vec2{0, 0};
    float total = 0;
    for (size_t i = 1; i < line.size(); ++i) total += glm::length(line[i] - line[i - 1]);
    float s = f * total;
    for (size_t i = 1; i < line.size(); ++i) {
      const float seg = glm::length(line[i] - line[i - 1]);
      if (s <= seg || i + 1 == line.size()) return glm::mix(line[i - 1], line[i], std::clamp(s / std::max(seg, 1e-4f), 0.0f, 1.0f));
      s -= seg;
    }
    return line.back();
  };
  // The line just drawn stays dotted while everything drives again.
  float drawn = 0;
  for (size_t i = 1; i < route.size(); ++i) drawn += glm::length(route[i] - route[i - 1]);
  for (size_t i = 0; i < _trail.size(); ++i) {
    const float s = float(i + 1) * _trailSpacing;
    if (s > drawn || !_trail[i]) break;
    _trail[i]->gameObject().SetActive(true);
    Engine::GetRectTransform(_trail[i]->gameObject()).SetAnchoredPosition(along(route, s / std::max(drawn, 1e-3f)));
    _trail[i]->SetAlpha(0.6f * fade);
  }
  // Every car's dot sets off from its start at once: the taught car's and every other's.
  std::vector<std::pair<const Car*, const std::vector<Vec2>*>> lines{{taughtCar(), &route}};
  for (const GhostRoute& g : _ghostRoutes) lines.push_back({g.car.get(), &g.points});
  for (size_t i = 0; i < _ghosts.size(); ++i) {
    Engine::UI::Image* dot = _ghosts[i];
    if (!dot) continue;
    if (i >= lines.size() || !lines[i].first) continue;
    dot->transform().parent()->gameObject().SetActive(true);
    Engine::GetRectTransform(dot->transform().parent()->gameObject()).SetAnchoredPosition(along(*lines[i].second, k));
    const Engine::Color c = GameColorExtension::GetColor(lines[i].first->bodyColor());
    dot->color = {c.r, c.g, c.b, fade};
    if (auto* back = dot->transform().parent()->gameObject().GetComponent<Engine::UI::Image>()) back->SetAlpha(fade);
  }
  // The parked car is sent back: the rewind sign pulses over where it stood.
  if (_rewind && !_ghostRoutes.empty()) {
    _rewind->gameObject().SetActive(true);
    Engine::GetRectTransform(_rewind->gameObject()).SetAnchoredPosition(_ghostRoutes.front().parkedAt + Vec2(0, 110));
    const float pulse = 1 + 0.12f * std::sin(t * 9);
    _rewind->transform().SetLocalScale({pulse, pulse, 1});
    _rewind->SetAlpha(fade);
  }
}

namespace {
// A circle of an arrow turning back on itself, the rewind sign of the replay lesson.
Engine::SpritePtr RewindSprite() {
  static Engine::RunValue<Engine::SpritePtr> s;
  if (s.value) return s.value;
  const Engine::Color ink{0.13f, 0.16f, 0.3f, 1}, white{1, 1, 1, 1};
  s.value = Shapes::ToSprite(
      Shapes::Paint(128,
                    [&](Vec2 p, float px) {
                      const float disc = glm::length(p) - 0.95f;
                      Engine::Color out{white.r, white.g, white.b, Shapes::Coverage(disc, px)};
                      // Most of a ring, open at the top right, and a head at its top end pointing on
                      // round: the ring is drawn about "up" turned to point down-left.
                      const float c = std::cos(-2.356f), sn = std::sin(-2.356f);
                      const Vec2 q{c * p.x - sn * p.y, sn * p.x + c * p.y};
                      float d = Shapes::ArcDistance(q, {0, 0}, 0.5f, 2.3f, 0.11f);
                      const Vec2 a{-0.04f, 0.8f}, b{-0.04f, 0.24f}, e{0.3f, 0.52f};
                      auto side = [](Vec2 x, Vec2 u, Vec2 v) {
                        const Vec2 t = v - u, n = glm::normalize(Vec2{t.y, -t.x});
                        return glm::dot(x - u, n);
                      };
                      const float s1 = side(p, a, b), s2 = side(p, b, e), s3 = side(p, e, a);
                      d = std::min(d, std::min(std::max({s1, s2, s3}), std::max({-s1, -s2, -s3})));
                      return Shapes::Over(Engine::Color{ink.r, ink.g, ink.b, Shapes::Coverage(d, px)}, out);
                    }),
      "tutorial-rewind");
  return s.value;
}
}  // namespace

DrawingTutorial* BuildDrawingTutorial(Engine::Transform* canvas) {
  Engine::Object* root = Build::Node(canvas, "Tutorial", UiRect::Fill());
  auto& tutorial = root->AddComponent<DrawingTutorial>();
  // The caption keeps to the room the level is framed into, off the top bar and the buttons
  // (the bands are the same on every screen shape).
  const float h = PlayScreenLayout::CanvasHeight({PlayScreenLayout::kCanvasWidth, 1920});
  const Engine::Rect free = PlayScreenLayout::FreeArea(h, false);
  tutorial._topReserved = h - (free.y + free.height);
  tutorial._bottomReserved = free.y;
  // The trail under the hand, the hand over it, the caption over both.
  Engine::Object* trail = Build::Node(&root->transform(), "Trail", UiRect::Fill());
  for (int i = 0; i < 40; ++i) {
    auto& dot = Build::Image(&trail->transform(), "Dot", {.size = {26, 26}},
                             {.color = {1, 1, 1, 0.9f}, .sprite = Shapes::Circle()});
    tutorial._trail.push_back(&dot);
    dot.gameObject().SetActive(false);
  }
  Engine::Object* ghosts = Build::Node(&root->transform(), "Ghosts", UiRect::Fill());
  for (int i = 0; i < 4; ++i) {
    auto& back = Build::Image(&ghosts->transform(), "Ghost", {.size = {64, 64}}, {.sprite = Shapes::Circle()});
    tutorial._ghosts.push_back(&Build::Image(&back.transform(), "Dot", {.size = {46, 46}}, {.sprite = Shapes::Circle()}));
    back.gameObject().SetActive(false);
  }
  tutorial._rewind = &Build::Image(&root->transform(), "Rewind", {.size = {120, 120}}, {.sprite = RewindSprite()});
  tutorial._rewind->gameObject().SetActive(false);
  Engine::Object* hand = Build::Node(&root->transform(), "Hand", {.size = {230, 230}});
  Engine::RectTransform& handRect = Engine::GetRectTransform(*hand);
  handRect.SetPivot({LevelArt::kHandTipX, LevelArt::kHandTipY});
  hand->transform().SetLocalEulerAngles({0, 0, 14});
  tutorial._hand = &handRect;
  tutorial._handImage = &Build::AddImage(*hand, {.sprite = LevelArt::Hand()});

  Engine::Object* caption = Build::Node(&root->transform(), "Caption", {.size = {760, 170}});
  Build::Image(&caption->transform(), "Shadow", {.position = {0, -8}, .size = {790, 190}},
               {.color = {0, 0, 0, 0.3f}, .sprite = Shapes::Shadow(20)});
  Build::Image(&caption->transform(), "Plate", UiRect::Fill(),
               {.color = {0.13f, 0.16f, 0.3f, 0.88f}, .sprite = Shapes::RoundedRect(60)});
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
