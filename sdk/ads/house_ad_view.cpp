#include "sdk/ads/house_ad_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/ui.h"

namespace Sdk {

namespace {

using Engine::Color;
using Engine::Vec2;
namespace UI = Engine::UI;

// The house ads advertise the game itself, so they use its four car colours.
const Color kCarColors[4] = {{0.93f, 0.20f, 0.18f, 1}, {0.20f, 0.35f, 0.95f, 1}, {0.18f, 0.72f, 0.32f, 1},
                             {0.98f, 0.80f, 0.15f, 1}};
const Color kNight{0.05f, 0.10f, 0.22f, 1};
const Color kAsphalt{0.22f, 0.24f, 0.28f, 1};
const Color kWhite{1, 1, 1, 1};
constexpr const char* kFont = "mplus-1c-heavy";

Engine::Object* Rect(const char* name, Engine::Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  auto& r = Engine::GetRectTransform(*o);
  r.SetAnchors(anchorMin, anchorMax);
  r.SetAnchoredPosition(pos);
  r.SetSizeDelta(size);
  return o;
}

UI::Image& Panel(const char* name, Engine::Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
                 bool raycast = false) {
  auto& img = Rect(name, parent, anchor, anchor, pos, size)->AddComponent<UI::Image>();
  img.color = color;
  img.raycastTarget = raycast;
  return img;
}

UI::Text& Label(const char* name, Engine::Transform* parent, Vec2 anchor, Vec2 pos, Vec2 size, const std::string& text,
                int fontSize, Color color) {
  auto& t = Rect(name, parent, anchor, anchor, pos, size)->AddComponent<UI::Text>();
  t.SetFont(kFont);
  t.SetText(text);
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = UI::TextAnchor::MiddleCenter;
  t.horizontalOverflow = UI::HorizontalWrapMode::Overflow;
  t.verticalOverflow = UI::VerticalWrapMode::Overflow;
  t.raycastTarget = false;
  return t;
}

/// A little parking lot: four cars at the bottom, their spots at the top, and the red car's
/// route drawn as a ribbon between them, the way the game's first level looks.
void ParkingScene(Engine::Transform* parent) {
  auto& lot = Panel("Lot", parent, {0.5f, 0.5f}, {0, -20}, {820, 720}, kAsphalt);
  Engine::Transform* t = &lot.transform();
  for (int i = 0; i < 4; ++i) {
    float x = -300 + 200 * float(i);
    Color spot = kCarColors[i];
    spot.a = 0.35f;
    Panel("Spot", t, {0.5f, 0.5f}, {x, 240}, {150, 220}, spot);
    Panel("SpotLine", t, {0.5f, 0.5f}, {x - 85, 240}, {10, 240}, {1, 1, 1, 0.8f});
    // The cars stand in another order than their spots, so the red car's route crosses the lot.
    int car = (i + 3) % 4;
    Panel("Car", t, {0.5f, 0.5f}, {x, -250}, {110, 190}, kCarColors[car]);
    Panel("Cabin", t, {0.5f, 0.5f}, {x, -230}, {80, 80}, {0.85f, 0.92f, 1, 0.9f});
  }
  Color route = kCarColors[0];
  Panel("RouteUp", t, {0.5f, 0.5f}, {-100, -50}, {26, 210}, route);
  Panel("RouteAcross", t, {0.5f, 0.5f}, {-200, 60}, {226, 26}, route);
  Panel("RouteToSpot", t, {0.5f, 0.5f}, {-300, 110}, {26, 100}, route);
}

std::string CountdownText(const HouseAdTexts& texts, HouseAdKind kind, float remaining) {
  const int s = int(std::ceil(std::max(0.0f, remaining)));
  std::string text = kind == HouseAdKind::Interstitial ? texts.closeIn : texts.rewardIn;
  const size_t at = text.find("{0}");
  if (at == std::string::npos) return text + " " + std::to_string(s);
  return text.replace(at, 3, std::to_string(s));
}

}  // namespace

HouseAdView::HouseAdView(Engine::Transform* canvas, HouseAdKind kind, std::function<void()> onClose,
                         HouseAdTexts texts)
    : kind_(kind), texts_(std::move(texts)) {
  Engine::Object* root = Engine::Object::Create(kind == HouseAdKind::Interstitial ? "HouseInterstitial" : "HouseRewarded",
                                                canvas);
  Engine::GetRectTransform(*root).Stretch();
  // The backdrop takes every touch, so nothing under the ad can be pressed while it shows.
  auto& backdrop = root->AddComponent<UI::Image>();
  backdrop.color = kNight;
  root_ = root;
  Engine::Transform* t = &root->transform();

  Panel("AdTag", t, {0, 1}, {90, -70}, {120, 64}, {1, 1, 1, 0.85f});
  Label("AdTagText", t, {0, 1}, {90, -70}, {120, 64}, texts_.adTag, 40, kNight);

  headline_ = &Label("Title", t, {0.5f, 1}, {0, -300}, {1000, 300}, "BAY LINE", 200, kWhite);
  Label("Subtitle", t, {0.5f, 1}, {0, -500}, {1000, 100}, texts_.subtitle, 64, kCarColors[3]);
  ParkingScene(t);

  auto& play = Panel("PlayNow", t, {0.5f, 0}, {0, 360}, {640, 170}, kCarColors[2]);
  Label("PlayNowText", &play.transform(), {0.5f, 0.5f}, {0, 0}, {640, 170},
        kind == HouseAdKind::Rewarded ? texts_.watchToWin : texts_.playFree, 84, kWhite);

  countdown_ = &Label("Countdown", t, {1, 1}, {-300, -70}, {380, 80}, CountdownText(texts_, kind, 0), 48,
                      {1, 1, 1, 0.9f});

  Panel("ProgressTrack", t, {0.5f, 0}, {0, 120}, {900, 24}, {1, 1, 1, 0.2f});
  auto& bar = Panel("Progress", t, {0.5f, 0}, {0, 120}, {900, 24}, kCarColors[3]);
  bar.type = UI::ImageType::Filled;
  bar.fillMethod = UI::FillMethod::Horizontal;
  bar.fillOrigin = int(UI::FillOrigin::Left);
  bar.SetFillAmount(0);
  progressBar_ = &bar;

  auto& closeImage = Panel("Close", t, {1, 1}, {-80, -70}, {110, 110}, {0, 0, 0, 0.55f}, true);
  Label("CloseText", &closeImage.transform(), {0.5f, 0.5f}, {0, 4}, {110, 110}, "\xC3\x97", 80, kWhite);
  auto& button = closeImage.gameObject().AddComponent<UI::Button>();
  button.targetGraphic = &closeImage;
  button.onClick.AddListener([this, onClose] {
    if (closable_ && onClose) onClose();
  });
  close_ = &button;
  // A rewarded ad may be closed at any time (for no reward); an interstitial only after its wait.
  SetClosable(kind == HouseAdKind::Rewarded);
}

HouseAdView::~HouseAdView() {
  if (Engine::Object* o = root_.get()) Engine::Destroy(o);
}

void HouseAdView::SetCountdown(float remaining, float progress) {
  if (auto* bar = progressBar_.get()) bar->SetFillAmount(std::clamp(progress, 0.0f, 1.0f));
  if (rewardEarned_) return;
  if (auto* label = countdown_.get()) {
    if (kind_ == HouseAdKind::Interstitial && remaining <= 0) label->SetText("");
    else label->SetText(CountdownText(texts_, kind_, remaining));
  }
}

void HouseAdView::SetClosable(bool closable) {
  closable_ = closable;
  if (auto* b = close_.get()) {
    b->gameObject().SetActive(closable);
    b->SetInteractable(closable);
  }
}

void HouseAdView::SetRewardEarned() {
  rewardEarned_ = true;
  if (auto* label = countdown_.get()) label->SetText(texts_.rewardEarned);
  if (auto* title = headline_.get()) title->color = kCarColors[3];
}

Engine::Object* HouseAdView::root() const { return root_.get(); }
Engine::UI::Button* HouseAdView::closeButton() const { return close_.get(); }
std::string HouseAdView::countdownText() const { return countdown_ ? countdown_->text() : std::string(); }

// ---- banner -----------------------------------------------------------------------------------

HouseBannerView::HouseBannerView(Engine::Transform* canvas, const HouseAdTexts& texts) {
  Engine::Object* root = Engine::Object::Create("HouseBanner", canvas);
  auto& r = Engine::GetRectTransform(*root);
  r.SetAnchors({0, 0}, {1, 0});
  r.SetPivot({0.5f, 0});
  r.SetAnchoredPosition({0, 0});
  r.SetSizeDelta({0, float(kHeight)});
  auto& bg = root->AddComponent<UI::Image>();
  bg.color = kWhite;
  background_ = &bg;
  root_ = root;
  Engine::Transform* t = &root->transform();
  for (int i = 0; i < 4; ++i)
    Panel("Car", t, {0, 0.5f}, {60 + 55 * float(i), 0}, {40, 80}, kCarColors[i]);
  Label("Title", t, {0.5f, 0.5f}, {80, 16}, {700, 70}, "BAY LINE", 64, kNight);
  Label("Tagline", t, {0.5f, 0.5f}, {80, -44}, {700, 44}, texts.bannerTagline, 34, kAsphalt);
  Panel("AdTag", t, {1, 1}, {-50, -26}, {70, 40}, {0, 0, 0, 0.25f});
  Label("AdTagText", t, {1, 1}, {-50, -26}, {70, 40}, texts.adTag, 28, kWhite);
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
