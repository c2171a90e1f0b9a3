/*
 * Plays values over time. A factory such as Move or To builds a node holding its settings, start,
 * end and setter, and adds it to the current TweenManager, so a manager has to exist first. Each
 * Update picks the nodes of its update type, turns frame time into a loop index and a position,
 * and passes both through the ease to the setter. A sequence is itself a node: it owns its
 * children and drives them with absolute times, while the manager skips them. Handles share the
 * nodes and check the killed flag, and dead nodes are dropped once the outermost manager pass
 * ends.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace Engine {

// ---------------------------------------------------------------------------------------------
// Eases

namespace Eases {
namespace {
// Four parabolas that meet at height 1. The first reaches 1 at t = 1/2.75; the others have half
// widths of 0.5, 0.25 and 0.125 over 2.75, so each rises 0.25, 0.0625 and 0.015625 above its
// lowest point, which is why 0.75, 0.9375 and 0.984375 are added.
float BounceOut(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}
}  // namespace

// Maps progress t, clamped to [0, 1], to an eased value. The result may leave that range: the Back
// and Elastic eases pass their ends on purpose, so callers must not assume a bounded result. Only
// the Back eases read s.
float Evaluate(Ease ease, float t, float s) {
  using std::pow;
  constexpr float pi = Math::kPi;
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * pi / 2);
    case Ease::OutSine: return std::sin(t * pi / 2);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return pow(t, 4.0f);
    case Ease::OutQuart: return 1 - pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * pow(t, 4.0f) : 1 - pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint: return pow(t, 5.0f);
    case Ease::OutQuint: return 1 - pow(1 - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * pow(t, 5.0f) : 1 - pow(-2 * t + 2, 5.0f) / 2;
    // The power is 2^-10 at t = 0, not 0, so the end point is returned by hand; otherwise the
    // tween would start with a small jump. OutExpo does the same at t = 1.
    case Ease::InExpo: return t <= 0 ? 0 : pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t >= 1 ? 1 : 1 - pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return t < 0.5f ? pow(2.0f, 20 * t - 10) / 2 : (2 - pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InBack: return (s + 1) * t * t * t - s * t * t;
    // With s = 1 and t = 0.75, u is -0.25 and the result is 1 - 0.03125 + 0.0625 = 1.03125, so the
    // value runs past its end before it settles.
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      float c = s * 1.525f;
      return t < 0.5f ? (4 * t * t * ((c + 1) * 2 * t - c)) / 2
                      : (pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    // Both ends are pinned because the decaying sine is not exactly 0 at the far end: at t = 0 the
    // formula gives about -0.0005.
    case Ease::InElastic:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return -pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * pi / 3));
    case Ease::OutElastic:
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      return pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * pi / 3)) + 1;
    case Ease::InOutElastic: {
      if (t <= 0) return 0;
      if (t >= 1) return 1;
      float c = 2 * pi / 4.5f;
      return t < 0.5f ? -(pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                      : (pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
    }
    case Ease::InBounce: return 1 - BounceOut(1 - t);
    case Ease::OutBounce: return BounceOut(t);
    // Each half is a full bounce at half size. At t = 0.25 the inner call is BounceOut(0.5) =
    // 0.765625, giving (1 - 0.765625) / 2, about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
  }
  return t;
}
}  // namespace Eases

// ---------------------------------------------------------------------------------------------
// Tween nodes

namespace detail {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// One tween or sequence. Time is kept as (loop index, position within the loop) rather than
/// as one growing float, so an infinite loop keeps its precision however long it runs.
///
/// Subclasses implement Render: show the state at (loop, pos) having been at (prevLoop, prevPos).
/// Plain values only look at the new position; a sequence needs both to know what it crossed.
struct TweenNode {
  virtual ~TweenNode() = default;

  // Settings.
  float duration = 0;  // one loop
  // Kept apart from delayLeft, which counts down, so that Restart can load the full delay again.
  float delay = 0;
  // Negative means endless. setLoops turns 0 into 1 and anything below -1 into -1.
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = Eases::kBackOvershoot;
  // When set, replaces ease and overshoot; setEase clears it so that the named ease takes effect.
  std::function<float(float)> curve;
  UpdateType updateType = UpdateType::Normal;
  bool ignoreTimeScale = false;
  float timeScale = 1;
  // Tells a tween that had no link from one whose link has gone null; the link alone reads the
  // same in both cases.
  bool linked = false;
  Ref<Tracked> link;
  // Compared by address and never dereferenced, so it may point at anything.
  const void* id = nullptr;
  std::function<void()> onStart, onUpdate, onComplete, onKill;

  // State.
  TweenNode* parent = nullptr;  // the sequence driving this node, which owns it
  // Says whether the manager's list holds this node. An adopted child loses it at the next sweep,
  // so IsActive asks the root instead.
  bool inManager = false;
  bool killed = false;
  bool paused = false;
  // Stays true across Rewind, so a restarted tween keeps the start values it first read and does
  // not fire onStart again.
  bool started = false;
  bool complete = false;  // at the end of the last loop; sticks once the node is dead
  bool locked = false;    // settings that change the duration are frozen
  float delayLeft = 0;
  int loop = 0;
  float pos = 0;

  bool infinite() const { return loops < 0; }
  float FullDuration() const { return infinite() ? kInfinity : duration * float(std::max(loops, 1)); }
  bool targetGone() const { return linked && !link; }
  const TweenNode* root() const {
    const TweenNode* n = this;
    while (n->parent) n = n->parent;
    return n;
  }
  // The custom curve's result is used as it comes, without clamping.
  float EaseAt(float x) const { return curve ? curve(x) : Eases::Evaluate(ease, x, overshoot); }
  /// Normalised progress within a loop after easing and the yoyo direction.
  float Progress(int l, float p) const {
    // A zero duration counts as finished, which also avoids dividing by zero.
    float x = duration > 0 ? std::clamp(p / duration, 0.0f, 1.0f) : 1.0f;
    // The flip comes before the ease, so odd loops retrace the same curve backward. With duration
    // 2, loop 1 and p = 0.5, x goes from 0.25 to 0.75.
    if (loopType == LoopType::Yoyo && (l & 1)) x = 1 - x;
    return EaseAt(x);
  }

  virtual bool isSequence() const { return false; }
  /// Reads start values; runs once, on the first update after the delay.
  virtual void Startup() {}
  // Called by Goto after loop and pos hold the new place, so user code run from here reads the new
  // elapsed time through a handle.
  virtual void Render(int prevLoop, float prevPos, int l, float p) = 0;
  /// Drops everything captured by user code, once the node is dead and nobody is inside it.
  virtual void Release() {
    onStart = onUpdate = onComplete = onKill = nullptr;
    curve = nullptr;
  }
  /// Marks this node (and its children) dead without callbacks.
  virtual void MarkKilled() { killed = true; }

  /// Puts the node at position `p` of loop `l`, firing start, update and complete.
  void Goto(int l, float p) {
    // The flags are set before any user code runs, so a getter or onStart that touches this tween
    // finds it started. Startup comes before onStart, so the start value is already read when the
    // callback runs.
    if (!started) {
      started = true;
      locked = true;
      Startup();
      if (onStart) onStart();
      if (killed) return;
    }
    // Saved before being overwritten, since a sequence needs the old place to know which entries
    // it crossed.
    int prevLoop = loop;
    float prevPos = pos;
    loop = l;
    pos = p;
    if (!targetGone()) Render(prevLoop, prevPos, l, p);
    // Setters and callbacks may kill this node, so killed is checked again after each of them and
    // nothing more fires on a dead one.
    if (killed) return;
    if (onUpdate) onUpdate();
    if (killed) return;
    // With 3 loops of 2 seconds the end is loop 2 at position 2. An endless node has no end here;
    // JumpToEnd sets complete for it.
    bool atEnd = !infinite() && l >= loops - 1 && p >= duration;
    if (atEnd && !complete) {
      complete = true;
      if (onComplete) onComplete();
    } else if (!atEnd) {
      // Moving back off the end arms onComplete again, as happens to a child when its sequence
      // runs backward in a yoyo loop.
      complete = false;
    }
  }

  /// "Go to time t" (seconds from the start of the first loop), as a parent drives a child.
  void GotoTotal(float t) {
    // With duration 2 and 3 loops, t = 5 gives loop 2 at position 1, and t = 6 or more gives loop
    // 2 at position 2. An inner boundary such as t = 4 belongs to the start of the next loop,
    // whereas Advance keeps an exact end in its own loop.
    int l;
    float p;
    // Position 0 already satisfies p >= duration, so Goto completes the node at once.
    if (duration <= 0) {
      l = std::max(loops, 1) - 1;
      p = 0;
    } else if (!infinite() && t >= duration * float(loops)) {
      l = loops - 1;
      p = duration;
    } else {
      t = std::max(t, 0.0f);
      l = int(std::floor(t / duration));
      p = t - float(l) * duration;
      // Rounding in the division can yield the loop count for a t just below the total; this
      // brings it back to the last valid loop.
      if (!infinite() && l >= loops) {
        l = loops - 1;
        p = duration;
      }
    }
    Goto(l, p);
  }

  /// Advances a top-level node by `dt` of its own time.
  void Advance(float dt) {
    // The part of dt left after the delay goes into the tween: with 0.1 left and dt = 0.25, the
    // first position is 0.15.
    if (delayLeft > 0) {
      delayLeft -= dt;
      if (delayLeft > 0) return;
      dt = -delayLeft;
      delayLeft = 0;
    }
    int l = loop;
    float p = started ? pos + dt : dt;
    if (duration <= 0) {
      l = std::max(loops, 1) - 1;
      p = 0;
      if (infinite()) loops = 1;  // an endless loop of nothing would never end
    } else if (p > duration) {
      // With duration 2 and p = 4.5, two whole loops pass and the position is 0.5. With p = 4 the
      // remainder is 0, so one loop passes and the position is 2, which lets the last loop be seen
      // at its end.
      float whole = std::floor(p / duration);
      if (p - whole * duration <= 0 && whole > 0) whole -= 1;  // an exact end stays in its loop
      int next = l + int(whole);
      // A large step past the last loop is cut to the exact end, so the final value is shown in
      // full and the surplus time is dropped.
      if (!infinite() && next >= loops) {
        l = loops - 1;
        p = duration;
      } else {
        l = next;
        p -= whole * duration;
      }
    }
    Goto(l, p);
  }

  /// Jumps to the end; for infinite loops, the end of the current loop.
  void JumpToEnd() {
    // Goto does not look at the delay. A tween still waiting is started here, so it reads its
    // start value and fires onStart before it completes.
    delayLeft = 0;
    if (infinite()) {
      Goto(loop, duration);
      // Goto never marks an endless node complete, so the flag and the callback are handled here.
      if (!killed && !complete) {
        complete = true;
        if (onComplete) onComplete();
      }
    } else {
      Goto(std::max(loops, 1) - 1, duration);
    }
  }

  // Safe to call twice: the first call wins and onKill runs at most once. The node stays in the
  // manager's list, with its captures, until the next sweep.
  void Kill(bool completeFirst) {
    if (killed) return;
    if (completeFirst && !complete && !targetGone()) JumpToEnd();
    if (killed) return;  // OnComplete killed it already
    // Marked dead before onKill, so a Kill issued from inside that callback returns at once.
    MarkKilled();
    if (onKill) onKill();
  }

  /// Back to the start of the first loop.
  virtual void Rewind() {
    // A node that has not started has no start value to show. Goto(0, 0) calls the setter and
    // onUpdate.
    if (started) Goto(0, 0);
    loop = 0;
    pos = 0;
    // Cleared last, because for a single loop of zero length Goto(0, 0) counts as the end and sets
    // the flag.
    complete = false;
  }
};

/// Plain values interpolated from a start (read at startup) to an end.
template <class T>
struct ValueOps {
  // t is not clamped, so overshoot reaches the setter: from 10 to 20 at t = 1.03125 gives 20.3125.
  static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
  static T Add(const T& a, const T& b) { return a + b; }
  static T Sub(const T& a, const T& b) { return a - b; }
  static T Scale(const T& a, float k) { return a * k; }
};
template <>
struct ValueOps<Color> {
  static Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
  static Color Sub(const Color& a, const Color& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
  static Color Scale(const Color& a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
};
// Rotations: relative means "turned further by", and incremental loops are not offered (each
// loop restarts), since a rotation has no meaningful sum.
template <>
struct ValueOps<Quat> {
  static Quat Lerp(const Quat& a, const Quat& b, float t) {
    // glm's slerp extrapolates outside [0, 1], which Back and Elastic need.
    return glm::normalize(glm::slerp(a, b, t));
  }
  // b is applied in a's own axes; swapping the factors would turn about the outer axes instead.
  static Quat Add(const Quat& a, const Quat& b) { return a * b; }
  static Quat Sub(const Quat& a, const Quat&) { return a; }
  static Quat Scale(const Quat& a, float) { return a; }
};

// Interpolates one value between start and end and hands it to the setter. The getter is read at
// startup, not on each update, so outside changes to the value during the tween are overwritten.
template <class T>
struct ValueNode : TweenNode {
  std::function<T()> getter;
  std::function<void(const T&)> setter;
  T start{}, end{};
  // While set and not yet resolved, end holds an offset. Startup or From() turns it into an
  // absolute end, once.
  bool relative = false;
  bool startFixed = false;  // From(): the start was set at creation

  void Startup() override {
    // With a fixed start the end is already absolute, so adding the offset here would count it
    // twice.
    if (startFixed || !getter) return;
    start = getter();
    if (relative) end = ValueOps<T>::Add(start, end);
  }
  void Render(int, float, int l, float p) override {
    if (!setter) return;
    float e = Progress(l, p);
    // Compiled out for Quat, whose Incremental loops fall through to the plain Lerp and repeat the
    // same turn.
    if constexpr (!std::is_same_v<T, Quat>) {
      // Each loop starts where the previous one ended. From 0 to 10, loop 2 at an eased 0.5 gives
      // a base of 20 and a value of 25.
      if (loopType == LoopType::Incremental && l > 0) {
        T change = ValueOps<T>::Sub(end, start);
        T base = ValueOps<T>::Add(start, ValueOps<T>::Scale(change, float(l)));
        setter(ValueOps<T>::Add(base, ValueOps<T>::Scale(change, e)));
        return;
      }
    }
    setter(ValueOps<T>::Lerp(start, end, e));
  }
  void Release() override {
    TweenNode::Release();
    getter = nullptr;
    setter = nullptr;
  }
};

/// Euler-angle rotation: each axis takes the short way round unless the end is relative.
struct EulerNode : ValueNode<Vec3> {
  void Startup() override {
    if (startFixed || !getter) return;
    start = getter();
    // A relative end keeps its full size, so an offset of 720 degrees turns twice round.
    if (relative) {
      end = start + end;
      return;
    }
    // Moves the end by whole turns to within 180 degrees of the start. From 350 to 10: fmod(-160,
    // 360) is -160, plus 360 is 200, so the end becomes 370 and the axis turns 20 degrees forward.
    // A difference of exactly 180 turns backward.
    for (int i = 0; i < 3; ++i) {
      float d = std::fmod(end[i] - start[i] + 180.0f, 360.0f);
      // fmod keeps the sign of its first argument, so negative results are lifted into [0, 360).
      if (d < 0) d += 360.0f;
      end[i] = start[i] + d - 180.0f;
    }
  }
};

/// Shake and punch: an offset moving through waypoints, added to the start value.
template <class T>
struct PathNode : TweenNode {
  std::function<T()> getter;
  std::function<void(const T&)> setter;
  // Called without a null check, so whoever builds the node has to set it.
  T (*combine)(const T& base, const Vec3& offset) = nullptr;
  // Holds one end time and one offset per segment. The end times must ascend, since OffsetAt
  // searches them by bisection.
  Tween::PathPoints path;
  Ease segmentEase = Ease::Linear;
  T base{};

  void Startup() override {
    if (getter) base = getter();
  }
  Vec3 OffsetAt(float t) const {
    // t is in [0, duration]; the node's own ease (Linear unless set) bends the whole run.
    size_t n = path.ends.size();
    if (n == 0) return {0, 0, 0};
    // Finds the first segment whose end is not before t. With ends at 1 and 3, t = 2 falls in
    // segment 1, halfway from offset 0 to offset 1, while t = 1 is still the end of segment 0.
    size_t i = size_t(std::lower_bound(path.ends.begin(), path.ends.end(), t) - path.ends.begin());
    // A custom curve above 1 or rounding can pass the last end; the final offset holds there.
    if (i >= n) return path.offsets.back();
    float t0 = i == 0 ? 0.0f : path.ends[i - 1];
    float span = path.ends[i] - t0;
    float x = span > 0 ? (t - t0) / span : 1.0f;
    // The first segment leaves from a zero offset, which is the untouched base value.
    Vec3 from = i == 0 ? Vec3(0) : path.offsets[i - 1];
    return from + (path.offsets[i] - from) * Eases::Evaluate(segmentEase, x);
  }
  void Render(int, float, int l, float p) override {
    if (!setter) return;
    // The offset is added to the base read at startup, not to the current value, so errors do not
    // pile up and Incremental loops repeat in place.
    setter(combine(base, OffsetAt(Progress(l, p) * duration)));
  }
  void Release() override {
    TweenNode::Release();
    getter = nullptr;
    setter = nullptr;
  }
};

/// A timeline of (start, end, child) entries and callbacks.
struct SequenceNode : TweenNode {
  // A child's end includes all its loops, and its delay is already part of start. A callback has
  // equal start and end.
  struct Entry {
    float start = 0;
    float end = 0;
    std::shared_ptr<TweenNode> child;  // null for a callback
    std::function<void()> callback;
  };
  std::vector<Entry> entries;  // ordered by start, then by insertion
  // Where Join places its child: the position last used by Append, Insert or Prepend, or the start
  // of the last appended interval.
  float lastInsert = 0;
  bool fresh = true;  // nothing rendered since the start (or since the last rewind)

  // The default OutQuad would bend the whole timeline and with it the speed of each child.
  SequenceNode() { ease = Ease::Linear; }
  bool isSequence() const override { return true; }

  void AddEntry(Entry e) {
    // upper_bound puts an entry after those with the same start, which keeps insertion order for
    // ties.
    auto at = std::upper_bound(entries.begin(), entries.end(), e.start,
                               [](float s, const Entry& x) { return s < x.start; });
    // Read before the entry is moved away in the next statement.
    duration = std::max(duration, e.end);
    entries.insert(at, std::move(e));
  }

  float EasedTime(int l, float p) const {
    if (duration <= 0) return 0;
    return Progress(l, p) * duration;
  }

  // Moves the timeline from `from` to `to` (times within one pass; `from` < 0 means "before
  // the start", so items at 0 are crossed). Going forward, items are visited in start order, so
  // a later item on the same property wins; going backward, in reverse.
  void Sweep(float from, float to) {
    if (to >= from) {
      for (size_t i = 0; i < entries.size() && !killed; ++i) {
        Entry& e = entries[i];
        if (!e.child) {
          // The start is excluded and the end included, so a callback on the border of two updates
          // fires once: from 1 to 2 fires the one at 2 but not at 1, and the next sweep from 2
          // skips it.
          if (from < e.start && e.start <= to && e.callback) e.callback();
          continue;
        }
        if (to < e.start) continue;                       // not reached yet
        if (from > e.end && e.child->started) continue;  // passed in an earlier update
        if (e.child->targetGone()) continue;
        // Capped at the child's length, so a child passed in one large step still lands on its
        // end.
        e.child->GotoTotal(std::min(to - e.start, e.end - e.start));
      }
    } else {
      // Entries are walked last to first, so when two of them drive one property the earlier one
      // writes last.
      for (size_t i = entries.size(); i-- > 0 && !killed;) {
        Entry& e = entries[i];
        if (!e.child) {
          // Mirror of the forward case: from 2 back to 1 fires the callback at 1 but not the one
          // at 2.
          if (to <= e.start && e.start < from && e.callback) e.callback();
          continue;
        }
        // A child that lies ahead and has not started has nothing to undo, and driving it would
        // read its start value too early.
        if (from < e.start && !e.child->started) continue;
        if (to > e.end) continue;
        if (e.child->targetGone()) continue;
        // Floored at 0, so a child passed on the way back returns to its start value.
        e.child->GotoTotal(std::max(to - e.start, 0.0f));
      }
    }
  }

  void Pass(int l, float a, float b) {
    // The marker for "before the start" bypasses the ease, since Progress would clamp it to 0 and
    // entries at 0 would then not be crossed.
    float from = a < 0 ? -1.0f : EasedTime(l, a);
    float to = EasedTime(l, b);
    Sweep(from, to);
  }

  void RewindChildren() {
    // Done in reverse, so when several children change one property, the start value of the
    // earliest is the one that remains.
    for (size_t i = entries.size(); i-- > 0;) {
      Entry& e = entries[i];
      if (e.child && e.child->started && !e.child->targetGone()) e.child->Rewind();
    }
  }

  void Render(int prevLoop, float prevPos, int l, float p) override {
    float from = fresh ? -1.0f : prevPos;
    int cur = fresh ? 0 : prevLoop;
    fresh = false;
    // A jump to an earlier loop is replayed from the start of loop 0 rather than swept backward.
    // This can happen to a looping sequence nested in one that runs back.
    if (l < cur) {
      RewindChildren();
      cur = 0;
      from = -1;
    }
    if (l == cur) {
      Pass(l, from, p);
      return;
    }
    // Finishes the loop that was in progress before the later ones are entered.
    Pass(cur, from, duration);
    bool yoyo = loopType == LoopType::Yoyo;
    // Loops skipped whole in one update need no pass of their own (in yoyo, only pairs of
    // them, so the direction stays right).
    int skip = std::max(0, l - cur - 2);
    // From loop 0 to loop 5, skip is 3 and the passes are loops 4 and 5. In yoyo it drops to 2 and
    // loops 3, 4 and 5 run. Callbacks in the skipped loops do not fire.
    if (yoyo) skip &= ~1;
    for (int k = cur + 1 + skip; k <= l && !killed; ++k) {
      float endPos = k == l ? p : duration;
      if (yoyo) {
        // Position 0 of an odd loop maps to the far end of the timeline, so this pass runs
        // backward from there. Starting at 0 rather than -1 keeps a callback at the turning point
        // from firing twice.
        Pass(k, 0, endPos);
      } else {
        // Children must return to their start before the timeline replays; passing -1 lets entries
        // at time 0 fire again in each loop.
        RewindChildren();
        Pass(k, -1, endPos);
      }
    }
  }

  // Does not go through Goto, so no timeline callback fires while rewinding. Setting fresh makes
  // the next update cross entries at 0 again.
  void Rewind() override {
    if (started) RewindChildren();
    fresh = true;
    loop = 0;
    pos = 0;
    complete = false;
  }
  void MarkKilled() override {
    killed = true;
    for (auto& e : entries)
      if (e.child) e.child->MarkKilled();
  }
  // Children are released one by one, because a handle held elsewhere can keep a child node, and
  // so its captures, in existence after the entries are cleared.
  void Release() override {
    TweenNode::Release();
    for (auto& e : entries)
      if (e.child) e.child->Release();
    entries.clear();
  }
};

}  // namespace detail

using detail::TweenNode;
using detail::ValueOps;

// ---------------------------------------------------------------------------------------------
// Handles

namespace {
// Gate for the setters below: on an empty handle or a killed tween they do nothing.
TweenNode* Live(const std::shared_ptr<TweenNode>& n) { return (n && !n->killed) ? n.get() : nullptr; }
// Top-level controls (kill, pause, settings that change timing) are refused for children of a
// sequence: the sequence drives them.
TweenNode* Controllable(const std::shared_ptr<TweenNode>& n) {
  TweenNode* t = Live(n);
  return (t && !t->parent) ? t : nullptr;
}
}  // namespace

bool TweenHandle::IsActive() const {
  if (!node_) return false;
  const TweenNode* r = node_->root();
  return !node_->killed && !r->killed && r->inManager;
}
// A child cannot be paused by itself, so the root's flag decides. A tween still waiting out its
// delay counts as playing.
bool TweenHandle::IsPlaying() const { return IsActive() && !node_->root()->paused; }
bool TweenHandle::IsComplete() const { return node_ && node_->complete; }
float TweenHandle::Elapsed(bool includeLoops) const {
  if (!node_ || !node_->started) return 0;
  return includeLoops ? float(node_->loop) * node_->duration + node_->pos : node_->pos;
}
float TweenHandle::Duration(bool includeLoops) const {
  if (!node_) return 0;
  return includeLoops ? node_->FullDuration() : node_->duration;
}
int TweenHandle::CompletedLoops() const {
  if (!node_ || !node_->started) return 0;
  // An endless tween that was completed has loops = -1, so the loop it stopped in counts instead:
  // stopped in loop 4, it reports 5.
  return node_->complete ? std::max(node_->loops, node_->loop + 1) : node_->loop;
}
float TweenHandle::timeScale() const { return node_ ? node_->timeScale : 1.0f; }

void TweenHandle::Kill(bool complete) {
  if (TweenNode* n = Controllable(node_)) n->Kill(complete);
}
void TweenHandle::Complete() { Kill(true); }
void TweenHandle::Pause() {
  if (TweenNode* n = Controllable(node_)) n->paused = true;
}
void TweenHandle::Play() {
  if (TweenNode* n = Controllable(node_)) n->paused = false;
}
// Works while the tween is live. One that ran to its end has been killed by the manager and cannot
// be restarted, so a tween meant for replay has to be restarted before then.
void TweenHandle::Restart() {
  TweenNode* n = Controllable(node_);
  if (!n || n->targetGone()) return;
  n->Rewind();
  // Rewind leaves the delay alone, so it is loaded again here.
  n->delayLeft = n->delay;
  n->paused = false;
}

void TweenHandle::setEase(Ease ease, float overshoot) {
  if (TweenNode* n = Live(node_)) {
    n->ease = ease;
    n->overshoot = overshoot;
    n->curve = nullptr;
  }
}
void TweenHandle::setEaseCurve(std::function<float(float)> curve) {
  if (TweenNode* n = Live(node_)) n->curve = std::move(curve);
}
void TweenHandle::setDelay(float seconds) {
  TweenNode* n = Live(node_);
  if (!n) return;
  // Inside a sequence the delay has already been added to the entry's start, so a later change
  // would have no effect on the timeline.
  if (n->locked || n->parent) {
    Log::Warning("Tween: SetDelay ignored on a tween that started or sits in a sequence");
    return;
  }
  n->delay = std::max(0.0f, seconds);
  n->delayLeft = n->delay;
}
void TweenHandle::setLoops(int loops, LoopType type) {
  TweenNode* n = Live(node_);
  if (!n) return;
  // The entry's end was computed from the loop count when the child was added, so changing it now
  // would make the two disagree.
  if (n->parent) {
    Log::Warning("Tween: SetLoops ignored on a tween inside a sequence");
    return;
  }
  if (loops == 0 || loops < -1) loops = loops < -1 ? -1 : 1;
  n->loops = loops;
  // Incremental has no meaning for a timeline; it restarts instead.
  n->loopType = (type == LoopType::Incremental && n->isSequence()) ? LoopType::Restart : type;
}
// Read by the manager from top-level nodes, so on a child of a sequence it is stored without
// effect.
void TweenHandle::setUpdate(UpdateType type, bool ignoreTimeScale) {
  if (TweenNode* n = Live(node_)) {
    n->updateType = type;
    n->ignoreTimeScale = ignoreTimeScale;
  }
}
void TweenHandle::setTimeScale(float scale) {
  // Negative scales are raised to 0, which freezes the tween; Advance is written for time that
  // moves forward.
  if (TweenNode* n = Live(node_)) n->timeScale = std::max(0.0f, scale);
}
// A null target removes the link. With asId the same address also becomes the id that Kill and
// IsTweening match.
void TweenHandle::setTarget(const Tracked* target, bool asId) {
  TweenNode* n = Live(node_);
  if (!n) return;
  n->linked = target != nullptr;
  n->link = const_cast<Tracked*>(target);
  if (asId) n->id = target;
}
void TweenHandle::setId(const void* id) {
  if (TweenNode* n = Live(node_)) n->id = id;
}
void TweenHandle::setOnStart(std::function<void()> fn) {
  if (TweenNode* n = Live(node_)) n->onStart = std::move(fn);
}
void TweenHandle::setOnUpdate(std::function<void()> fn) {
  if (TweenNode* n = Live(node_)) n->onUpdate = std::move(fn);
}
void TweenHandle::setOnComplete(std::function<void()> fn) {
  if (TweenNode* n = Live(node_)) n->onComplete = std::move(fn);
}
void TweenHandle::setOnKill(std::function<void()> fn) {
  if (TweenNode* n = Live(node_)) n->onKill = std::move(fn);
}

// ---------------------------------------------------------------------------------------------
// Tweener

namespace {
// Null when the node is dead or animates another type. Euler rotations match as Vec3.
template <class T>
detail::ValueNode<T>* AsValue(const std::shared_ptr<TweenNode>& n) {
  return dynamic_cast<detail::ValueNode<T>*>(Live(n));
}
template <class T>
void FromValue(const std::shared_ptr<TweenNode>& node, const T& start) {
  auto* v = AsValue<T>(node);
  if (!v) {
    if (Live(node)) Log::Error("Tween: From() with a value of another type than the tween's");
    return;
  }
  if (v->started) {
    Log::Warning("Tween: From() ignored on a tween that already started");
    return;
  }
  // Resolved on the first From() only; a second call just replaces the start. A relative end is
  // taken from the current value, not the new start: at 10 with an offset of 5, From(0) runs from
  // 0 to 15.
  if (!v->startFixed && v->getter) {
    T current = v->getter();
    if (v->relative) v->end = ValueOps<T>::Add(current, v->end);
    // An Euler rotation keeps its short way round from the new start.
    if constexpr (std::is_same_v<T, Vec3>) {
      if (dynamic_cast<detail::EulerNode*>(v) && !v->relative)
        for (int i = 0; i < 3; ++i) {
          // Same folding as EulerNode::Startup, which will not do it once the start is fixed.
          float d = std::fmod(v->end[i] - start[i] + 180.0f, 360.0f);
          if (d < 0) d += 360.0f;
          v->end[i] = start[i] + d - 180.0f;
        }
    }
  }
  v->start = start;
  v->startFixed = true;
  // Shows the start immediately, without waiting for the delay or the first update.
  if (v->setter && !v->targetGone()) v->setter(start);
}
}  // namespace

Tweener& Tweener::SetRelative(bool relative) {
  if (TweenNode* n = Live(node_)) {
    // After startup the offset is already part of end. For the same reason this has to be called
    // before From(), which fixes the end with the flag as it stands.
    if (n->started) {
      Log::Warning("Tween: SetRelative ignored on a tween that already started");
      return *this;
    }
    if (auto* v = dynamic_cast<detail::ValueNode<float>*>(n)) v->relative = relative;
    else if (auto* v2 = dynamic_cast<detail::ValueNode<Vec2>*>(n)) v2->relative = relative;
    else if (auto* v3 = dynamic_cast<detail::ValueNode<Vec3>*>(n)) v3->relative = relative;
    else if (auto* v4 = dynamic_cast<detail::ValueNode<Vec4>*>(n)) v4->relative = relative;
    else if (auto* q = dynamic_cast<detail::ValueNode<Quat>*>(n)) q->relative = relative;
    else if (auto* c = dynamic_cast<detail::ValueNode<Color>*>(n)) c->relative = relative;
  }
  return *this;
}

namespace {
// Swaps the ends: a value at 10 tweened to 4 jumps to 4 and runs back to 10, or starts at 14 when
// 4 was relative. Returns true when the type matches, even if nothing was changed.
template <class T>
bool SwapFrom(const std::shared_ptr<TweenNode>& node) {
  auto* v = AsValue<T>(node);
  if (!v) return false;
  if (v->started || v->startFixed || !v->getter) return true;
  T current = v->getter();
  T start = v->relative ? ValueOps<T>::Add(current, v->end) : v->end;
  v->end = current;
  // The end is now an absolute value, so it must not be treated as an offset any more.
  v->relative = false;
  v->start = start;
  v->startFixed = true;
  if (v->setter && !v->targetGone()) v->setter(start);
  return true;
}
}  // namespace

Tweener& Tweener::From() {
  if (!Live(node_)) return *this;
  // The chain stops at the first matching type. Paths and sequences match none and stay as they
  // are.
  SwapFrom<float>(node_) || SwapFrom<Vec2>(node_) || SwapFrom<Vec3>(node_) || SwapFrom<Vec4>(node_) ||
      SwapFrom<Quat>(node_) || SwapFrom<Color>(node_);
  return *this;
}
Tweener& Tweener::From(float start) { return FromValue(node_, start), *this; }
Tweener& Tweener::From(const Vec2& start) { return FromValue(node_, start), *this; }
Tweener& Tweener::From(const Vec3& start) { return FromValue(node_, start), *this; }
Tweener& Tweener::From(const Vec4& start) { return FromValue(node_, start), *this; }
Tweener& Tweener::From(const Quat& start) { return FromValue(node_, start), *this; }
Tweener& Tweener::From(const Color& start) { return FromValue(node_, start), *this; }

// ---------------------------------------------------------------------------------------------
// Sequence

Sequence Sequence::Create() {
  auto node = std::make_shared<detail::SequenceNode>();
  if (TweenManager* m = TweenManager::current()) m->Add(node);
  else Log::Error("Tween: a sequence was created with no tween manager; it will never play");
  return Sequence(node);
}

namespace {
detail::SequenceNode* Building(const std::shared_ptr<TweenNode>& n) {
  auto* s = dynamic_cast<detail::SequenceNode*>(Live(n));
  if (!s) return nullptr;
  // Refusing edits here also means that a callback cannot grow the entry list while Sweep walks
  // it. Adopt locks a nested sequence too, since its length is fixed in the parent's entry.
  if (s->locked) {
    Log::Warning("Sequence: cannot be changed once it has started playing");
    return nullptr;
  }
  return s;
}

// Takes `child` into `seq` at `at`; false (with a log line) when it cannot be nested.
bool Adopt(detail::SequenceNode* seq, const TweenHandle& handle, float at) {
  std::shared_ptr<TweenNode> child = handle.node();
  if (!child || child->killed) {
    Log::Warning("Sequence: a dead or empty tween cannot be added");
    return false;
  }
  if (child->parent || child->started) {
    Log::Warning("Sequence: a tween can be added only while fresh and in no other sequence");
    return false;
  }
  // Checks seq and its ancestors, since adopting one of them would make an ownership cycle.
  for (const TweenNode* p = seq; p; p = p->parent)
    if (p == child.get()) {
      Log::Warning("Sequence: a sequence cannot contain itself");
      return false;
    }
  if (child->infinite()) {
    Log::Warning("Sequence: an infinitely looping tween plays once inside a sequence");
    child->loops = 1;
  }
  // The child may still be in the manager's list for a while; from here on the manager skips it
  // and drops it at the next sweep.
  child->parent = seq;
  child->locked = true;
  // The delay becomes part of the position: a 1 second child added at 2 with a delay of 0.5 spans
  // 2.5 to 3.5.
  float start = at + child->delay;
  child->delay = child->delayLeft = 0;
  detail::SequenceNode::Entry e;
  e.start = start;
  // Relies on the loop count having been made finite above; an infinite end would make the whole
  // sequence endless.
  e.end = start + child->FullDuration();
  e.child = std::move(child);
  seq->AddEntry(std::move(e));
  // Stores the position without the delay, so a joined child lines up with the insertion point and
  // adds its own delay.
  seq->lastInsert = at;
  return true;
}
}  // namespace

Sequence& Sequence::Append(const TweenHandle& child) {
  if (auto* s = Building(node_)) Adopt(s, child, s->duration);
  return *this;
}
Sequence& Sequence::Join(const TweenHandle& child) {
  // After appending A (1 second) and B (2 seconds), a joined child starts at 1, together with B.
  if (auto* s = Building(node_)) Adopt(s, child, s->lastInsert);
  return *this;
}
Sequence& Sequence::Insert(float atSeconds, const TweenHandle& child) {
  if (auto* s = Building(node_)) Adopt(s, child, std::max(0.0f, atSeconds));
  return *this;
}
Sequence& Sequence::Prepend(const TweenHandle& child) {
  auto* s = Building(node_);
  // Checked before anything moves, because PrependInterval would already have shifted the timeline
  // if Adopt then refused the child.
  if (!s || !child.node() || child.node()->killed || child.node()->parent || child.node()->started) {
    if (s) Log::Warning("Sequence: a tween can be added only while fresh and in no other sequence");
    return *this;
  }
  // An endless child counts one loop, matching what Adopt will make of it; its full duration would
  // be infinite.
  float shift = child.node()->delay + (child.node()->infinite() ? child.node()->duration : child.node()->FullDuration());
  PrependInterval(shift);
  Adopt(s, child, 0);
  return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
  if (auto* s = Building(node_)) {
    // Lets a following Join run its child during the pause.
    s->lastInsert = s->duration;
    s->duration += std::max(0.0f, seconds);
  }
  return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
  if (auto* s = Building(node_)) {
    seconds = std::max(0.0f, seconds);
    // All entries move by the same amount, so their order stays valid without sorting.
    for (auto& e : s->entries) {
      e.start += seconds;
      e.end += seconds;
    }
    s->duration += seconds;
    s->lastInsert += seconds;
  }
  return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  // Sits at the current end and after entries with the same start. It leaves lastInsert alone, so
  // a later Join still pairs with the last tween.
  if (auto* s = Building(node_)) InsertCallback(s->duration, std::move(fn));
  return *this;
}
Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
  if (auto* s = Building(node_)) {
    detail::SequenceNode::Entry e;
    // A time beyond the current end lengthens the sequence through AddEntry.
    e.start = e.end = std::max(0.0f, atSeconds);
    e.callback = std::move(fn);
    s->AddEntry(std::move(e));
  }
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Manager

namespace {
// The manager that new tweens register with. Each manager remembers the one before it and puts it
// back when destroyed.
TweenManager* g_current = nullptr;
}

TweenManager::TweenManager() : previous_(g_current) { g_current = this; }

TweenManager::~TweenManager() {
  // Handles may outlive the manager: they read dead, and whatever the tweens captured goes now.
  for (auto& n : nodes_) {
    // Every node is marked dead before any is released, since dropping captures can run
    // destructors that look at other tweens. No onKill fires here.
    n->MarkKilled();
    n->inManager = false;
  }
  for (auto& n : nodes_) n->Release();
  nodes_.clear();
  if (g_current == this) g_current = previous_;
}

TweenManager* TweenManager::current() { return g_current; }

void TweenManager::Add(std::shared_ptr<TweenNode> node) {
  node->inManager = true;
  nodes_.push_back(std::move(node));
}

void TweenManager::Advance(UpdateType type, float scaledDt, float unscaledDt) {
  ++depth_;
  // Tweens made by callbacks during this pass wait for the next one.
  const size_t count = nodes_.size();
  // Uses an index because callbacks may add tweens and reallocate the vector. The raw pointer
  // stays good because nodes are not erased while depth_ is above 0.
  for (size_t i = 0; i < count; ++i) {
    TweenNode* n = nodes_[i].get();
    if (n->killed || n->parent || n->updateType != type || n->paused) continue;
    // A tween whose target has gone ends without completing; onKill still fires.
    if (n->targetGone()) {
      n->Kill(false);
      continue;
    }
    float dt = (n->ignoreTimeScale ? unscaledDt : scaledDt) * n->timeScale;
    n->Advance(dt);
    // Finished tweens die in the same pass, so onKill follows onComplete.
    if (!n->killed && n->complete) n->Kill(false);
  }
  --depth_;
  // A callback may call Kill or KillAll on the manager in the middle of a pass; only the outermost
  // call removes nodes.
  if (depth_ == 0) Sweep();
}

void TweenManager::Sweep() {
  bool any = false;
  // Most passes have nothing to remove, so this looks first and returns without rebuilding the
  // list.
  for (auto& n : nodes_)
    if (n->killed || n->parent) {
      any = true;
      break;
    }
  if (!any) return;
  std::vector<std::shared_ptr<TweenNode>> dead;
  std::erase_if(nodes_, [&](std::shared_ptr<TweenNode>& n) {
    if (!n->killed && !n->parent) return false;
    n->inManager = false;
    // Adopted children just leave the list, since their sequence owns them now; only dead nodes
    // are released.
    if (n->killed) dead.push_back(std::move(n));
    return true;
  });
  // Release after the erase: a released callback may hold the last handle of another tween.
  for (auto& n : dead) n->Release();
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
  Advance(UpdateType::Normal, deltaTime, unscaledDeltaTime);
}

void TweenManager::FixedUpdate(float fixedDeltaTime) {
  // The same step is passed twice, so ignoreTimeScale makes no difference for Physics tweens.
  Advance(UpdateType::Physics, fixedDeltaTime, fixedDeltaTime);
}

void TweenManager::KillAll() {
  ++depth_;
  // Tweens created by onKill callbacks during the loop lie beyond count and survive.
  const size_t count = nodes_.size();
  for (size_t i = 0; i < count; ++i) {
    TweenNode* n = nodes_[i].get();
    if (!n->parent) n->Kill(false);
  }
  --depth_;
  if (depth_ == 0) Sweep();
}

int TweenManager::Kill(const void* target, bool complete) {
  // A null target would otherwise match every tween that has no id.
  if (!target) return 0;
  int killed = 0;
  ++depth_;
  const size_t count = nodes_.size();
  for (size_t i = 0; i < count; ++i) {
    TweenNode* n = nodes_[i].get();
    if (n->killed || n->parent) continue;
    // Matches by id or by link. Children of a sequence are passed over, so the sequence itself
    // must carry the id or link.
    if (n->id == target || (n->linked && n->link.get() == target)) {
      n->Kill(complete);
      ++killed;
    }
  }
  --depth_;
  if (depth_ == 0) Sweep();
  return killed;
}

bool TweenManager::IsTweening(const void* target) const {
  if (!target) return false;
  for (auto& n : nodes_)
    if (!n->killed && !n->parent && (n->id == target || (n->linked && n->link.get() == target))) return true;
  return false;
}

int TweenManager::activeCount() const {
  int c = 0;
  for (auto& n : nodes_)
    if (!n->killed && !n->parent) ++c;
  return c;
}

// The source is expected to return values in [0, 1]; an empty function switches back to the
// built-in generator.
void TweenManager::SetRandomSource(std::function<float()> uniform01) { random_ = std::move(uniform01); }

float TweenManager::Random01() {
  if (random_) return random_();
  if (!rngSeeded_) {
    App* app = App::current();
    // Seeded on first use from the app's generator. Without an app the seed is fixed, so each run
    // draws the same numbers.
    rngState_ = app ? uint64_t(app->random()()) : 0x5eedba11u;
    rngSeeded_ = true;
  }
  // splitmix64: small, fast and the same on every platform.
  uint64_t z = (rngState_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
  // and 1 is never returned.
  return float(z >> 40) / float(1ull << 24);
}

// ---------------------------------------------------------------------------------------------
// Constructors

namespace Tween {
namespace {
template <class Node>
Tweener Register(std::shared_ptr<Node> node, float duration) {
  // Negative durations become 0, which finishes on the first update after the delay.
  node->duration = std::max(0.0f, duration);
  if (TweenManager* m = TweenManager::current()) m->Add(node);
  else Log::Error("Tween: a tween was created with no tween manager; it will never play");
  return Tweener(std::move(node));
}

template <class T, class G, class S>
Tweener MakeValue(G getter, S setter, const T& end, float duration) {
  auto node = std::make_shared<detail::ValueNode<T>>();
  node->getter = std::move(getter);
  node->setter = std::move(setter);
  node->end = end;
  return Register(std::move(node), duration);
}

// Transform access that reads nothing once the object is gone.
struct TransformRef {
  Ref<Object> object;
  explicit TransformRef(Transform& t) : object(&t.gameObject()) {}
  Transform* get() const { return object ? &object->transform() : nullptr; }
};

// The link ends the tween together with its object; the id lets callers find it by the transform's
// address.
Tweener OnTransform(Tweener t, Transform& tr) {
  return t.SetLink(&tr.gameObject()).SetId(&tr);
}

Tweener MoveAxis(Transform& tr, int axis, float end, float duration, bool local) {
  TransformRef r(tr);
  return OnTransform(
      To([r, axis, local] {
        Transform* t = r.get();
        return t ? (local ? t->localPosition() : t->position())[axis] : 0.0f;
      },
         [r, axis, local](float v) {
           if (Transform* t = r.get()) {
             // Reads the whole position and replaces one axis, so MoveX and MoveY can run on one
             // transform at the same time.
             Vec3 p = local ? t->localPosition() : t->position();
             p[axis] = v;
             local ? t->SetLocalPosition(p) : t->SetPosition(p);
           }
         },
         end, duration),
      tr);
}

// Interpolates the three angles and rebuilds the rotation from them, so unlike the quaternion
// version it can turn by more than half a circle when relative.
Tweener RotateEuler(Transform& tr, const Vec3& end, float duration, bool local) {
  TransformRef r(tr);
  auto node = std::make_shared<detail::EulerNode>();
  node->getter = [r, local] {
    Transform* t = r.get();
    return t ? Math::EulerAngles(local ? t->localRotation() : t->rotation()) : Vec3(0);
  };
  node->setter = [r, local](const Vec3& e) {
    if (Transform* t = r.get()) local ? t->SetLocalRotation(Math::Euler(e)) : t->SetRotation(Math::Euler(e));
  };
  node->end = end;
  return OnTransform(Register(std::move(node), duration), tr);
}

template <class T>
Tweener MakePath(std::function<T()> getter, std::function<void(const T&)> setter,
                 T (*combine)(const T&, const Vec3&), PathPoints points, float duration, Ease segmentEase) {
  auto node = std::make_shared<detail::PathNode<T>>();
  node->getter = std::move(getter);
  node->setter = std::move(setter);
  node->combine = combine;
  node->path = std::move(points);
  node->segmentEase = segmentEase;
  node->ease = Ease::Linear;  // the segments carry the motion's shape
  return Register(std::move(node), duration);
}

Vec3 AddOffset(const Vec3& base, const Vec3& offset) { return base + offset; }
// The offset is applied in the base rotation's own axes.
Quat RotateBy(const Quat& base, const Vec3& offset) { return base * Math::Euler(offset); }

// Without a manager the midpoint is returned, so ranges symmetric about 0 yield no random
// deviation.
float Uniform(TweenManager* m) { return m ? m->Random01() : 0.5f; }

// Which transform property a shake or punch moves.
enum class Channel { Position, Rotation, Scale };

// All three channels work on local values, so the shake or punch moves along with a parent.
Tweener PathOn(Transform& tr, Channel ch, PathPoints points, float duration, Ease segmentEase) {
  TransformRef r(tr);
  if (ch == Channel::Rotation) {
    return OnTransform(MakePath<Quat>([r] { Transform* t = r.get(); return t ? t->localRotation() : Math::Identity; },
                                      [r](const Quat& q) { if (Transform* t = r.get()) t->SetLocalRotation(q); },
                                      &RotateBy, std::move(points), duration, segmentEase),
                       tr);
  }
  bool pos = ch == Channel::Position;
  return OnTransform(
      MakePath<Vec3>([r, pos] { Transform* t = r.get(); return t ? (pos ? t->localPosition() : t->localScale()) : Vec3(0); },
                     [r, pos](const Vec3& v) {
                       if (Transform* t = r.get()) pos ? t->SetLocalPosition(v) : t->SetLocalScale(v);
                     },
                     &AddOffset, std::move(points), duration, segmentEase),
      tr);
}

// The points are drawn when the tween is created, so loops and restarts repeat the same shake. The
// captured pointer is used during this call only.
PathPoints DrawShake(float duration, const Vec3& strength, bool vector, int vibrato, float randomness, bool fadeOut) {
  TweenManager* m = TweenManager::current();
  return ShakePoints(duration, strength, vector, vibrato, randomness, fadeOut, [m] { return Uniform(m); });
}
}  // namespace

Tweener To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
  return MakeValue<float>(std::move(getter), [s = std::move(setter)](const float& v) { s(v); }, end, duration);
}
Tweener To(std::function<Vec2()> getter, std::function<void(const Vec2&)> setter, const Vec2& end, float duration) {
  return MakeValue<Vec2>(std::move(getter), std::move(setter), end, duration);
}
Tweener To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end, float duration) {
  return MakeValue<Vec3>(std::move(getter), std::move(setter), end, duration);
}
Tweener To(std::function<Vec4()> getter, std::function<void(const Vec4&)> setter, const Vec4& end, float duration) {
  return MakeValue<Vec4>(std::move(getter), std::move(setter), end, duration);
}
Tweener To(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end, float duration) {
  return MakeValue<Quat>(std::move(getter), std::move(setter), end, duration);
}
Tweener To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end, float duration) {
  return MakeValue<Color>(std::move(getter), std::move(setter), end, duration);
}

Tweener Counter(float from, float to, float duration, std::function<void(float)> onUpdate) {
  auto node = std::make_shared<detail::ValueNode<float>>();
  node->start = from;
  // There is nothing to read a start from, so it is fixed here; Startup and the From() without a
  // value leave it alone.
  node->startFixed = true;
  node->end = to;
  node->setter = [fn = std::move(onUpdate)](const float& v) {
    if (fn) fn(v);
  };
  return Register(std::move(node), duration);
}

Tweener Move(Transform& tr, const Vec3& end, float duration) {
  TransformRef r(tr);
  return OnTransform(To([r] { Transform* t = r.get(); return t ? t->position() : Vec3(0); },
                        [r](const Vec3& p) { if (Transform* t = r.get()) t->SetPosition(p); }, end, duration),
                     tr);
}
Tweener LocalMove(Transform& tr, const Vec3& end, float duration) {
  TransformRef r(tr);
  return OnTransform(To([r] { Transform* t = r.get(); return t ? t->localPosition() : Vec3(0); },
                        [r](const Vec3& p) { if (Transform* t = r.get()) t->SetLocalPosition(p); }, end, duration),
                     tr);
}
Tweener MoveX(Transform& t, float end, float duration) { return MoveAxis(t, 0, end, duration, false); }
Tweener MoveY(Transform& t, float end, float duration) { return MoveAxis(t, 1, end, duration, false); }
Tweener MoveZ(Transform& t, float end, float duration) { return MoveAxis(t, 2, end, duration, false); }
Tweener LocalMoveX(Transform& t, float end, float duration) { return MoveAxis(t, 0, end, duration, true); }
Tweener LocalMoveY(Transform& t, float end, float duration) { return MoveAxis(t, 1, end, duration, true); }
Tweener LocalMoveZ(Transform& t, float end, float duration) { return MoveAxis(t, 2, end, duration, true); }
Tweener Rotate(Transform& t, const Vec3& endEuler, float duration) { return RotateEuler(t, endEuler, duration, false); }
Tweener LocalRotate(Transform& t, const Vec3& endEuler, float duration) {
  return RotateEuler(t, endEuler, duration, true);
}
// Interpolates on the sphere and takes the shorter way, unlike LocalRotate, which works on each
// angle.
Tweener LocalRotateQuaternion(Transform& tr, const Quat& end, float duration) {
  TransformRef r(tr);
  return OnTransform(To([r] { Transform* t = r.get(); return t ? t->localRotation() : Math::Identity; },
                        [r](const Quat& q) { if (Transform* t = r.get()) t->SetLocalRotation(q); }, end, duration),
                     tr);
}
Tweener Scale(Transform& tr, const Vec3& end, float duration) {
  TransformRef r(tr);
  return OnTransform(To([r] { Transform* t = r.get(); return t ? t->localScale() : Vec3(1); },
                        [r](const Vec3& s) { if (Transform* t = r.get()) t->SetLocalScale(s); }, end, duration),
                     tr);
}
Tweener Scale(Transform& t, float end, float duration) { return Scale(t, Vec3(end), duration); }

PathPoints ShakePoints(float duration, const Vec3& strength, bool vectorStrength, int vibrato, float randomness,
                       bool fadeOut, const std::function<float()>& uniform01) {
  auto rnd = [&](float lo, float hi) { return lo + (hi - lo) * (uniform01 ? uniform01() : 0.5f); };
  duration = std::max(0.0f, duration);
  // At least 2: one swing and the return to rest. A vibrato of 10 over 0.5 seconds gives 5
  // segments.
  int n = std::max(2, int(std::floor(float(std::max(vibrato, 0)) * duration)));
  PathPoints out;
  out.offsets.reserve(size_t(n));
  out.ends.reserve(size_t(n));
  // Each segment lasts in proportion to its index, so the shake slows as it dies down.
  float weightSum = float(n) * float(n + 1) / 2;
  float t = 0;
  for (int i = 0; i < n; ++i) {
    // For 5 segments over 0.5 seconds the weights sum to 15 and the ends fall at about 0.033, 0.1,
    // 0.2, 0.333 and 0.5.
    t += duration * float(i + 1) / weightSum;
    // The last end is set exactly, since the running sum may miss the duration by rounding.
    out.ends.push_back(i == n - 1 ? duration : t);
  }
  Vec3 limit = glm::abs(strength);
  float magnitude = vectorStrength ? glm::length(strength) : std::abs(strength.x);
  // With strength 1 and 5 segments the swings measure 1, 0.8, 0.6 and 0.4 when fading out, and the
  // fifth point is the rest position.
  const float decay = magnitude / float(n);
  float angle = rnd(0, 360);
  for (int i = 0; i < n - 1; ++i) {
    // The direction swings back across the centre, give or take `randomness` degrees, and
    // leaves the screen plane (x, y) by a random turn about y of up to the same amount.
    if (i > 0) angle = angle - 180 + rnd(-randomness, randomness);
    float a = angle * Math::Deg2Rad;
    Vec3 dir{std::cos(a), std::sin(a), 0};
    float yaw = rnd(-randomness, randomness) * Math::Deg2Rad;
    dir = Vec3{dir.x * std::cos(yaw), dir.y, -dir.x * std::sin(yaw)};
    Vec3 v = dir * magnitude;
    // Keeps each axis within its own strength, so an axis of strength 0 does not move at all.
    if (vectorStrength) v = glm::clamp(v, -limit, limit);
    out.offsets.push_back(v);
    if (fadeOut) {
      magnitude = std::max(0.0f, magnitude - decay);
      // The per-axis limit falls once the fading magnitude drops below it. For strength (3, 4, 0)
      // and 5 segments the magnitude goes 5, 4, 3, 2 and the limit stays (3, 4, 0) until it
      // becomes (3, 3, 0), then (2, 2, 0).
      if (vectorStrength) limit = glm::min(limit, Vec3(magnitude));
    }
  }
  // Ends at a zero offset, so the target finishes exactly on its base value.
  out.offsets.push_back({0, 0, 0});
  return out;
}

PathPoints PunchPoints(const Vec3& punch, float duration, int vibrato, float elasticity) {
  duration = std::max(0.0f, duration);
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  int n = std::max(2, int(std::floor(float(std::max(vibrato, 0)) * duration)));
  PathPoints out;
  out.offsets.reserve(size_t(n));
  out.ends.reserve(size_t(n));
  float weightSum = float(n) * float(n + 1) / 2;
  float t = 0;
  for (int i = 0; i < n; ++i) {
    t += duration * float(i + 1) / weightSum;
    out.ends.push_back(i == n - 1 ? duration : t);
  }
  // Shortens v to maxLen and keeps its direction; shorter vectors pass unchanged.
  auto clampLength = [](const Vec3& v, float maxLen) {
    float len = glm::length(v);
    return (len > maxLen && len > 0) ? v * (maxLen / len) : v;
  };
  float magnitude = glm::length(punch);
  const float decay = magnitude / float(n);
  for (int i = 0; i < n - 1; ++i) {
    // Full punch first, then the rebound (as far as the elasticity lets it), each swing
    // smaller than the last.
    Vec3 v;
    if (i == 0) v = punch;
    else if (i % 2 == 1) v = -clampLength(punch, magnitude * elasticity);
    else v = clampLength(punch, magnitude);
    out.offsets.push_back(v);
    magnitude -= decay;
  }
  out.offsets.push_back({0, 0, 0});
  return out;
}

// Works on any Vec3 through the getter and setter. It has no link of its own, so the caller must
// set one if the target can disappear.
Tweener Shake(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, float duration,
              const Vec3& strength, int vibrato, float randomness, bool fadeOut) {
  return MakePath<Vec3>(std::move(getter), std::move(setter), &AddOffset,
                        DrawShake(duration, strength, true, vibrato, randomness, fadeOut), duration, Ease::Linear);
}
// One strength for all directions, without the per-axis clamp. The swing lies in the x, y plane
// and reaches z only through randomness; at 0 it stays flat.
Tweener ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  return PathOn(t, Channel::Position, DrawShake(duration, Vec3(strength), false, vibrato, randomness, fadeOut),
                duration, Ease::Linear);
}
Tweener ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato, float randomness,
                      bool fadeOut) {
  return PathOn(t, Channel::Position, DrawShake(duration, strength, true, vibrato, randomness, fadeOut), duration,
                Ease::Linear);
}
Tweener ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato, float randomness,
                      bool fadeOut) {
  return PathOn(t, Channel::Rotation, DrawShake(duration, strength, true, vibrato, randomness, fadeOut), duration,
                Ease::Linear);
}
Tweener ShakeScale(Transform& t, float duration, const Vec3& strength, int vibrato, float randomness, bool fadeOut) {
  return PathOn(t, Channel::Scale, DrawShake(duration, strength, true, vibrato, randomness, fadeOut), duration,
                Ease::Linear);
}

// OutQuad on each segment leaves fast and slows into each peak, where a shake moves at constant
// speed between its points.
Tweener Punch(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& punch,
              float duration, int vibrato, float elasticity) {
  return MakePath<Vec3>(std::move(getter), std::move(setter), &AddOffset,
                        PunchPoints(punch, duration, vibrato, elasticity), duration, Ease::OutQuad);
}
Tweener PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PathOn(t, Channel::Position, PunchPoints(punch, duration, vibrato, elasticity), duration, Ease::OutQuad);
}
Tweener PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PathOn(t, Channel::Rotation, PunchPoints(punch, duration, vibrato, elasticity), duration, Ease::OutQuad);
}
Tweener PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  return PathOn(t, Channel::Scale, PunchPoints(punch, duration, vibrato, elasticity), duration, Ease::OutQuad);
}

::Engine::Sequence Sequence() { return ::Engine::Sequence::Create(); }

// Returns how many top-level tweens were killed, and 0 when there is no manager.
int Kill(const void* target, bool complete) {
  TweenManager* m = TweenManager::current();
  return m ? m->Kill(target, complete) : 0;
}
bool IsTweening(const void* target) {
  TweenManager* m = TweenManager::current();
  return m && m->IsTweening(target);
}
void KillAll() {
  if (TweenManager* m = TweenManager::current()) m->KillAll();
}

}  // namespace Tween
}  // namespace Engine
