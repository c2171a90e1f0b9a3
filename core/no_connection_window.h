#pragma once
// The overlay that tells the player the game cannot reach the network. It counts connected and
// disconnected frames from its creation and shows itself at a game over only when the share of
// disconnected frames passes a threshold, so a short drop-out never interrupts play.
#include <functional>
#include <string>

#include "engine/core.h"

namespace Quillon {

class NoConnectionWindow : public Engine::Component {
 public:
  /// What the window draws with; the prefab binds these to its widgets.
  struct View {
    std::function<void(bool enabled, const Engine::Color& color)> blackScreen;
    std::function<void(const Engine::Color& color)> icon;
    std::function<void(const std::string& text)> text;
    Engine::Transform* frameTransform = nullptr;
  };
  View view;

  float animGoal = 0;
  float animCurrent = 0;
  int disConnectedFrames = 0;
  int connectedFrames = 0;
  int torrelance = 100;

  void Init(int threshold);
  void ManualUpdate();
  /// Shows the window when the network is unreachable and has been for more than the
  /// threshold's share of the counted frames; true if it did.
  bool TryShow();
  void Show();
  void Hide() { animGoal = 0; }
  /// Whether the frame is active (the window's visible state).
  bool visible() const;

  /// The message for the device's language.
  static std::string MessageFor(int systemLanguage);

 private:
  void ApplyAnimation();
  bool blackScreenEnabled_ = false;
};

/// Registers the "Quillon/Prefabs/NoConnectionWindow" template.
void RegisterNoConnectionWindowPrefab();

}  // namespace Quillon
