#pragma once
// The local store's review sheet: the screen a phone's store would slide up over the game to
// ask for a rating. Five stars, "Not now" and "Submit"; it never contacts a store.
#include <functional>
#include <string>

#include "engine/core.h"
#include "sdk/review/review_provider.h"

namespace Engine::UI {
class Button;
class Image;
class Text;
}  // namespace Engine::UI

namespace Sdk {

class ReviewDialog : public Engine::Component {
 public:
  std::string appName = "Bay Line";
  /// The stars chosen, 0 until the player taps one.
  int stars = 0;
  /// Runs once when the player leaves the sheet (or it is destroyed unanswered).
  std::function<void()> onClosed;

  // The widgets the builder binds.
  Engine::Ref<Engine::UI::Button> starButtons[5];
  Engine::Ref<Engine::UI::Image> starImages[5];
  Engine::Ref<Engine::UI::Button> notNowButton;
  Engine::Ref<Engine::UI::Button> submitButton;
  Engine::Ref<Engine::UI::Text> title;

  /// Lights stars 1 to `count`; Submit is pressable from one star on.
  void SetStars(int count);
  /// Sends the rating (logged only) and closes the sheet.
  void Submit();
  void NotNow();
  bool closed() const { return closed_; }

  void OnDestroy() override;

 private:
  void Close();
  bool closed_ = false;
};

/// Builds the sheet under `parent` (a stretched rectangle of a canvas).
ReviewDialog* BuildReviewDialog(Engine::Transform* parent);

/// The review screen of the local provider: each Open puts the sheet on a canvas of its own
/// above everything else, and takes both away when the player leaves it.
class ReviewDialogScreen : public ReviewDialogView {
 public:
  /// Above the game's overlay and the house ads: a store sheet covers the whole app.
  static constexpr int kSortingOrder = 2000;

  ~ReviewDialogScreen() override;
  void Open(std::function<void()> closed) override;
  /// The sheet on screen now, if any.
  ReviewDialog* dialog() const { return dialog_.get(); }

 private:
  Engine::Ref<Engine::Object> canvas_;
  Engine::Ref<ReviewDialog> dialog_;
};

}  // namespace Sdk
