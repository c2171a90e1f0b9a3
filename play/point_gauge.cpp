/*
 * Builds a bar overlay and returns tweens that slide it in, fill it and take it away.
 * BuildPointGauge makes the node tree and stores pointers to its moving pieces in PointGauge; the
 * methods animate through those pointers and skip the ones that are null. Show puts back what an
 * earlier run changed, so the same overlay can be shown again. PlayFlashAndFade and PlayHide leave
 * the panel active; Hide is what switches it off.
 */
#include "play/point_gauge.h"

#include "engine/core.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "services/remote_settings.h"
#include <algorithm>
#include <cmath>

namespace Bayline {

namespace {
using Engine::Color;
using Engine::Object;
using Engine::RectTransform;
using Engine::Vec2;
using Engine::UI::UiRect;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Localization::LocalizationKey;
using namespace PlayScreen;
}  // namespace

std::string PointGauge::GaugeText(int value) { return std::to_string(value) + "<size=50>%</size>"; }

// In sequence time the steps are 0.25 slide, 0.25 pause, 0.5 fill and 0.5 hold, 1.5 in total; at a
// time scale of 1.1 that is about 1.36 seconds. The starting values are written at once, before
// the sequence runs.
Engine::Sequence PointGauge::Show(int start, int end, int max) {
  if (_gaugeRoot) _gaugeRoot->gameObject().SetActive(true);
  gameObject().SetActive(true);
  auto seq = Engine::Sequence::Create();
  seq.SetLink(this);
  // A broken maximum would divide by zero; the gauge then reads full.
  const float m = max > 0 ? float(max) : 1.0f;
  // PlayFlashAndFade ends with the group at alpha 0 and the flash at 1, and PlayHide ends at x =
  // -500, so a repeated run needs these values set again.
  if (_gaugeGroup) _gaugeGroup->alpha = 1;
  if (_gauge) _gauge->SetFillAmount(std::clamp(float(start) / m, 0.0f, 1.0f));
  if (_gaugeFlash) _gaugeFlash->color.a = 0;
  if (_gaugeRoot) _gaugeRoot->SetAnchoredPosition({-500, _gaugeRoot->anchoredPosition().y});
  if (_gaugeText) _gaugeText->SetText(GaugeText(start));

  const RemoteSettings* r = Remote();
  const float speed = r ? r->animationSpeed() : 1.1f;
  // NaN, infinity and anything up to 0.01 fall back to 1.1; a scale near zero would all but stop
  // the sequence.
  seq.SetTimeScale(speed > 0.01f && std::isfinite(speed) ? speed : 1.1f);

  if (_gaugeRoot) seq.Append(Engine::Tween::AnchorPosX(*_gaugeRoot, 0, 0.25f));
  else seq.AppendInterval(0.25f);
  seq.AppendInterval(0.25f);
  seq.AppendCallback([] {
    Sound::Play(Sound::Se::PointGauge, 5, 0.1f);
    Vibration::Vibrate(Vibration::Type::Weak, 5, 0.1f);
  });
  // Capping the count keeps the label in step with the clamped bar: an end of 120 with a max of
  // 100 stops at 100 and a full bar.
  end = std::min(end, max);
  if (_gauge) seq.Append(Engine::Tween::FillAmount(*_gauge, std::clamp(float(end) / m, 0.0f, 1.0f), 0.5f));
  else seq.AppendInterval(0.5f);
  Engine::Ref<Engine::UI::Text> text(_gaugeText);
  // Joined to the fill, so number and bar move together. The cast drops the fraction: 39.9 still
  // reads 39, and 40 appears once the counter gets there.
  seq.Join(Engine::Tween::Counter(float(start), float(end), 0.5f, [text](float v) {
    if (auto* t = text.get()) t->SetText(GaugeText(int(v)));
  }));
  seq.AppendInterval(0.5f);
  return seq;
}

Engine::Sequence PointGauge::PlayFlashAndFade() {
  auto seq = Engine::Sequence::Create();
  seq.SetLink(this);
  if (_gaugeFlash) seq.Append(Engine::Tween::Fade(*_gaugeFlash, 1, 0.01f));
  seq.AppendInterval(0.1f);
  if (_gaugeGroup) seq.Append(Engine::Tween::Fade(*_gaugeGroup, 0, 0.25f));
  else seq.AppendInterval(0.25f);
  return seq;
}

Engine::Tweener PointGauge::PlayHide() {
  // With no panel to move, an idle counter of the same 0.25 seconds gives the caller a tween to
  // wait on all the same.
  if (!_gaugeRoot) return Engine::Tween::Counter(0, 1, 0.25f, [](float) {}).SetLink(this);
  return Engine::Tween::AnchorPosX(*_gaugeRoot, -500, 0.25f);
}

void PointGauge::Hide() {
  if (_gaugeRoot) _gaugeRoot->gameObject().SetActive(false);
}

Object* BuildPointGauge(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "PointGauge", UiRect::Fill());
  auto& gauge = o->AddComponent<PointGauge>();
  gauge._gaugeGroup = &o->AddComponent<Engine::CanvasGroup>();
  gauge._gaugeGroup->blocksRaycasts = false;
  Object* root = Build::Node(&o->transform(), "Root", {.size = {880, 140}});
  gauge._gaugeRoot = &Engine::GetRectTransform(*root);
  PanelShadow(&root->transform(), {880, 140});
  Build::Image(&root->transform(), "Plate", UiRect::Fill(), {.color = kPanel, .sprite = Shapes::RoundedRect(70)});
  // The parking sign the points lead to.
  Build::Image(&root->transform(), "Sign", {.anchor = {0, 0.5f}, .position = {80, 0}, .size = {104, 104}},
               {.color = {0.2f, 0.5f, 0.95f, 1}, .sprite = PlayScreenIcons::Park()});
  auto& track = Build::Image(&root->transform(), "Track",
                             {.anchor = {0, 0.5f}, .pivot = {0, 0.5f}, .position = {150, 0}, .size = {520, 44}},
                             {.color = kTrack, .sprite = PlayScreenIcons::Bar()});
  auto& fillImage =
      Build::Image(&track.transform(), "Fill", UiRect::Fill(), {.color = kGold, .sprite = PlayScreenIcons::Bar()});
  // The fill image keeps the full size of the track; the fill amount set by Show decides how much
  // of it is drawn, starting from the left.
  fillImage.type = Engine::UI::ImageType::Filled;
  fillImage.fillMethod = Engine::UI::FillMethod::Horizontal;
  fillImage.fillOrigin = int(Engine::UI::FillOrigin::Left);
  gauge._gauge = &fillImage;
  // Starts transparent and is built after the track but before the label, so the flash covers the
  // bar while the number stays on top.
  gauge._gaugeFlash = &Build::Image(&root->transform(), "Flash", UiRect::Fill(),
                                    {.color = {1, 1, 0.85f, 0}, .sprite = Shapes::RoundedRect(70)});
  gauge._gaugeText = &Build::Text(&root->transform(), "Text", {.anchor = {1, 0.5f}, .position = {-100, 0}, .size = {170, 100}},
                                  Label(PointGauge::GaugeText(0), 72, kNavy));
  root->SetActive(false);
  return o;
}

}  // namespace Bayline
