#pragma once
// The drawing instruction shown until the player's first drag.
#include "engine/core.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
namespace UI {
class Button;
class Graphic;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

/// "Draw a line from the car to its parking spot!" with a finger that swipes, until the
/// player's first drag.
class Instruction : public Engine::Component {
 public:
  Engine::Object* _root = nullptr;
  Engine::Object* _swipeToDrive = nullptr;

  void ShowImmediate();
  void HideImmediate();
  /// Shown on a launch before any level has been completed.
  void ProcessLaunch();

  // The names the play screen uses.
  void Show(bool) { ShowImmediate(); }
  void Hide(bool) { HideImmediate(); }
  bool shown() const;
};

/// The instruction overlay ("Prefabs/Instruction").
Engine::Object* BuildInstruction(Engine::Transform* parent);

}  // namespace Bayline
