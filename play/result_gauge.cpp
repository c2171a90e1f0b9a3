/*
 * Eases one row's bar from an old value to a new one and, if that fills it, swaps the coin prize
 * for a check mark and starts a coin flight. Init sets the starting look and the goal, Play arms
 * the row, and Update does the moving. A caller polls playing() to learn when both the bar and the
 * flight are over.
 */
#include "play/result_gauge.h"

#include "common/common.h"
#include "core/coin_counter.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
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

void ResultGauge::Awake() { SetDriven(DriveUpdate); }

float ResultGauge::baseWidth() const { return _gaugeBaseTransform ? _gaugeBaseTransform->sizeDelta().x : 0; }
float ResultGauge::width() const { return _gaugeTransform ? _gaugeTransform->sizeDelta().x : 0; }

void ResultGauge::Init(IconType iconType, const std::string& format, int oldValue, int newValue, int denom,
                       int coinAmount) {
  // Clears the last run, so an old sequence or its end flag cannot affect what playing() reports
  // for this one.
  _playing = false;
  _sequence = {};
  _sequenceEnd = false;
  if (_iconImage) {
    switch (iconType) {
      case IconType::Car: _iconImage->sprite = _carIconSprite; break;
      case IconType::Park: _iconImage->sprite = _parkIconSprite; break;
      case IconType::Coin: _iconImage->sprite = _coinIconSprite; break;
    }
  }
  if (_gaugeText) _gaugeText->SetText(Format(format, {std::to_string(newValue), std::to_string(denom)}));
  // A target of 0 or less (a broken catalogue) counts as reached by anything.
  auto ratio = [denom](int v) {
    // With a denom of 5, a value of 3 gives 0.6 and 7 is held at 1; with a denom of 0, a value of
    // 0 already gives 1.
    return denom > 0 ? std::clamp(float(v) / float(denom), 0.0f, 1.0f) : (v >= denom ? 1.0f : 0.0f);
  };
  _gaugeRatioGoal = ratio(newValue);
  const float oldRatio = ratio(oldValue);
  if (_gaugeTransform) _gaugeTransform->SetSizeDelta({oldRatio * baseWidth(), _gaugeTransform->sizeDelta().y});
  // A row that was full before shows its check from the start, and that also keeps Update from
  // celebrating it a second time.
  const bool done = oldRatio >= 1;
  if (_checkMark) _checkMark->SetEnabled(done);
  if (_coinImage) _coinImage->SetEnabled(!done);
  if (_coinAmountText) {
    _coinAmountText->SetEnabled(!done);
    _coinAmountText->SetText("+" + std::to_string(coinAmount));
  }
}

void ResultGauge::Play(float flyCoinRatio, CoinFlyAnimation* coinFlyAnimation) {
  _flyCoinRatio = flyCoinRatio;
  _coinFlyAnimation = coinFlyAnimation;
  _playing = true;
}

bool ResultGauge::ReachedGoal() const {
  // The eased width closes in on the goal without landing exactly on it, so a gap under 1% of the
  // track counts as arrived: 5.2 units on a track of 520.
  return std::abs(baseWidth() * _gaugeRatioGoal - width()) < baseWidth() * 0.01f;
}

bool ResultGauge::playing() const {
  if (!_playing) return false;
  if (!ReachedGoal()) return true;
  // A partly filled row is finished once its bar arrives. A full one also waits for its sequence,
  // unless it was full at Init and so has none.
  return _gaugeRatioGoal >= 1 && _sequence.valid() && !_sequenceEnd;
}

void ResultGauge::Update() {
  if (!_playing || !_gaugeTransform) return;
  const float base = baseWidth();
  float w = width();
  // Closes a share of the remaining gap each frame: at 60 frames a second a tenth, so a bar going
  // from 0 to 520 first grows by 52, then by 46.8.
  w += Engine::Time::deltaTime * (base * _gaugeRatioGoal - w) * 6;
  _gaugeTransform->SetSizeDelta({w, _gaugeTransform->sizeDelta().y});
  // The check mark doubles as the once-only latch: enabling it below makes this condition false on
  // later frames.
  if (ReachedGoal() && _gaugeRatioGoal >= 1 && _checkMark && !_checkMark->enabled()) {
    Sound::Play(Sound::Se::CoinRewardOpen);
    _checkMark->SetEnabled(true);
    if (_coinImage) _coinImage->SetEnabled(false);
    if (_coinAmountText) _coinAmountText->SetEnabled(false);
    _sequence = Engine::Sequence::Create();
    Engine::Ref<ResultGauge> self(this);
    _sequence.OnComplete([self] {
      if (auto* g = self.get()) g->_sequenceEnd = true;
    });
    if (_coinFlyAnimation) {
      // The coin image was just disabled, but its transform still gives the place the coins should
      // leave from; without an image the row itself is used.
      const Vec2 from = Engine::Canvas::ScreenPointOf(_coinImage ? _coinImage->transform() : transform());
      _coinFlyAnimation->Play(Common::user().coins(), _flyCoinRatio, from, {}, _sequence);
    } else {
      // No flight will fill the sequence, so the end is marked here for playing() to turn false.
      _sequenceEnd = true;
    }
  }
}

}  // namespace Bayline
