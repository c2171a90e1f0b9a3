/*
 * Keeps one on/off switch for the current run and passes each change to its listeners. IsEnabled
 * loads the stored preference on demand; SetEnabled overwrites the cached value, stores the
 * choice, then runs the callbacks. Listeners are tied to an owner, and entries whose owner is gone
 * are purged whenever the list is added to, counted or notified.
 */
#include "looks/color_assist.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core.h"

namespace Bayline {
namespace {

struct Listener {
  Engine::Ref<Engine::Component> owner;
  std::function<void(bool)> onChange;
};

// Both belong to one run: the next run reads the preference again, and its cars listen anew.
Engine::RunValue<std::optional<bool>> gEnabled;
Engine::RunValue<std::vector<Listener>> gListeners;

void DropDead() {
  auto& list = gListeners.value;
  list.erase(std::remove_if(list.begin(), list.end(), [](const Listener& l) { return !l.owner; }), list.end());
}

}  // namespace

ColorShape ShapeOf(GameColor color) {
  switch (color) {
    case GameColor::Red: return ColorShape::Circle;
    case GameColor::Blue: return ColorShape::Square;
    case GameColor::Green: return ColorShape::Triangle;
    case GameColor::Yellow: return ColorShape::Diamond;
    default: return ColorShape::Cross;
  }
}

const char* ColorShapeName(ColorShape shape) {
  switch (shape) {
    case ColorShape::Circle: return "Circle";
    case ColorShape::Square: return "Square";
    case ColorShape::Triangle: return "Triangle";
    case ColorShape::Diamond: return "Diamond";
    case ColorShape::Cross: return "Cross";
  }
  // Reached just for a value outside the enum, such as one cast from an int.
  return "Cross";
}

bool ColorAssist::IsEnabled() {
  // Empty means not read yet, as opposed to a known false; without an app the answer is false, and
  // that is kept too.
  if (!gEnabled.value) {
    Engine::App* app = Engine::App::current();
    gEnabled.value = app && app->prefs().HasKey(kPrefKey);
  }
  return *gEnabled.value;
}

void ColorAssist::SetEnabled(bool on) {
  // Set before the callbacks run, so a listener that asks IsEnabled gets the new value.
  gEnabled.value = on;
  Engine::Log::Info(std::string("ColorAssist.SetEnabled(") + (on ? "True" : "False") + ")");
  if (Engine::App* app = Engine::App::current()) {
    Engine::Prefs& prefs = app->prefs();
    if (on)
      prefs.SetInt(kPrefKey, 1);  // only its presence matters
    else
      prefs.DeleteKey(kPrefKey);
    if (!prefs.Save()) Engine::Log::Warning("ColorAssist.SetEnabled: the preference could not be saved");
  } else {
    Engine::Log::Warning("ColorAssist.SetEnabled: no app, the choice is not stored");
  }
  DropDead();
  // A listener may add listeners (a level built in answer); those hear the next change.
  const std::vector<Listener> now = gListeners.value;
  // The owner is tested again after DropDead because an earlier callback in this loop may destroy
  // a later listener's owner.
  for (const Listener& l : now)
    if (l.owner && l.onChange) l.onChange(on);
}

void ColorAssist::Listen(Engine::Component& owner, std::function<void(bool)> onChange) {
  DropDead();
  gListeners.value.push_back({&owner, std::move(onChange)});
}

int ColorAssist::listenerCount() {
  DropDead();
  return int(gListeners.value.size());
}

}  // namespace Bayline
