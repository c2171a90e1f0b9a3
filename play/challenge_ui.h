#pragma once
// The challenge level offer of the play screen.
#include <functional>
#include <memory>

#include "engine/core.h"
#include "engine/tween.h"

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

class MovieButton;
class RewardController;

// --- challenge offer ------------------------------------------------------------------------

/// The challenge level offer: pay coins, or watch an ad when the price is 0, or pass.
class ChallengeUi : public Engine::Component {
 public:
  static constexpr float kHeaderOffset = 500;

  // Set by the template.
  Engine::Object* _viewRoot = nullptr;
  MovieButton* _acceptButton = nullptr;
  Engine::RectTransform* _headerRoot = nullptr;
  Engine::UI::Image* _headerBase = nullptr;
  Engine::UI::Text* _headerText = nullptr;
  Engine::UI::Text* _declineButton = nullptr;
  Engine::UI::Image* _movieIcon = nullptr;
  Engine::UI::Image* _coinIcon = nullptr;
  Engine::UI::Text* _priceText = nullptr;

  void Awake() override;
  void Update() override;

  void Show(std::function<void(bool accepted)> onComplete, int price);
  /// The player pressed the accept button: coins at once, or an ad that has to pay out first.
  void OnClickAccept();
  void OnClickDecline();
  /// Completes the offer as accepted without a press or an ad (tools and headless runs).
  void Accept() { Accepted(); }
  void Decline() { OnClickDecline(); }

  /// Takes the offer away unanswered (the level ended another way): its buttons do nothing
  /// more and it slides out.
  void Close();

  /// The offer is up and waiting for an answer.
  bool visible() const;
  /// The offer waits for an answer; the lot takes no touches meanwhile.
  bool waiting() const { return _waiting; }
  /// The coins the offer costs; 0 for the ad offer.
  int price() const { return _price; }
  RewardController* controller() const { return _controller.get(); }

 private:
  void Accepted();
  void Hide();
  std::function<void(bool)> _onComplete;
  std::unique_ptr<RewardController> _controller;
  Engine::Sequence _sequence;
  int _price = 0;
  bool _waiting = false;
};

/// The challenge offer overlay ("Prefabs/ChallengeUi").
Engine::Object* BuildChallengeUi(Engine::Transform* parent);

}  // namespace Bayline
