#pragma once
// Tweens and sequences: values animated over time by the app's tween manager.
//
//   Engine::Tween::LocalMoveX(root, 0, 0.25f).OnComplete([this] { OnLevelSlidedIn(); });
//   auto seq = Engine::Sequence::Create();
//   seq.Append(Engine::Tween::Scale(t, 1, 0.35f).SetEase(Engine::Ease::OutBack))
//      .Join(Engine::Tween::To(getAlpha, setAlpha, 1.0f, 0.5f))
//      .AppendInterval(0.25f)
//      .AppendCallback([] { PlaySound(); });
//   co_await seq;   // inside an Engine::Routine: resumes once it completes or is killed
//
// The manager owns every tween; users hold copyable handles (Tweener, Sequence). A handle stays
// safe after its tween died: commands become no-ops and IsActive() reads false.
// A tween dies with its target (SetTarget / SetLink, set by every shortcut), and once dead it
// never calls its getter or setter again. Tweens start on their first update after creation
// (the frame they are created in, when created before the tween pass), reading their start value
// then.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"

namespace Engine {

class Transform;

/// Penner's easing curves over a normalised t in [0, 1].
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

namespace Eases {
constexpr float kBackOvershoot = 1.70158f;
/// The eased value of `t` (clamped to [0, 1]); Back and Elastic overshoot outside [0, 1].
float Evaluate(Ease ease, float t, float overshoot = kBackOvershoot);
}  // namespace Eases

enum class LoopType {
  Restart,      // every loop starts again from the start value
  Yoyo,         // odd loops play backwards
  Incremental,  // every loop continues from where the last ended (plain values only)
};

/// Normal tweens advance in the frame's tween pass; Physics tweens in each fixed step.
enum class UpdateType { Normal, Physics };

namespace detail {
struct TweenNode;
}

/// What every handle can do. A default-constructed handle names no tween.
class TweenHandle {
 public:
  TweenHandle() = default;

  /// Names a tween (alive or not).
  bool valid() const { return node_ != nullptr; }
  /// Not yet killed or finished. A tween inside a sequence is active while the sequence is.
  bool IsActive() const;
  /// Active and not paused.
  bool IsPlaying() const;
  /// Reached its end after all its loops (and stays so after the manager dropped it).
  bool IsComplete() const;
  /// Seconds played, without the delay; with includeLoops, summed over the loops played.
  float Elapsed(bool includeLoops = true) const;
  /// Seconds of one loop, or of all loops (infinity for infinite loops).
  float Duration(bool includeLoops = true) const;
  int CompletedLoops() const;
  float timeScale() const;

  /// Kills the tween; with `complete` it first jumps to its end and fires OnComplete.
  /// OnKill fires either way. Tweens inside a sequence are controlled through the sequence.
  void Kill(bool complete = false);
  /// Jumps to the end (the end of the current loop for infinite loops), fires OnComplete, dies.
  void Complete();
  void Pause();
  void Play();
  /// Back to the start of the first loop (the delay runs again), playing.
  void Restart();

  bool operator==(const TweenHandle& o) const { return node_ == o.node_; }

  /// `co_await tween;` in a routine resumes once the tween has completed or been killed.
  detail::ConditionAwaiter operator co_await() const {
    TweenHandle self = *this;
    return Until([self] { return !self.IsActive() || self.IsComplete(); });
  }

  /// Internal: the tween behind this handle.
  const std::shared_ptr<detail::TweenNode>& node() const { return node_; }

 protected:
  explicit TweenHandle(std::shared_ptr<detail::TweenNode> n) : node_(std::move(n)) {}

  void setEase(Ease ease, float overshoot);
  void setEaseCurve(std::function<float(float)> curve);
  void setDelay(float seconds);
  void setLoops(int loops, LoopType type);
  void setUpdate(UpdateType type, bool ignoreTimeScale);
  void setTimeScale(float scale);
  void setTarget(const Tracked* target, bool asId);
  void setId(const void* id);
  void setOnStart(std::function<void()> fn);
  void setOnUpdate(std::function<void()> fn);
  void setOnComplete(std::function<void()> fn);
  void setOnKill(std::function<void()> fn);

  std::shared_ptr<detail::TweenNode> node_;
};

/// The chained settings shared by tweeners and sequences; each returns the handle itself.
template <class Self>
class TweenChain : public TweenHandle {
 public:
  using TweenHandle::TweenHandle;

  Self& SetEase(Ease ease, float overshoot = Eases::kBackOvershoot) {
    setEase(ease, overshoot);
    return self();
  }
  /// A custom curve from normalised time in [0, 1] to progress (0 at the start, 1 at the end).
  Self& SetEase(std::function<float(float)> curve) {
    setEaseCurve(std::move(curve));
    return self();
  }
  Self& SetDelay(float seconds) {
    setDelay(seconds);
    return self();
  }
  /// `loops` -1 loops forever (until killed).
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
    setLoops(loops, type);
    return self();
  }
  Self& SetUpdate(UpdateType type, bool ignoreTimeScale = false) {
    setUpdate(type, ignoreTimeScale);
    return self();
  }
  /// Normal update; with ignoreTimeScale true it runs on unscaled time.
  Self& SetUpdate(bool ignoreTimeScale) {
    setUpdate(UpdateType::Normal, ignoreTimeScale);
    return self();
  }
  Self& SetTimeScale(float scale) {
    setTimeScale(scale);
    return self();
  }
  /// The tween dies with `target` and is found by Tween::Kill(target).
  Self& SetTarget(const Tracked* target) {
    setTarget(target, true);
    return self();
  }
  /// The tween dies with `target` (without changing the id Tween::Kill looks for).
  Self& SetLink(const Tracked* target) {
    setTarget(target, false);
    return self();
  }
  /// The key Tween::Kill(id) looks for (any address: a transform, a component, a field).
  Self& SetId(const void* id) {
    setId(id);
    return self();
  }
  /// Fires once, on the first update after the delay.
  Self& OnStart(std::function<void()> fn) {
    setOnStart(std::move(fn));
    return self();
  }
  /// Fires after every update that moved the tween.
  Self& OnUpdate(std::function<void()> fn) {
    setOnUpdate(std::move(fn));
    return self();
  }
  /// Fires once the tween reaches its end after all loops (not when killed without completing).
  Self& OnComplete(std::function<void()> fn) {
    setOnComplete(std::move(fn));
    return self();
  }
  /// Fires when the tween dies for any reason: completed, killed, or its target destroyed.
  Self& OnKill(std::function<void()> fn) {
    setOnKill(std::move(fn));
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

/// A handle to one tweened value.
class Tweener : public TweenChain<Tweener> {
 public:
  Tweener() = default;
  explicit Tweener(std::shared_ptr<detail::TweenNode> n) : TweenChain(std::move(n)) {}

  /// The end value is read as an offset from the start value.
  Tweener& SetRelative(bool relative = true);
  /// Plays from the end value to the current value: the target jumps to the end value now.
  Tweener& From();
  /// Plays from `start` to the end value: the target jumps to `start` now.
  Tweener& From(float start);
  Tweener& From(const Vec2& start);
  Tweener& From(const Vec3& start);
  Tweener& From(const Vec4& start);
  Tweener& From(const Quat& start);
  Tweener& From(const Color& start);
};

/// A timeline of tweens, intervals and callbacks played as one tween.
///
/// Append places an item at the current end, Join at the start of the last inserted item,
/// Insert at a given time; AppendInterval moves the end (so a Join after it starts where the
/// interval started). Callbacks do not move the point a Join starts at. A sequence can be built until it first updates. Its children are driven
/// by the sequence's time, so its time scale, loops and ease (Linear unless set) apply to them;
/// their own time scales, update types and infinite loops are ignored (an infinite child plays
/// once). A child must be fresh: never updated and in no other sequence.
class Sequence : public TweenChain<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<detail::TweenNode> n) : TweenChain(std::move(n)) {}

  /// A new empty sequence in the current tween manager.
  static Sequence Create();

  Sequence& Append(const TweenHandle& child);
  Sequence& Prepend(const TweenHandle& child);
  Sequence& Join(const TweenHandle& child);
  Sequence& Insert(float atSeconds, const TweenHandle& child);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  /// The callback fires when the sequence's time crosses its place (either way, in yoyo loops).
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& PrependCallback(std::function<void()> fn) { return InsertCallback(0, std::move(fn)); }
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);
};

/// Owns and advances every tween of an app (Engine::App::current()->tweens()).
class TweenManager {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  /// The manager new tweens go to: the most recently constructed one still alive.
  static TweenManager* current();

  /// Advances every tween that runs in the frame update.
  void Update(float deltaTime, float unscaledDeltaTime);
  /// Advances every tween marked to run in the physics step.
  void FixedUpdate(float fixedDeltaTime);
  /// Kills every tween without completing it (OnKill fires).
  void KillAll();
  /// Kills the tweens whose id or target is `target`; returns how many.
  int Kill(const void* target, bool complete = false);
  bool IsTweening(const void* target) const;
  /// Tweens alive at top level (a sequence counts once).
  int activeCount() const;

  /// Uniform values in [0, 1) for shake directions. Default: a generator seeded from the app's
  /// random at first use (a fixed seed without an app).
  void SetRandomSource(std::function<float()> uniform01);
  float Random01();

  /// Internal: takes ownership of a new top-level tween.
  void Add(std::shared_ptr<detail::TweenNode> node);

 private:
  void Advance(UpdateType type, float scaledDt, float unscaledDt);
  void Sweep();

  std::vector<std::shared_ptr<detail::TweenNode>> nodes_;
  TweenManager* previous_ = nullptr;
  int depth_ = 0;  // > 0 while tweens are being advanced: removal waits for the sweep
  std::function<float()> random_;
  uint64_t rngState_ = 0;
  bool rngSeeded_ = false;
};

/// Constructors of tweens. Each returns a playing tween in the current manager.
namespace Tween {

Tweener To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tweener To(std::function<Vec2()> getter, std::function<void(const Vec2&)> setter, const Vec2& end, float duration);
Tweener To(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& end, float duration);
Tweener To(std::function<Vec4()> getter, std::function<void(const Vec4&)> setter, const Vec4& end, float duration);
/// Spherical interpolation from the start rotation to `end`.
Tweener To(std::function<Quat()> getter, std::function<void(const Quat&)> setter, const Quat& end, float duration);
Tweener To(std::function<Color()> getter, std::function<void(const Color&)> setter, const Color& end, float duration);

/// Calls `onUpdate` with a value going from `from` to `to`.
Tweener Counter(float from, float to, float duration, std::function<void(float)> onUpdate);

// Transform shortcuts: their target is the transform's object, their id the transform.
Tweener Move(Transform& t, const Vec3& end, float duration);
Tweener MoveX(Transform& t, float end, float duration);
Tweener MoveY(Transform& t, float end, float duration);
Tweener MoveZ(Transform& t, float end, float duration);
Tweener LocalMove(Transform& t, const Vec3& end, float duration);
Tweener LocalMoveX(Transform& t, float end, float duration);
Tweener LocalMoveY(Transform& t, float end, float duration);
Tweener LocalMoveZ(Transform& t, float end, float duration);
/// Euler degrees (Math::Euler). Each axis takes the short way round unless relative.
Tweener Rotate(Transform& t, const Vec3& endEuler, float duration);
Tweener LocalRotate(Transform& t, const Vec3& endEuler, float duration);
Tweener LocalRotateQuaternion(Transform& t, const Quat& end, float duration);
Tweener Scale(Transform& t, const Vec3& end, float duration);
Tweener Scale(Transform& t, float end, float duration);

/// Shake: N = max(2, floor(vibrato × duration)) segments, each lasting in proportion to its
/// index 1…N; each new direction turns 180° ± up to `randomness` degrees from the last; the
/// strength shrinks by 1/N of itself per segment when fading out; the last segment returns to
/// zero offset. With a vector strength each axis is clamped to its own strength.
Tweener Shake(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, float duration,
              const Vec3& strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
Tweener ShakePosition(Transform& t, float duration, float strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
Tweener ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
/// Shakes the local rotation by Euler-degree offsets.
Tweener ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato = 10, float randomness = 90,
                      bool fadeOut = true);
Tweener ShakeScale(Transform& t, float duration, const Vec3& strength, int vibrato = 10, float randomness = 90,
                   bool fadeOut = true);

/// Punch: N = max(2, floor(vibrato × duration)) segments as for shake, swinging to the punch,
/// then to its opposite (clamped by elasticity), and so on, shrinking by |punch|/N each
/// segment and ending at zero offset; OutQuad within each segment.
Tweener Punch(std::function<Vec3()> getter, std::function<void(const Vec3&)> setter, const Vec3& punch,
              float duration, int vibrato = 10, float elasticity = 1);
Tweener PunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
/// Punches the local rotation by Euler-degree offsets.
Tweener PunchRotation(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);
Tweener PunchScale(Transform& t, const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1);

/// A new empty sequence (same as Engine::Sequence::Create()).
::Engine::Sequence Sequence();

/// Kills the tweens of the current manager whose id or target is `target`; returns how many.
int Kill(const void* target, bool complete = false);
bool IsTweening(const void* target);
void KillAll();

/// The offsets a shake or punch visits: one per segment, the last zero, with the time each ends.
struct PathPoints {
  std::vector<Vec3> offsets;
  std::vector<float> ends;  // cumulative, the last equal to the duration
};
/// Exposed for tests and tools: the offsets Shake and Punch move through.
PathPoints ShakePoints(float duration, const Vec3& strength, bool vectorStrength, int vibrato, float randomness,
                       bool fadeOut, const std::function<float()>& uniform01);
PathPoints PunchPoints(const Vec3& punch, float duration, int vibrato, float elasticity);

}  // namespace Tween
}  // namespace Engine
