#pragma once
// The play screen's buttons and overlays in their plain first form: working buttons, labels
// and simple panels with the entry points the controller calls. Their full looks and
// animations come with the screens that own them; the controller only relies on what is here.
//
// Overlays are made from "Prefabs/Title", "Prefabs/Instruction", "Prefabs/ChallengeUi",
// "Prefabs/PointGauge" and "Prefabs/ResultUi"; RegisterPlayScreenPrefabs registers the plain
// ones below at the paths no one else has registered yet.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "level/level_owner.h"

namespace Engine {
class CanvasGroup;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class GameSceneManager;

/// The skip / hint button at the bottom of the play screen.
class SkipButton : public Engine::Component {
 public:
  enum class Mode { SkipWithMovie = 0, SkipWithoutMovie = 1, Hint = 2 };

  Engine::UI::Button* _button = nullptr;
  Engine::UI::Text* _label = nullptr;
  Engine::CanvasGroup* _group = nullptr;

  void SetMode(Mode mode);
  Mode mode() const { return _mode; }
  /// Visible and tappable, or faded out and letting touches through (the object stays active).
  void SetVisible(bool visible);
  bool visible() const { return _visible; }
  /// Replaces the click action.
  void SetOnClick(std::function<void()> action);
  /// What a tap does.
  void Click();

 private:
  Mode _mode = Mode::SkipWithMovie;
  bool _visible = true;
  int _listener = 0;
};

/// A round play-screen button; as the undo button it can call for attention.
class MenuButton : public Engine::Component, public IUndoButton {
 public:
  Engine::UI::Button* _button = nullptr;
  void ToDefault() override;
  void PlayAttension() override;
  bool attention() const { return _attention; }

 private:
  bool _attention = false;
  Engine::Tweener _pulse;
};

/// Opens the skin screen; shows a badge when a new car was won.
class SkinButton : public Engine::Component {
 public:
  Engine::UI::Button* _button = nullptr;
  Engine::Object* _newBadge = nullptr;
  void SetNewBadge(bool visible);
  bool newBadge() const;
  /// The gentle grow-and-shrink that invites a first tap.
  void SetEnlargeAnimationEnabled(bool enabled);
  bool enlargeAnimationEnabled() const { return _enlarge; }

 private:
  bool _enlarge = false;
  Engine::Tweener _tween;
};

/// The title screen: a tap starts the game; a new day grants the login bonus first.
class Title : public Engine::Component {
 public:
  Engine::UI::Button* _startButton = nullptr;
  Engine::UI::Text* _label = nullptr;
  void Init(GameSceneManager* manager, int loginBonusDay, bool loginBonusAvailable);
  void Close();

 private:
  GameSceneManager* _manager = nullptr;
  bool _bonus = false;
};

/// "Draw a line from each car to its spot."
class Instruction : public Engine::Component {
 public:
  void Show(bool immediate);
  void Hide(bool immediate);
  bool shown() const;
};

/// The challenge level offer: pay coins (or watch an ad when the price is 0) or pass.
class ChallengeUi : public Engine::Component {
 public:
  Engine::UI::Text* _label = nullptr;
  Engine::UI::Button* _acceptButton = nullptr;
  Engine::UI::Button* _declineButton = nullptr;
  void Show(std::function<void(bool accepted)> onComplete, int price);
  int price() const { return _price; }
  bool visible() const;
  void Accept() { Complete(true); }
  void Decline() { Complete(false); }

 private:
  void Complete(bool accepted);
  std::function<void(bool)> _onComplete;
  int _price = 0;
};

/// The point gauge that fills after a level; full at `max`.
class PointGauge : public Engine::Component {
 public:
  Engine::UI::Image* _fill = nullptr;
  Engine::UI::Text* _label = nullptr;
  /// Shows the gauge at `from` and fills it to `end`; the returned tween ends with the fill.
  Engine::Tweener Show(int from, int end, int max);
  Engine::Tweener PlayHide();
  Engine::Sequence PlayFlashAndFade();
  void HideImmediate();
};

/// The results panel shown with the point gauge.
class ResultUi : public Engine::Component {
 public:
  Engine::UI::Text* _label = nullptr;
  void Init();
  Engine::Routine CoShow(float speed);
};

/// Registers the plain overlays at the paths no one has registered yet.
void RegisterPlayScreenPrefabs();

/// Small UI builders shared by the play screen's parts.
namespace PlayScreenUi {
/// A child rectangle anchored at `anchor` (0..1 of the parent) with its size in canvas units.
Engine::Object* Panel(const std::string& name, Engine::Transform* parent, const Engine::Vec2& anchor,
                      const Engine::Vec2& position, const Engine::Vec2& size);
Engine::UI::Text* Label(Engine::Object& o, const std::string& text, int fontSize,
                        const Engine::Color& color = {1, 1, 1, 1});
Engine::UI::Button* MakeButton(Engine::Object& o, const Engine::Color& color, const std::string& text);
}  // namespace PlayScreenUi

}  // namespace Bayline
