/*
 * Plays keyframed clips on an object and the objects below it. Play selects a state, Bind resolves
 * the clip's track paths to objects, and ManualUpdate then advances the time, poses those objects
 * through Apply and reports the events passed through FireEvents. Apply and FireEvents read the
 * current state's clip unchecked, so their callers first make sure that there is one. Event
 * handlers may call Play themselves; a play counter lets the update in progress notice this and
 * stop.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"

namespace Engine {

namespace {

std::vector<Animator::ColorSetter>& ColorSetters() {
  static std::vector<Animator::ColorSetter> v;
  return v;
}

void SetColor(Object& o, const Color& c) {
  // Setters are asked newest first, so a later registration can take over objects an earlier one
  // would handle. The built-in colouring runs only when none of them returns true.
  for (auto it = ColorSetters().rbegin(); it != ColorSetters().rend(); ++it)
    if ((*it)(o, c)) return;
  if (auto* sr = o.GetComponent<SpriteRenderer>()) {
    sr->color = c;
  } else if (auto* r = o.GetComponent<RendererComponent>()) {
    if (MaterialPtr m = r->material()) m->color = c;
  }
}

}  // namespace

AnimationTrack& AnimationTrack::Key(float time, const Vec4& v) {
  AnimationKey k{time, v};
  // Inserting after keys of equal time keeps them in the order they were added. Evaluate relies on
  // this sorting for its binary search.
  auto pos = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimationKey& e) { return t < e.time; });
  keys.insert(pos, k);
  return *this;
}

Vec4 AnimationTrack::Evaluate(float time) const {
  if (keys.empty()) return Vec4(0);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The two early returns leave a time strictly inside the key range, so there is a key on both
  // sides and `hi - 1` is valid. With keys at 1 and 3, time 1.5 gives a span of 2 and a fraction
  // of 0.25.
  auto hi = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimationKey& e) { return t < e.time; });
  auto lo = hi - 1;
  if (property == AnimatedProperty::Active) return lo->value;  // the flag holds until its next key
  const float span = hi->time - lo->time;
  const float f = span > 0 ? (time - lo->time) / span : 1.0f;
  return lo->value + (hi->value - lo->value) * f;
}

AnimationTrack& AnimationClip::AddTrack(std::string path, AnimatedProperty property) {
  tracks.push_back(AnimationTrack{std::move(path), property, {}});
  // The reference points into the vector, so adding another track can invalidate it; finish the
  // keys of one track before adding the next.
  return tracks.back();
}

AnimationClip& AnimationClip::AddEvent(float time, std::string function, std::string stringParameter) {
  AnimationEvent e{time, std::move(function), std::move(stringParameter), 0};
  auto pos = std::upper_bound(events.begin(), events.end(), time,
                              [](float t, const AnimationEvent& x) { return t < x.time; });
  events.insert(pos, std::move(e));
  return *this;
}

Animator::Animator() = default;

void Animator::AddColorSetter(ColorSetter setter) { ColorSetters().push_back(std::move(setter)); }

void Animator::Awake() { SetDriven(DriveUpdate); }

void Animator::Start() {
  // A Play made before Start wins over the default state.
  if (current_ || states_.empty()) return;
  Play(defaultState_.empty() ? states_.front()->name : defaultState_);
}

void Animator::Update() {
  if (manualUpdate) return;
  ManualUpdate(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

AnimatorState& Animator::AddState(std::string name, AnimationClipPtr clip, float stateSpeed, std::string next) {
  for (auto& s : states_)
    if (s->name == name) {
      s->clip = std::move(clip);
      s->speed = stateSpeed;
      s->next = std::move(next);
      // The state is changed in place, so `current_` stays valid, but the targets must be matched
      // to the new clip's tracks. The time reached is kept.
      if (s.get() == current_) Bind();
      return *s;
    }
  // Each state has its own allocation, so `current_` survives growth of the vector.
  states_.push_back(std::make_unique<AnimatorState>(AnimatorState{std::move(name), std::move(clip), stateSpeed, std::move(next)}));
  return *states_.back();
}

const AnimatorState* Animator::FindState(const std::string& name) const {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

const std::string& Animator::currentStateName() const {
  static const std::string none;
  return current_ ? current_->name : none;
}

float Animator::normalizedTime() const {
  if (!current_ || !current_->clip) return 0;
  return time_ / std::max(current_->clip->length, 1e-4f);
}

bool Animator::Play(const std::string& stateName, float normalizedTime) {
  AnimatorState* found = nullptr;
  for (auto& s : states_)
    if (s->name == stateName) found = s.get();
  if (!found) {
    Log::Error("Animator.Play: no state \"" + stateName + "\" on " + gameObject().name());
    return false;
  }
  current_ = found;
  // Counts restarts of the same state too, which comparing state pointers would miss.
  ++playCount_;
  freshStart_ = true;
  time_ = 0;
  Bind();
  if (current_->clip) {
    // The whole part is kept for looping clips: 1.5 on a 2 second loop stores 3 seconds and shows
    // the pose at 1 second.
    time_ = std::max(normalizedTime, 0.0f) * std::max(current_->clip->length, 1e-4f);
    const float len = std::max(current_->clip->length, 1e-4f);
    Apply(current_->clip->loop ? std::fmod(time_, len) : std::min(time_, len));
  }
  return true;
}

void Animator::Bind() {
  targets_.clear();
  if (!current_ || !current_->clip) return;
  for (const AnimationTrack& t : current_->clip->tracks) {
    Transform* tr = t.path.empty() ? &transform() : transform().Find(t.path);
    if (!tr) Log::Warning("Animator: no object at \"" + t.path + "\" below " + gameObject().name());
    // A missing object still takes an empty slot, because Apply pairs targets with tracks by
    // index.
    targets_.emplace_back(tr ? &tr->gameObject() : nullptr);
  }
}

void Animator::Apply(float clipTime) {
  const AnimationClip& clip = *current_->clip;
  for (size_t i = 0; i < clip.tracks.size() && i < targets_.size(); ++i) {
    Object* o = targets_[i].get();
    const AnimationTrack& t = clip.tracks[i];
    if (!o || t.keys.empty()) continue;
    const Vec4 v = t.Evaluate(clipTime);
    switch (t.property) {
      case AnimatedProperty::LocalPosition:
        o->transform().SetLocalPosition(Vec3(v));
        break;
      case AnimatedProperty::LocalEulerAngles:
        o->transform().SetLocalEulerAngles(Vec3(v));
        break;
      case AnimatedProperty::LocalScale:
        o->transform().SetLocalScale(Vec3(v));
        break;
      case AnimatedProperty::Color:
        SetColor(*o, Color(v.x, v.y, v.z, v.w));
        break;
      case AnimatedProperty::Active:
        if (o != &gameObject()) o->SetActive(v.x > 0.5f);  // switching itself off would stop the clip
        break;
    }
  }
}

// Covers the times after `from` up to and including `to`, so an event on the border of two updates
// fires once. `includeFrom` adds the start itself, without which an event at time 0 would be lost
// on entering a state.
void Animator::FireEvents(float from, float to, bool includeFrom) {
  const AnimationClip& clip = *current_->clip;
  if (clip.events.empty() || to < from) return;
  const uint64_t generation = playCount_;
  const float len = std::max(clip.length, 1e-4f);
  // Walk the cycles the interval touches (one, unless a looping clip wrapped).
  const int firstCycle = clip.loop ? int(std::floor(from / len)) : 0;
  const int lastCycle = clip.loop ? int(std::floor(to / len)) : 0;
  for (int cycle = firstCycle; cycle <= lastCycle; ++cycle) {
    for (const AnimationEvent& e : clip.events) {
      // Puts the event on the unwrapped time line. For a 2 second loop going from 1.5 to 2.75, an
      // event at 0.5 is tried at 0.5, which is too early, and at 2.5, which fires.
      const float at = e.time + float(cycle) * len;
      const bool after = includeFrom ? at >= from : at > from;
      if (!after || at > to) continue;
      if (!clip.loop && e.time > len) continue;
      if (onEvent) onEvent(e);
      for (auto* r : gameObject().GetComponents<IAnimationEventReceiver>()) r->OnAnimationEvent(e);
      // Tested after the receivers' loop, so they all hear this event even if one of them switches
      // state; the old clip's later events are dropped.
      if (generation != playCount_ || !current_) return;  // a handler switched the state
    }
  }
}

void Animator::ManualUpdate(float dt) {
  if (!current_ || !current_->clip) return;
  const AnimationClip& clip = *current_->clip;
  const float len = std::max(clip.length, 1e-4f);
  // A negative speed or `dt` gives a step of zero: clips stand still rather than run backwards.
  const float step = std::max(dt * speed * current_->speed, 0.0f);
  const float from = time_;
  float to = time_ + step;
  if (!clip.loop) to = std::min(to, len);
  time_ = to;
  // The pose is set before events fire, so handlers see the objects as they are at the new time.
  Apply(clip.loop ? std::fmod(to, len) : to);
  const uint64_t generation = playCount_;
  const bool fresh = freshStart_;
  // Cleared before the events fire, so that a Play from a handler can set it again for its own
  // state.
  freshStart_ = false;
  FireEvents(from, to, fresh);
  // A handler's choice of state takes precedence over `next`.
  if (generation != playCount_) return;
  // Time beyond the end is not carried over: at 0.9 of a 1 second clip, a step of 0.3 stops at 1.0
  // and the next state starts at 0.
  if (!clip.loop && to >= len && !current_->next.empty()) Play(current_->next);
}

Component* Animator::CloneTo(Object& target) const {
  auto& copy = target.AddComponent<Animator>();
  copy.speed = speed;
  copy.useUnscaledTime = useUnscaledTime;
  copy.manualUpdate = manualUpdate;
  copy.onEvent = onEvent;
  copy.defaultState_ = defaultState_;
  // States are copied but share their clips. The current state and time are left out, so the copy
  // does not resume where this one is.
  for (auto& s : states_) copy.states_.push_back(std::make_unique<AnimatorState>(*s));
  return &copy;
}

}  // namespace Engine
