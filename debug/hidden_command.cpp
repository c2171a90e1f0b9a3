#include "debug/hidden_command.h"

#include <cmath>

#include "engine/core.h"
#include "engine/render.h"

namespace Quillon {

void HiddenCommand::Awake() {
  // Nine spaces: no tap makes a space, so an empty code never matches.
  if (password.empty()) password = std::string(9, ' ');
  word_ = std::string(password.size(), ' ');
  if (Engine::App* app = Engine::App::current()) {
    events_ = &app->events();
    observer_ = events_->AddObserver([this](const Engine::PointerEventData& e) { OnPointerEvent(e); });
  }
}

void HiddenCommand::OnDestroy() {
  if (events_ && observer_) events_->RemoveObserver(observer_);
  events_ = nullptr;
  observer_ = 0;
}

void HiddenCommand::OnPointerEvent(const Engine::PointerEventData& e) {
  if (down_) {
    // The press being tracked lasts while it could still be a click: its release (or a drag)
    // ends it, and only the next press counts.
    down_ = e.eligibleForClick;
    return;
  }
  // Only a fresh press counts: a drag that ended the tracked press is not a new tap.
  if (!e.pressed || !e.eligibleForClick) return;
  const Engine::Vec2 screen = screenSize ? screenSize() : Engine::Camera::screenSize;
  const int cx = screen.x > 0 ? int(std::floor(3 * e.position.x / screen.x)) : -1;
  const int cy = screen.y > 0 ? int(std::floor(3 * e.position.y / screen.y)) : -1;
  if (cx >= 0 && cx <= 2 && cy >= 0 && cy <= 2 && !word_.empty()) {
    word_.erase(0, 1);
    word_ += char('1' + cx + 3 * cy);
    if (word_ == password && onMatch) onMatch();
  }
  down_ = true;
}

}  // namespace Quillon
