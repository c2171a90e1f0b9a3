#pragma once
// A small animator: named states, each playing a keyframed clip at a speed, with events.
//
// A clip animates objects below the animator (by path, "" for its own object): local position,
// local rotation (Euler degrees), local scale, colour and the active flag. Values between keys
// are interpolated linearly; the active flag and anything with a single key hold their value.
// Events fire once each time the clip's time passes them, in time order, also when one frame
// jumps over several of them or wraps around a looping clip.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Engine {

enum class AnimatedProperty { LocalPosition, LocalEulerAngles, LocalScale, Color, Active };

struct AnimationKey {
  float time = 0;
  Vec4 value{0};  // xyz for vectors, rgba for colours, x > 0.5 for the active flag
};

struct AnimationTrack {
  std::string path;  // below the animator's object, "a/b"; empty for the object itself
  AnimatedProperty property = AnimatedProperty::LocalPosition;
  std::vector<AnimationKey> keys;  // in increasing time

  AnimationTrack& Key(float time, const Vec3& v) { return Key(time, Vec4(v, 0)); }
  AnimationTrack& Key(float time, const Vec4& v);
  AnimationTrack& Key(float time, const Color& c) { return Key(time, c.vec()); }
  AnimationTrack& Key(float time, bool active) { return Key(time, Vec4(active ? 1.0f : 0.0f)); }
  Vec4 Evaluate(float time) const;
};

struct AnimationEvent {
  float time = 0;        // seconds into the clip
  std::string function;  // what the receivers look for
  std::string stringParameter;
  float floatParameter = 0;
};

struct AnimationClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;

  AnimationTrack& AddTrack(std::string path, AnimatedProperty property);
  AnimationClip& AddEvent(float time, std::string function, std::string stringParameter = {});
};
using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

/// Components on the animator's object that hear its events.
class IAnimationEventReceiver {
 public:
  virtual ~IAnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& e) = 0;
};

struct AnimatorState {
  std::string name;
  AnimationClipPtr clip;
  float speed = 1;
  /// A state whose clip does not loop moves on to this one at its end (empty: it holds).
  std::string next;
};

class Animator : public Component {
 public:
  Animator();

  /// Multiplies the speed of every state.
  float speed = 1;
  bool useUnscaledTime = false;
  /// When set, the engine leaves the animator alone and its owner calls ManualUpdate.
  bool manualUpdate = false;
  /// Hears every event (besides the receivers on the object).
  std::function<void(const AnimationEvent&)> onEvent;

  void Awake() override;
  void Start() override;
  void Update() override;
  Component* CloneTo(Object& target) const override;

  AnimatorState& AddState(std::string name, AnimationClipPtr clip, float stateSpeed = 1, std::string next = {});
  const AnimatorState* FindState(const std::string& name) const;
  /// The state entered at the start (the first added, unless set).
  void SetDefaultState(std::string name) { defaultState_ = std::move(name); }

  /// Enters a state at a normalised time (0 its start, 1 its end) and shows its pose at once.
  /// An unknown name logs an error and changes nothing. Playing the current state restarts it.
  bool Play(const std::string& stateName, float normalizedTime = 0);
  /// Advances the current state by `dt` seconds times the speeds, firing the events passed.
  void ManualUpdate(float dt);

  /// The current state's name, empty before any state was entered.
  const std::string& currentStateName() const;
  bool IsInState(const std::string& name) const { return currentStateName() == name; }
  /// Time in the current state over its clip's length; a looping state counts its loops in
  /// the whole part.
  float normalizedTime() const;
  float stateTime() const { return time_; }

  /// How a colour key reaches a target object. The default sets a SpriteRenderer's colour or
  /// the first renderer's own material colour; the UI plugs its graphics in here. A setter
  /// returns true when it handled the object.
  using ColorSetter = std::function<bool(Object& target, const Color& color)>;
  static void AddColorSetter(ColorSetter setter);

 private:
  void Bind();
  void Apply(float clipTime);
  void FireEvents(float from, float to, bool includeFrom);

  std::vector<std::unique_ptr<AnimatorState>> states_;
  std::string defaultState_;
  AnimatorState* current_ = nullptr;
  float time_ = 0;  // seconds into the state (loops counted)
  bool freshStart_ = false;
  uint64_t playCount_ = 0;
  std::vector<Ref<Object>> targets_;  // one per track of the current clip
};

}  // namespace Engine
