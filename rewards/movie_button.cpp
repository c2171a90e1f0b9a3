/*
 * Answers whether a rewarded ad is ready and starts one, and runs and builds the button that
 * offers it. Each Update asks RewardedAds::CanShow, steps the scale spring and then calls Apply,
 * which brings the images in line with the two flags that decide clickability, _loading and
 * _active. OnPressed clears _active and Reactivate sets it again; the press itself comes through
 * the trigger, and the listener there decides what follows. BuildMovieButton assembles the widgets
 * first and then hands their pointers to the component.
 */
#include "rewards/movie_button.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/ui.h"
#include "services/ad_manager.h"
#include "core/core.h"

namespace Bayline {

// An installed canShow function has the last word, even when it answers false. Without one, a
// missing core or ad manager counts as no ad ready, which leaves a watching button in its loading
// state.
bool RewardedAds::CanShow() {
  if (canShow) return canShow();
  Core* core = Core::instance;
  return core && core->adManager && core->adManager->CanShowRewarded();
}

void RewardedAds::Show(Engine::Component* runner, Advertisements::AdPlacement placement,
                       std::function<void(bool)> onEnd) {
  // onEnd is moved into exactly one of the branches, so each must return before the next could use
  // the emptied function.
  if (show) {
    show(runner, placement, std::move(onEnd));
    return;
  }
  Core* core = Core::instance;
  if (core && core->adManager) {
    core->adManager->ShowRewarded(runner, placement, std::move(onEnd));
    return;
  }
  Engine::Log::Warning(std::string("RewardedAds.Show: no ad service for ") + Advertisements::AdPlacementName(placement));
  if (onEnd) onEnd(false);
}

void MovieButton::Awake() { SetDriven(DriveUpdate); }

void MovieButton::Start() {
  if (_loadingImage) _loadingImage->gameObject().SetActive(false);
  _active = true;
}

void MovieButton::Update() {
  const float frame = Engine::Time::deltaTime;
  // With watching off, _loading stays false and only _active decides whether the button takes
  // presses.
  _loading = _videoStateWatchingEnabled ? !RewardedAds::CanShow() : false;

  // A stiff spring at a long frame would overshoot without end, so the step is kept in range.
  const float dt = std::clamp(frame, 0.01f, 0.05f);
  // The velocity is updated first and the new velocity then moves the scale. With the default
  // values, a press at rest sets the velocity to -20; a step of 0.02 s damps it by 4 to -16, so
  // the scale falls from 1 to 0.68 before the spring pulls it back.
  _scaleVelocity += (_scaleStiffness * (1 - _scale) - _scaleVelocity * _scaleDamping) * dt;
  _scale += dt * _scaleVelocity;
  transform().SetLocalScale({_scale, _scale, _scale});

  // The spinner turns by the real frame time, not the clamped spring step, so its default speed
  // stays one turn per second at any frame rate.
  if (_active && _loading && _loadingImage) _loadingImage->transform().Rotate({0, 0, -_rotationSpeed * frame});
  Apply();
}

void MovieButton::Apply() {
  const bool canClick = clickable();
  if (_baseImage) _baseImage->raycastTarget = canClick;
  if (_loadingImage) _loadingImage->gameObject().SetActive(_active && _loading);
  const Engine::Color tint = canClick ? Engine::Color{1, 1, 1, 1} : Engine::Color{0.5f, 0.5f, 0.5f, 1};
  if (_baseImage) _baseImage->tint = tint;
  if (_movieIconImage) _movieIconImage->tint = tint;
  if (_text) _text->tint = tint;
}

void MovieButton::OnPressed() {
  _active = false;
  _scaleVelocity -= _pressAccel;
  // Applied at once rather than at the next Update, so the base image stops taking touches within
  // the press itself.
  Apply();
}

void MovieButton::HideText() {
  if (_text) _text->gameObject().SetActive(false);
}

// --- the ready-made button ------------------------------------------------------------------

namespace {

namespace Shapes = Engine::UI::Shapes;

// A film screen with a play triangle: the sign for "watch a video".
Engine::SpritePtr MovieIcon() {
  // Painted only while the stored sprite is empty; later calls hand out the same one.
  static Engine::RunValue<Engine::SpritePtr> sprite;
  if (!sprite.value) sprite.value = [] {
    auto img = Shapes::Paint(128, [](Engine::Vec2 p, float px) {
      const float box = Shapes::BoxDistance(p, {0, 0}, {0.86f, 0.62f}, 0.2f);
      // Triangle pointing right, from three half-planes.
      const Engine::Vec2 q = p - Engine::Vec2{0.08f, 0};
      // The absolute value folds the upper and lower slanted edges into one term. Relative to q,
      // the left edge lies at x = -0.28 and the tip at x = 0.4, where 0.5 * 0.4 equals 0.2.
      const float t = std::max({-q.x - 0.28f, q.x * 0.5f + std::abs(q.y) * 0.866f - 0.2f});
      const float outer = Shapes::Coverage(box, px);
      const float tri = Shapes::Coverage(t, px);
      Engine::Color white{1, 1, 1, outer};
      return Shapes::Over({0.22f, 0.62f, 0.25f, tri * outer}, white);
    });
    return Shapes::ToSprite(std::move(img), "MovieIcon");
  }();
  return sprite.value;
}

// Three quarters of a ring: turned, it reads as "waiting".
Engine::SpritePtr Spinner() {
  static Engine::RunValue<Engine::SpritePtr> sprite;
  if (!sprite.value) sprite.value = [] {
    auto img = Shapes::Paint(96, [](Engine::Vec2 p, float px) {
      const float d = Shapes::ArcDistance(p, {0, 0}, 0.72f, 2.4f, 0.13f);
      return Engine::Color{1, 1, 1, Shapes::Coverage(d, px)};
    });
    return Shapes::ToSprite(std::move(img), "Spinner");
  }();
  return sprite.value;
}

}  // namespace

MovieButton* BuildMovieButton(Engine::Transform* parent, Engine::Vec2 position, Engine::Vec2 size,
                              const std::string& label) {
  using namespace Engine::UI;
  Engine::Object* root = Build::Node(parent, "MovieButton", {.position = position, .size = size});
  // The darker lower lip makes the button read as raised.
  Engine::Object* lip = Build::Node(&root->transform(), "Lip", {.position = {0, -10}, .size = size});
  // A radius of half the height turns both ends into half circles; at a height of 170 it is 85.
  Build::AddImage(*lip, {.color = {0.16f, 0.52f, 0.2f, 1}, .sprite = Shapes::RoundedRect(size.y * 0.5f)});
  Engine::Object* base = Build::Node(&root->transform(), "Base", UiRect::Fill());
  Image& baseImage = Build::AddImage(
      *base, {.color = {0.30f, 0.78f, 0.33f, 1}, .sprite = Shapes::RoundedRect(size.y * 0.5f), .raycastTarget = true});
  Build::Image(
      &base->transform(), "Shine",
      {.anchor = {0.5f, 1}, .position = {0, -size.y * 0.22f}, .size = {size.x - size.y * 0.5f, size.y * 0.26f}},
      {.color = {1, 1, 1, 0.22f}, .sprite = Shapes::RoundedRect(size.y * 0.13f)});
  Image& iconImage =
      Build::Image(&base->transform(), "Icon",
                   {.anchor = {0, 0.5f}, .position = {size.y * 0.62f, 0}, .size = {size.y * 0.62f, size.y * 0.62f}},
                   {.sprite = MovieIcon()});
  // The label is shifted right and narrowed to leave the left end to the icon. For a 640 by 170
  // button its box is 436 wide, centred 51 right of the middle, with text of at most size 61.
  Engine::Object* text = Build::Node(&base->transform(), "Text",
                                     {.position = {size.y * 0.3f, 0}, .size = {size.x - size.y * 1.2f, size.y * 0.8f}});
  Text& t = Build::AddText(*text, {.text = label, .size = int(size.y * 0.36f)});
  t.resizeTextForBestFit = true;
  t.resizeTextMaxSize = int(size.y * 0.36f);
  t.resizeTextMinSize = 20;
  Image& spinner = Build::Image(
      &root->transform(), "Loading",
      {.anchor = {1, 1}, .position = {-size.y * 0.1f, -size.y * 0.1f}, .size = {size.y * 0.5f, size.y * 0.5f}},
      {.color = {1, 1, 1, 0.95f}, .sprite = Spinner()});

  auto& button = root->AddComponent<MovieButton>();
  button._baseImage = &baseImage;
  button._movieIconImage = &iconImage;
  button._text = &t;
  button._loadingImage = &spinner;
  // The trigger sits on the same object as the base image, so switching that image's raycastTarget
  // off in Apply also cuts off the presses.
  button._trigger = &base->AddComponent<PointerTrigger>();
  return &button;
}

}  // namespace Bayline
