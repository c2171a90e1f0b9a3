#pragma once
// A secret tap code: the screen is cut into 3 x 3 areas numbered like a phone's keypad turned
// upside down (bottom row 1 2 3, middle 4 5 6, top 7 8 9), and each new press appends its
// area's digit to a sliding window as long as the code. When the window equals the code, the
// match action runs. It watches every pointer event and never takes one.
#include <functional>
#include <string>

#include "engine/core.h"
#include "engine/input.h"
#include "services/service_links.h"

namespace Quillon {

class HiddenCommand final : public Engine::Component, public HyperCasual::IHiddenCommand {
 public:
  HiddenCommand() = default;
  explicit HiddenCommand(std::string code) : password(std::move(code)) {}

  /// The code, digits 1 to 9. Empty turns the code off (set before Awake: pass it to the
  /// constructor).
  std::string password;
  /// Runs on a match.
  std::function<void()> onMatch;
  /// The screen the areas divide, in pixels; empty: the screen the cameras draw to.
  std::function<Engine::Vec2()> screenSize;

  /// Makes the window and starts watching the current app's pointers.
  void Awake() override;
  void OnDestroy() override;

  void SetOnMatch(std::function<void()> action) override { onMatch = std::move(action); }
  /// One pointer event as the event system reports it.
  void OnPointerEvent(const Engine::PointerEventData& eventData);

  /// The last taps, oldest first; spaces before there were enough.
  const std::string& word() const { return word_; }
  bool down() const { return down_; }

 private:
  std::string word_;
  bool down_ = false;
  int observer_ = 0;
  Engine::EventSystem* events_ = nullptr;
};

}  // namespace Quillon
