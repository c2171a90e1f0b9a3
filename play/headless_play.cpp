/*
 * Plays the game without a person, either by drawing a level's own hint lines or by replaying a
 * script of pointer events and undos. Both players act once per BeforeFrame call and put their
 * touches into the current app's event system, so the game handles them as input. They see the
 * game through PlayTarget, which has one adapter for the level host and one for the play screen.
 * The autoplayer works through planning, pressing, moving, releasing and waiting for the clear,
 * while the script player walks a list sorted by frame number.
 */
#include "play/headless_play.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "engine/core.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "core/core.h"
#include "sdk/ads/house_ad_view.h"
#include "sdk/ads/local_ad_network.h"
#include "services/ad_service.h"
#include "services/system_service.h"
#include "level/car.h"
#include "level/level.h"
#include "level/vehicle.h"
#include "play/game_scene_manager.h"
#include "play/level_host.h"

namespace Bayline {

namespace {

// Null when no app is current, so callers check the result each frame.
Engine::EventSystem* Events() {
  auto* app = Engine::App::current();
  return app ? &app->events() : nullptr;
}

// Points along the polyline, `step` apart, always ending on its last point.
std::vector<Engine::Vec3> Resample(const std::vector<Engine::Vec3>& line, float step) {
  // The loop ends only for a positive step. With step 1 and corners at x = 0, 2.5 and 4 the result
  // is 0, 1, 2, 3, 4: the corner at 2.5 is not emitted.
  std::vector<Engine::Vec3> out;
  if (line.empty()) return out;
  out.push_back(line.front());
  for (size_t i = 1; i < line.size(); ++i) {
    // Measured from the last point emitted, not from the previous corner, so a remainder shorter
    // than a step carries over into the next segment.
    Engine::Vec3 a = out.back(), b = line[i];
    float d = glm::length(b - a);
    while (d > step) {
      a += (b - a) * (step / d);
      out.push_back(a);
      d = glm::length(b - a);
    }
  }
  // The tolerance avoids repeating the end point when the last full step already landed on it.
  if (glm::length(out.back() - line.back()) > 1e-4f) out.push_back(line.back());
  return out;
}

// Holds a reference only, so the level host must outlive it.
class HostTarget final : public PlayTarget {
 public:
  explicit HostTarget(LevelHost& h) : host(h) {}
  Level* level() const override { return host.level(); }
  bool playing() const override { return host.state() == ILevelOwner::State::Game; }
  int levelIndex() const override { return host.levelIndex(); }
  std::string levelName() const override { return host.levelName(); }
  int clearedCount() const override { return host.clearedCount(); }
  void Undo() override { host.Undo(); }
  LevelHost& host;
};

class PlayScreenTarget final : public PlayTarget {
 public:
  explicit PlayScreenTarget(GameSceneManager& m) : manager(m) {}
  Level* level() const override { return manager.level(); }
  // The title takes every touch until it closes (headless, it taps itself; see Title).
  bool playing() const override { return manager.state() == ILevelOwner::State::Game && !manager.title(); }
  int levelIndex() const override { return manager.levelIndexInBundle(); }
  // Empty while there is no level, since failure messages ask for the name between levels too.
  std::string levelName() const override {
    Level* l = manager.level();
    return l ? l->gameObject().name() : std::string();
  }
  int clearedCount() const override { return manager.clearedCount(); }
  void Undo() override { manager.Undo(); }
  // The autoplayer calls this once for each level it meets, before planning strokes, so a
  // challenge offer on screen is accepted first.
  void Settle() override {
    if (ChallengeUi* ui = manager.challengeUi(); ui && ui->visible()) ui->Accept();
  }
  GameSceneManager& manager;
};

}  // namespace

// The adapter refers to the manager without owning it. The autoplayer keeps one for its whole
// life; the script player makes a new one for each frame.
std::unique_ptr<PlayTarget> PlayTarget::Of(GameSceneManager& manager) {
  return std::make_unique<PlayScreenTarget>(manager);
}

std::unique_ptr<PlayTarget> PlayTarget::Of(LevelHost& host) { return std::make_unique<HostTarget>(host); }

// A level count of zero or less sets no target, so the run then ends only on a failure.
Autoplayer::Autoplayer(LevelHost& host, int levels) : host_(PlayTarget::Of(host)), target_(levels) {}

Autoplayer::Autoplayer(GameSceneManager& manager, int levels) : host_(PlayTarget::Of(manager)), target_(levels) {}

Autoplayer::~Autoplayer() = default;

// Gives each usable hint line to one car, in hint order, and turns it into a stroke. A car taken
// by an earlier hint is not offered to a later one, so the order of the hints can change the
// pairing.
std::vector<Autoplayer::Stroke> Autoplayer::PlanStrokes(const Level& level) {
  std::vector<Stroke> strokes;
  std::vector<const Car*> used;
  const Engine::Transform& root = level.transform();
  for (const auto& hint : level._hintLines) {
    if (hint.points.empty() || level.IsForAuto(hint)) continue;
    // Hint points are flat and local to the level: their y becomes z before the level's transform
    // is applied.
    Engine::Vec3 first = root.TransformPoint({hint.points[0].x, 0, hint.points[0].y});
    // The line belongs to the nearest car the player can draw for that has no line yet.
    const Car* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const Car* car : level.cars()) {
      if (!car->vehicle() || car->vehicle()->isAuto() || std::find(used.begin(), used.end(), car) != used.end())
        continue;
      Engine::Vec3 p = car->transform().position();
      // Squared distance on the ground plane, enough for comparing: a car 3 across and 4 along
      // scores 25. Height is ignored.
      float d = (p.x - first.x) * (p.x - first.x) + (p.z - first.z) * (p.z - first.z);
      if (d < bestDistance) {
        bestDistance = d;
        best = car;
      }
    }
    if (!best) continue;
    used.push_back(best);
    std::vector<Engine::Vec3> line;
    // The stroke starts at the car's own position instead of the hint's first point, so the press
    // is made where the car stands.
    Engine::Vec3 start = best->transform().position();
    line.push_back({start.x, 0, start.z});
    for (const auto& p : hint.points) line.push_back(root.TransformPoint({p.x, 0, p.y}));
    Stroke s;
    // Each stroke gets its own finger, numbered from 0, because all of them are drawn at the same
    // time.
    s.pointerId = int(strokes.size());
    s.points = Resample(line, kStepPerFrame);
    strokes.push_back(std::move(s));
  }
  return strokes;
}

// Each call makes at most one move in the sequence and returns, so input is spread over frames.
// The order of the checks matters: timeout, clears, ads, a new level, then the strokes.
void Autoplayer::BeforeFrame() {
  if (done_) return;
  Engine::EventSystem* events = Events();
  if (!events) return;
  // A zero frame time counts as a sixtieth of a second, so the timeouts still advance.
  const float dt = Engine::Time::deltaTime > 0 ? Engine::Time::deltaTime : 1.0f / 60.0f;
  // The timer grows only while nothing can be played, and any playable frame resets it. Time spent
  // behind an ad counts as well if play has stopped.
  if (host_->level() && host_->playing()) {
    between_ = 0;
  } else if ((between_ += dt) > kBetweenLevelsTimeout) {
    failure_ = "after " + host_->levelName() + " no level to play for " + std::to_string(int(kBetweenLevelsTimeout)) +
               " s: the game waits on something (offline, on the no-connection window)";
    done_ = true;
    return;
  }
  // Clears count first: once the run's levels are played it ends, whatever ad shows next.
  if (host_->clearedCount() > seenClears_) {
    // Adds the difference since the last look, so several clears between two calls all count.
    cleared_ += host_->clearedCount() - seenClears_;
    seenClears_ = host_->clearedCount();
    HoldDragThreshold(*events, false);
    step_ = -1;
    strokes_.clear();
    if (target_ > 0 && cleared_ >= target_) {
      done_ = true;
      return;
    }
  }
  if (AnswerAd(*events)) return;
  Level* level = host_->level();
  if (!level || !host_->playing()) return;
  // Either change marks a new level: the same index can be loaded again as a new object, and a new
  // object can reuse an old address.
  if (level != preparedLevel_ || host_->levelIndex() != preparedIndex_) {
    host_->Settle();
    preparedLevel_ = level;
    preparedIndex_ = host_->levelIndex();
    settle_ = kSettleFrames;
    HoldDragThreshold(*events, false);
    step_ = -1;
    waited_ = 0;
    strokes_ = PlanStrokes(*level);
    if (strokes_.empty()) {
      failure_ = host_->levelName() + ": no hint line for a car the player draws";
      done_ = true;
      return;
    }
  }
  // The frame that planned the strokes already counts as the first of the settling frames.
  if (settle_ > 0) {
    --settle_;
    return;
  }
  // step_ is -1 before the press and afterwards the index of the next point. With strokes of 3 and
  // 5 points, both press at point 0; the short one moves on steps 1 and 2 and lifts on step 3,
  // while the long one moves up to step 4 and lifts on step 5. Waiting for the clear begins at
  // step 6.
  size_t longest = 0;
  for (const auto& s : strokes_) longest = std::max(longest, s.points.size());
  if (step_ < 0) {
    HoldDragThreshold(*events, true);
    for (const auto& s : strokes_) events->InjectPointerDownAtWorld(s.pointerId, s.points.front());
    step_ = 1;
    return;
  }
  if (size_t(step_) <= longest) {
    for (const auto& s : strokes_) {
      if (size_t(step_) < s.points.size()) events->InjectPointerMoveAtWorld(s.pointerId, s.points[size_t(step_)]);
      else if (size_t(step_) == s.points.size()) events->InjectPointerUpAtWorld(s.pointerId, s.points.back());
    }
    // Every move has been delivered by now; the last ups, still queued, need no threshold.
    if (size_t(step_++) == longest) HoldDragThreshold(*events, false);
    return;
  }
  // Reached only after the strokes are finished, with the level still playing and no ad in the
  // way, so only such frames count towards the timeout.
  waited_ += dt;
  if (waited_ > kClearTimeout) {
    failure_ = host_->levelName() + ": not cleared " + std::to_string(int(kClearTimeout)) +
               " s after drawing its hint lines";
    done_ = true;
  }
}

namespace {
constexpr int kAdPointer = 31;  // apart from the drawing fingers

Engine::Vec2 ScreenCentre(Engine::Object& o) {
  Engine::Vec3 c[4];
  Engine::GetRectTransform(o).GetWorldCorners(c);
  return Engine::RectTransformUtility::WorldToScreenPoint(nullptr, (c[0] + c[2]) * 0.5f);
}
// One event per line: a handful of short fields.
constexpr Engine::BoundedJson::Limits kLineLimits{
    .maxBytes = 4096, .maxDepth = 4, .maxValues = 256, .maxEntries = 64, .maxStringBytes = 256};
}  // namespace

// With the threshold at 0 even a tiny move starts a drag. The saved value doubles as the "held"
// flag, so repeated calls do nothing: if it was 10, a second hold does not save the 0, and a
// release brings back 10.
void Autoplayer::HoldDragThreshold(Engine::EventSystem& events, bool hold) {
  if (hold && !heldDragThreshold_) {
    heldDragThreshold_ = events.pixelDragThreshold;
    events.pixelDragThreshold = 0;
  } else if (!hold && heldDragThreshold_) {
    events.pixelDragThreshold = *heldDragThreshold_;
    heldDragThreshold_.reset();
  }
}

// Taps over two frames, pressing in one and lifting in the next at the same place. Returns true
// when the ad takes this frame, which keeps the autoplayer from drawing.
bool Autoplayer::AnswerAd(Engine::EventSystem& events) {
  if (adTapDown_) {
    events.InjectPointerUp(kAdPointer, adTapAt_);
    adTapDown_ = false;
    return true;
  }
  // Headless runs close the house ads by themselves.
  if (Engine::Platform::headless || !Core::instance || !Core::instance->SystemService()) return false;
  auto* service = dynamic_cast<Quillon::HyperCasual::AdService*>(Core::instance->SystemService()->adService);
  if (!service) return false;
  Engine::Object* target = nullptr;
  // The emergency button goes first; the ad's own close button is looked for only when that one is
  // not showing.
  if (auto* next = service->emergencyNextButton.get(); next && next->gameObject().activeInHierarchy()) {
    target = &next->gameObject();
  } else if (auto* network = dynamic_cast<Sdk::LocalAdNetwork*>(service->mediation)) {
    Sdk::HouseAdView* ad = network->houseAd();
    // An interstitial need only be closable, but other kinds must also have earned their reward,
    // so the tap does not cut them short.
    const bool watched = ad && ad->closable() && (ad->kind() == Sdk::HouseAdKind::Interstitial || ad->rewardEarned());
    if (watched && ad->closeButton()) target = &ad->closeButton()->gameObject();
  }
  // With nothing to tap yet, an ad that is still playing holds the autoplayer back.
  if (!target) return service->AdPlaying();
  adTapAt_ = ScreenCentre(*target);
  events.InjectPointerDown(kAdPointer, adTapAt_);
  adTapDown_ = true;
  return true;
}

// Reads one event, such as {"frame": 10, "type": "down", "id": 0, "x": 100, "y": 200}. The output
// is written only when the whole line is accepted; otherwise the error says why.
bool ScriptPlayer::ParseLine(const std::string& line, Entry& out, std::string& error) {
  using namespace Data::JsonFields;
  nlohmann::json j;
  if (std::string why; !Engine::BoundedJson::Parse(line, kLineLimits, j, &why)) {
    error = "the line " + why;
    return false;
  }
  // Strict: a field of the wrong type refuses the line (the others still play).
  try {
    if (!j.is_object()) throw FieldError("not an object");
    const Reader<nlohmann::json> f(j, Mode::Strict);
    Entry e;
    if (!f.Read("frame", e.frame, {0, 100000000})) throw FieldError("no integer \"frame\"");
    std::string type;
    f.Read("type", type, 16);
    if (type == "down") e.type = Entry::Type::Down;
    else if (type == "move") e.type = Entry::Type::Move;
    else if (type == "up") e.type = Entry::Type::Up;
    else if (type == "undo") e.type = Entry::Type::Undo;
    else throw FieldError("\"type\" is not down, move, up or undo");
    // An undo has no finger or position, so those fields are not looked at.
    if (e.type != Entry::Type::Undo) {
      f.Read("id", e.id, {-3, 63});
      constexpr NumberRange kCoordinate{-1e6, 1e6};
      // A world position takes precedence: when it is present, x and y are not read.
      if (const nlohmann::json* w = f.Array("world")) {
        if (w->size() != 3) throw FieldError("\"world\" is not [x, y, z]");
        double p[3] = {};
        for (size_t k = 0; k < 3; ++k)
          if (std::string bad = ToNumber((*w)[k], kCoordinate, p[k]); !bad.empty())
            f.Problem("world[" + std::to_string(k) + "]", bad);
        e.world = true;
        e.position = {float(p[0]), float(p[1]), float(p[2])};
      } else {
        double x = 0, y = 0;
        const bool hasX = f.Read("x", x, kCoordinate), hasY = f.Read("y", y, kCoordinate);
        if (!hasX || !hasY) throw FieldError("no \"x\" and \"y\"");
        e.position = {float(x), float(y), 0};
      }
    }
    out = e;
    return true;
  } catch (const FieldError& ex) {
    error = ex.what();
    return false;
  }
}

bool ScriptPlayer::Load(const std::string& path) {
  std::error_code ec;
  // Checked first because on some platforms a folder opens as a stream without error and just
  // yields no lines.
  if (std::filesystem::is_directory(path, ec)) {
    Engine::Log::Error("Script: " + path + " is a folder, not a script");
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    Engine::Log::Error("Script: cannot read " + path);
    return false;
  }
  std::string line;
  int number = 0;
  int bad = 0;
  std::string firstBad;
  while (std::getline(in, line)) {
    // Blank lines are counted before being skipped, so the reported number matches the file.
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Entry e;
    std::string error;
    if (ParseLine(line, e, error)) {
      // Only the first bad line's message is kept; the later ones are just counted.
      entries_.push_back(e);
    } else if (bad++ == 0) {
      firstBad = "line " + std::to_string(number) + ": " + error;
    }
  }
  const std::string badLines =
      (bad == 1 ? std::string("1 bad line") : std::to_string(bad) + " bad lines") + "; the first, " + firstBad;
  // Bad lines fail the load only if no event was read. A file of blank lines alone loads as a
  // script with nothing to play.
  if (bad > 0 && entries_.empty()) {
    Engine::Log::Error("Script: " + path + " holds no event (" + badLines + ")");
    return false;
  }
  if (bad > 0) Engine::Log::Warning("Script: " + path + ": skipped " + badLines);
  // Events play in frame order; lines of one frame keep their order in the file.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
  return true;
}

void ScriptPlayer::BeforeFrame(LevelHost* host) {
  std::unique_ptr<PlayTarget> target = host ? PlayTarget::Of(*host) : nullptr;
  BeforeFrame(target.get());
}

void ScriptPlayer::BeforeFrame(GameSceneManager* manager) {
  std::unique_ptr<PlayTarget> target = manager ? PlayTarget::Of(*manager) : nullptr;
  BeforeFrame(target.get());
}

// Plays what is due up to the current frame: at frame 3 an entry for frame 3 plays and one for
// frame 4 waits. Relies on the entries being sorted, since it stops at the first one not yet due.
void ScriptPlayer::BeforeFrame(PlayTarget* host) {
  Engine::EventSystem* events = Events();
  for (; next_ < entries_.size() && entries_[next_].frame <= frame_; ++next_) {
    const Entry& e = entries_[next_];
    if (e.type == Entry::Type::Undo) {
      // Undo goes straight to the target, so it works even without an event system. With no target
      // it is passed over, not kept for later.
      if (host) host->Undo();
      continue;
    }
    // Pointer events that fall due without an event system are dropped, since the index moves on
    // regardless.
    if (!events) continue;
    Engine::Vec2 screen(e.position.x, e.position.y);
    switch (e.type) {
      case Entry::Type::Down:
        e.world ? events->InjectPointerDownAtWorld(e.id, e.position) : events->InjectPointerDown(e.id, screen);
        break;
      case Entry::Type::Move:
        e.world ? events->InjectPointerMoveAtWorld(e.id, e.position) : events->InjectPointerMove(e.id, screen);
        break;
      case Entry::Type::Up:
        e.world ? events->InjectPointerUpAtWorld(e.id, e.position) : events->InjectPointerUp(e.id, screen);
        break;
      default: break;
    }
  }
  // Counts every call, even with no target or nothing due, so script frames are numbered by calls
  // and not by time.
  ++frame_;
}

}  // namespace Bayline
