/*
 * Builds the full-screen house ad and the banner strip out of engine UI widgets, then changes only
 * a few of them afterwards. Each constructor creates its whole widget tree under the given canvas
 * and keeps handles to the parts that change later; the setters and destructors test those handles
 * first and do nothing when one is empty. The full-screen view also holds two flags, one that
 * guards the close button and one that freezes the countdown label once the reward is earned. No
 * clock runs here: the owner passes in remaining time and progress.
 */
#include "sdk/ads/house_ad_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/ui.h"

namespace Sdk {

namespace {

using Engine::Color;
using Engine::Vec2;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;

// The house ads advertise the game itself, so they use its four car colours.
const Color kCarColors[4] = {{0.93f, 0.20f, 0.18f, 1}, {0.20f, 0.35f, 0.95f, 1}, {0.18f, 0.72f, 0.32f, 1},
                             {0.98f, 0.80f, 0.15f, 1}};
const Color kNight{0.05f, 0.10f, 0.22f, 1};
const Color kAsphalt{0.22f, 0.24f, 0.28f, 1};
const Color kWhite{1, 1, 1, 1};

/// A little parking lot: four cars at the bottom, their spots at the top, and the red car's
/// route drawn as a ribbon between them, the way the game's first level looks.
void ParkingScene(Engine::Transform* parent) {
  auto& lot = Build::Image(parent, "Lot", {.position = {0, -20}, .size = {820, 720}}, {.color = kAsphalt});
  Engine::Transform* t = &lot.transform();
  for (int i = 0; i < 4; ++i) {
    // Four columns 200 apart, centred on 0: x = -300, -100, 100 and 300.
    float x = -300 + 200 * float(i);
    Color spot = kCarColors[i];
    spot.a = 0.35f;
    Build::Image(t, "Spot", {.position = {x, 240}, .size = {150, 220}}, {.color = spot});
    Build::Image(t, "SpotLine", {.position = {x - 85, 240}, .size = {10, 240}}, {.color = {1, 1, 1, 0.8f}});
    // The cars stand in another order than their spots, so the red car's route crosses the lot.
    int car = (i + 3) % 4;
    // Columns 0 to 3 get cars 3, 0, 1 and 2, so the red car (colour 0) stands at x = -100 while
    // its spot is at x = -300.
    Build::Image(t, "Car", {.position = {x, -250}, .size = {110, 190}}, {.color = kCarColors[car]});
    Build::Image(t, "Cabin", {.position = {x, -230}, .size = {80, 80}}, {.color = {0.85f, 0.92f, 1, 0.9f}});
  }
  Color route = kCarColors[0];
  // The ribbon is three overlapping strips, each 26 wide. This one starts at y = -155, the top
  // edge of the red car (-250 + 190 / 2), and ends at 55, inside the horizontal strip, which spans
  // 47 to 73.
  Build::Image(t, "RouteUp", {.position = {-100, -50}, .size = {26, 210}}, {.color = route});
  Build::Image(t, "RouteAcross", {.position = {-200, 60}, .size = {226, 26}}, {.color = route});
  // Ends at y = 160, 30 units inside the red spot, whose lower edge is at 130 (240 - 220 / 2). If
  // a car or spot moves, all three strips must be worked out again.
  Build::Image(t, "RouteToSpot", {.position = {-300, 110}, .size = {26, 100}}, {.color = route});
}

std::string CountdownText(HouseAdKind kind, float remaining) {
  // Rounds up, so 2.1 seconds left reads "3" and "1" stays until the time is really over. The
  // lower limit keeps a late frame from showing a negative number.
  int s = int(std::ceil(std::max(0.0f, remaining)));
  return (kind == HouseAdKind::Interstitial ? "Close in " : "Reward in ") + std::to_string(s);
}

}  // namespace

HouseAdView::HouseAdView(Engine::Transform* canvas, HouseAdKind kind, std::function<void()> onClose) : kind_(kind) {
  Engine::Object* root = Engine::Object::Create(kind == HouseAdKind::Interstitial ? "HouseInterstitial" : "HouseRewarded",
                                                canvas);
  Engine::GetRectTransform(*root).Stretch();
  // The backdrop takes every touch, so nothing under the ad can be pressed while it shows.
  auto& backdrop = root->AddComponent<UI::Image>();
  backdrop.color = kNight;
  root_ = root;
  Engine::Transform* t = &root->transform();

  Build::Image(t, "AdTag", {.anchor = {0, 1}, .position = {90, -70}, .size = {120, 64}}, {.color = {1, 1, 1, 0.85f}});
  Build::Text(t, "AdTagText", {.anchor = {0, 1}, .position = {90, -70}, .size = {120, 64}},
              {.text = "Ad", .size = 40, .color = kNight, .wrap = false});

  headline_ = &Build::Text(t, "Title", {.anchor = {0.5f, 1}, .position = {0, -300}, .size = {1000, 300}},
                           {.text = "BAY LINE", .size = 200, .color = kWhite, .wrap = false});
  Build::Text(t, "Subtitle", {.anchor = {0.5f, 1}, .position = {0, -500}, .size = {1000, 100}},
              {.text = "Draw a line. Park every car.", .size = 64, .color = kCarColors[3], .wrap = false});
  ParkingScene(t);

  auto& play = Build::Image(t, "PlayNow", {.anchor = {0.5f, 0}, .position = {0, 360}, .size = {640, 170}},
                            {.color = kCarColors[2]});
  Build::Text(&play.transform(), "PlayNowText", {.size = {640, 170}},
              {.text = kind == HouseAdKind::Rewarded ? "WATCH TO WIN" : "PLAY FREE",
               .size = 84,
               .color = kWhite,
               .wrap = false});

  // The 0 is only a placeholder; the owner is expected to call SetCountdown with the real time
  // right after building the view, as LocalAdNetwork::Show does.
  countdown_ = &Build::Text(t, "Countdown", {.anchor = {1, 1}, .position = {-300, -70}, .size = {380, 80}},
                            {.text = CountdownText(kind, 0), .size = 48, .color = {1, 1, 1, 0.9f}, .wrap = false});

  Build::Image(t, "ProgressTrack", {.anchor = {0.5f, 0}, .position = {0, 120}, .size = {900, 24}},
               {.color = {1, 1, 1, 0.2f}});
  // Has the same anchor, position and size as the track, so the filled part lies exactly over it.
  // The widget stays 900 wide and only its fill amount changes: 0.5 covers the left half.
  auto& bar = Build::Image(t, "Progress", {.anchor = {0.5f, 0}, .position = {0, 120}, .size = {900, 24}},
                           {.color = kCarColors[3]});
  bar.type = UI::ImageType::Filled;
  bar.fillMethod = UI::FillMethod::Horizontal;
  bar.fillOrigin = int(UI::FillOrigin::Left);
  bar.SetFillAmount(0);
  progressBar_ = &bar;

  auto& closeImage = Build::Image(t, "Close", {.anchor = {1, 1}, .position = {-80, -70}, .size = {110, 110}},
                                  {.color = {0, 0, 0, 0.55f}, .raycastTarget = true});
  Build::Text(&closeImage.transform(), "CloseText", {.position = {0, 4}, .size = {110, 110}},
              {.text = "\xC3\x97", .size = 80, .color = kWhite, .wrap = false});
  auto& button = closeImage.gameObject().AddComponent<UI::Button>();
  button.targetGraphic = &closeImage;
  button.onClick.AddListener([this, onClose] {
    // In LocalAdNetwork this callback destroys the view, and this listener with it, so nothing may
    // follow the call here.
    if (closable_ && onClose) onClose();
  });
  // Has to be set before the SetClosable call below, which reaches the button through this handle.
  close_ = &button;
  // A rewarded ad may be closed at any time (for no reward); an interstitial only after its wait.
  SetClosable(kind == HouseAdKind::Rewarded);
}

HouseAdView::~HouseAdView() {
  if (Engine::Object* o = root_.get()) Engine::Destroy(o);
}

// The bar is updated before the early return, so it goes on following the progress after the
// reward, while the label keeps its "Reward earned!". Progress past the end is clamped: 12.1 of 12
// seconds still fills exactly 1.
void HouseAdView::SetCountdown(float remaining, float progress) {
  if (auto* bar = progressBar_.get()) bar->SetFillAmount(std::clamp(progress, 0.0f, 1.0f));
  if (rewardEarned_) return;
  if (auto* label = countdown_.get()) {
    // At zero an interstitial's label goes blank, as the close button takes its place; a rewarded
    // one reads "Reward in 0" until SetRewardEarned replaces it.
    if (kind_ == HouseAdKind::Interstitial && remaining <= 0) label->SetText("");
    else label->SetText(CountdownText(kind_, remaining));
  }
}

// Keeps the flag, the button's visibility and its interactable state in step. While not closable
// the button is hidden altogether, not just greyed out.
void HouseAdView::SetClosable(bool closable) {
  closable_ = closable;
  if (auto* b = close_.get()) {
    b->gameObject().SetActive(closable);
    b->SetInteractable(closable);
  }
}

// One way: nothing sets the flag back, so a later SetCountdown cannot overwrite the label.
void HouseAdView::SetRewardEarned() {
  rewardEarned_ = true;
  if (auto* label = countdown_.get()) label->SetText("Reward earned!");
  if (auto* title = headline_.get()) title->color = kCarColors[3];
}

Engine::Object* HouseAdView::root() const { return root_.get(); }
Engine::UI::Button* HouseAdView::closeButton() const { return close_.get(); }
std::string HouseAdView::countdownText() const { return countdown_ ? countdown_->text() : std::string(); }

// ---- banner -----------------------------------------------------------------------------------

HouseBannerView::HouseBannerView(Engine::Transform* canvas) {
  Engine::Object* root = Engine::Object::Create("HouseBanner", canvas);
  auto& r = Engine::GetRectTransform(*root);
  // Anchored to both bottom corners with a width delta of 0, the strip follows the canvas width at
  // a fixed height of 160. The pivot at the bottom edge makes it stand on the screen's border.
  r.SetAnchors({0, 0}, {1, 0});
  r.SetPivot({0.5f, 0});
  r.SetAnchoredPosition({0, 0});
  r.SetSizeDelta({0, 160});
  auto& bg = root->AddComponent<UI::Image>();
  bg.color = kWhite;
  background_ = &bg;
  root_ = root;
  Engine::Transform* t = &root->transform();
  for (int i = 0; i < 4; ++i)
    Build::Image(t, "Car", {.anchor = {0, 0.5f}, .position = {60 + 55 * float(i), 0}, .size = {40, 80}},
                 {.color = kCarColors[i]});
  Build::Text(t, "Title", {.position = {80, 16}, .size = {700, 70}},
              {.text = "BAY LINE", .size = 64, .color = kNight, .wrap = false});
  Build::Text(t, "Tagline", {.position = {80, -44}, .size = {700, 44}},
              {.text = "Park them all - new cars every week", .size = 34, .color = kAsphalt, .wrap = false});
  Build::Image(t, "AdTag", {.anchor = {1, 1}, .position = {-50, -26}, .size = {70, 40}}, {.color = {0, 0, 0, 0.25f}});
  Build::Text(t, "AdTagText", {.anchor = {1, 1}, .position = {-50, -26}, .size = {70, 40}},
              {.text = "Ad", .size = 28, .color = kWhite, .wrap = false});
  // LocalAdNetwork::ShowBanner relies on this: it returns early for a banner that is already
  // visible, and the first impression would not be made due.
  root->SetActive(false);
}

HouseBannerView::~HouseBannerView() {
  if (Engine::Object* o = root_.get()) Engine::Destroy(o);
}

void HouseBannerView::SetBackgroundColor(const Engine::Color& color) {
  if (auto* bg = background_.get()) bg->color = color;
}

void HouseBannerView::SetVisible(bool visible) {
  if (auto* o = root_.get()) o->SetActive(visible);
}

bool HouseBannerView::visible() const { return root_ && root_->activeSelf(); }
Engine::Object* HouseBannerView::root() const { return root_.get(); }

}  // namespace Sdk
