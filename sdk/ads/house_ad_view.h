#pragma once
// The house ads of the local ad network: a full-screen ad for Bay Line itself (interstitial
// or rewarded video) and a banner strip at the bottom of the screen, built from UI widgets
// in code. The views only draw; the network decides when they close and what they pay.
#include <functional>
#include <string>

#include "engine/core.h"

namespace Engine::UI {
class Button;
class Image;
class Text;
}  // namespace Engine::UI

namespace Sdk {

enum class HouseAdKind { Interstitial, Rewarded };

/// One full-screen house ad on screen.
class HouseAdView {
 public:
  /// Builds the ad under `canvas` (a stretched panel that takes every touch). `onClose` runs
  /// when the close button is clicked while it is shown.
  HouseAdView(Engine::Transform* canvas, HouseAdKind kind, std::function<void()> onClose);
  ~HouseAdView();
  HouseAdView(const HouseAdView&) = delete;
  HouseAdView& operator=(const HouseAdView&) = delete;

  /// Shows how far the ad has played: `remaining` seconds until it may be closed
  /// (interstitial) or until the reward (rewarded), `progress` from 0 to 1.
  void SetCountdown(float remaining, float progress);
  void SetClosable(bool closable);
  /// Rewarded ads only: the reward has been earned.
  void SetRewardEarned();

  Engine::Object* root() const;
  Engine::UI::Button* closeButton() const;
  bool closable() const { return closable_; }
  /// The text of the countdown label ("Close in 3", "Reward in 12", ...).
  std::string countdownText() const;

 private:
  HouseAdKind kind_;
  Engine::Ref<Engine::Object> root_;
  Engine::Ref<Engine::UI::Text> countdown_;
  Engine::Ref<Engine::UI::Image> progressBar_;
  Engine::Ref<Engine::UI::Button> close_;
  Engine::Ref<Engine::UI::Text> headline_;
  bool closable_ = false;
  bool rewardEarned_ = false;
};

/// The banner strip; hidden until shown.
class HouseBannerView {
 public:
  explicit HouseBannerView(Engine::Transform* canvas);
  ~HouseBannerView();
  HouseBannerView(const HouseBannerView&) = delete;
  HouseBannerView& operator=(const HouseBannerView&) = delete;

  void SetBackgroundColor(const Engine::Color& color);
  void SetVisible(bool visible);
  bool visible() const;
  Engine::Object* root() const;

 private:
  Engine::Ref<Engine::Object> root_;
  Engine::Ref<Engine::UI::Image> background_;
};

}  // namespace Sdk
