/*
 * Shows the coin and key amounts and plays the coin effects that lead up to a new total.
 * CoinFlyAnimation and CoinShooter both finish by calling PlayTo on a counter, which is where the
 * shown number climbs; the player's record is read here but not changed. CoinGetAnimation builds a
 * sequence and has CoinFlyAnimation put its burst into it, so running sequences are stopped before
 * new ones are built. Optional parts are checked for null, and a missing one usually just drops
 * its own step.
 */
#include "core/coin_counter.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "common/common.h"
#include "core/core.h"

namespace Bayline {

namespace {
using Engine::RectTransform;
using Engine::Vec2;

using Engine::Canvas;

/// A screen point in the space of `rect` (relative to its pivot), which is where a child
/// anchored at the pivot sits when its anchored position is that point.
Vec2 ToLocal(const RectTransform& rect, Vec2 screenPoint) {
  Vec2 local{0, 0};
  Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint,
                                                                   Canvas::EventCameraOf(rect.gameObject()), local);
  return local;
}

/// Anchors an element at its parent's pivot, so its anchored position is its local position.
void AnchorAtParentPivot(RectTransform& r) {
  // Without a parent rectangle the anchors stay as they are.
  if (RectTransform* parent = r.parentRect()) r.SetAnchors(parent->pivot(), parent->pivot());
}

void SetVisible(Engine::Component* c, bool visible) {
  if (c) c->gameObject().SetActive(visible);
}
}  // namespace

// ---- CoinCounter ----

void CoinCounter::Awake() {
  // The popup starts closed, without an animation.
  if (_popupRoot) _popupRoot->SetLocalScale({0, 0, 0});
  _popupOpened = false;
}

void CoinCounter::Show(int32_t value) {
  _value = value;
  if (_amount) _amount->SetText(std::to_string(value));
}

void CoinCounter::UpdateAmount() {
  // A count still running would write over this number on its next step, so it is killed first.
  _countTween.Kill();
  Show(Common::user().coins());
}

void CoinCounter::SetAmount(int32_t amount) {
  _countTween.Kill();
  Show(amount);
}

// Counts from the shown number to `to`. The running count is killed when this is called, not when
// the returned tween starts, which matters for a count placed at the end of a longer sequence.
// Values are rounded to whole coins: halfway from 10 to 13 is 11.5 and shows 12. The link ends the
// count together with this component.
Engine::Tweener CoinCounter::PlayTo(int32_t to, float duration) {
  _countTween.Kill();
  // The start is read when the count begins, so a count waiting in a sequence starts from what
  // is shown by then.
  _countTween = Engine::Tween::To([this] { return float(_value); },
                                  [this](float v) { Show(int32_t(std::lround(v))); }, float(to), duration)
                    .SetLink(this);
  return _countTween;
}

void CoinCounter::SetGetAmount(int32_t amount) {
  // getAmount takes the new value at once while the label catches up over a quarter second. A
  // second call during the count therefore starts from the earlier target, not from the number on
  // screen: after 100 to 200, a change to 250 counts up from 200.
  const int32_t previous = getAmount;
  getAmount = amount;
  if (!_getAmountText) return;
  _getAmountTween.Kill();
  Engine::UI::Text* text = _getAmountText;
  _getAmountTween = Engine::Tween::Counter(float(previous), float(amount), 0.25f, [text](float v) {
                      text->SetText("+" + std::to_string(std::lround(v)));
                    }).SetLink(text);
}

void CoinCounter::SetGetButtonEnabled(bool enabled) {
  if (_getButtonRoot) _getButtonRoot->gameObject().SetActive(enabled);
}

void CoinCounter::OpenPopup() {
  // The flag changes as the animation starts, not when it ends, so a toggle halfway turns the
  // popup round. Killing the old tween first keeps two of them from driving the same scale.
  if (_popupOpened || !_popupRoot) return;
  _popupTween.Kill();
  _popupTween = Engine::Tween::Scale(*_popupRoot, 1, 0.15f).SetEase(Engine::Ease::OutBack);
  _popupOpened = true;
}

void CoinCounter::HidePopup() {
  if (!_popupOpened || !_popupRoot) return;
  _popupTween.Kill();
  _popupTween = Engine::Tween::Scale(*_popupRoot, 0, 0.15f).SetEase(Engine::Ease::InBack);
  _popupOpened = false;
}

void CoinCounter::HidePopupImmediate() {
  // Runs whether or not the popup counts as open, so it also cuts short a closing animation.
  _popupTween.Kill();
  if (_popupRoot) _popupRoot->SetLocalScale({0, 0, 0});
  _popupOpened = false;
}

void CoinCounter::TogglePopup() {
  if (_popupOpened) HidePopup();
  else OpenPopup();
}

void CoinCounter::OnPointerOpen() {
  TogglePopup();
  Sound::Play(Sound::Se::CommonClick);
}

void CoinCounter::OnPointerGet() {
  Sound::Play(Sound::Se::CommonClick);
  if (onGetButtonClick) onGetButtonClick();
}

Vec2 CoinCounter::ScreenPoint() const { return Canvas::ScreenPointOf(landing()); }

CoinCounter* CoinCounter::Main() {
  // Prefers the counter the core names, then looks for one above the core's coin transform.
  // Returns null when there is no core or neither is set.
  Core* core = Core::instance;
  if (core && core->coinCounter()) return core->coinCounter();
  if (!core || !core->coinCounterTransform) return nullptr;
  return core->coinCounterTransform->gameObject().GetComponentInParent<CoinCounter>();
}

// ---- KeyCounter ----

void KeyCounter::SetAmount(int amount) {
  if (!_root || !_slot) return;
  // The slots are copied from the template on the first call and reused by later ones.
  while (int(_counters.size()) < kSlots) {
    Engine::Object* copy = Engine::Instantiate(_slot->gameObject(), _root);
    auto* image = copy ? copy->GetComponent<Engine::UI::Image>() : nullptr;
    if (!image) {
      Engine::Log::Error("KeyCounter.SetAmount: the slot template has no image");
      return;
    }
    copy->SetName("Slot" + std::to_string(_counters.size()));
    _counters.push_back(image);
  }
  // Centres the row on the anchor. Three slots with a spacing of 100 would sit at -100, 0 and 100.
  const float first = -0.5f * float(kSlots - 1) * _spacing;
  for (int i = 0; i < int(_counters.size()); ++i) {
    Engine::UI::Image* slot = _counters[size_t(i)];
    slot->gameObject().SetActive(true);
    // An amount above the slot count fills the whole row, and zero or less leaves it empty.
    slot->sprite = i < amount ? _key : _empty;
    Engine::GetRectTransform(slot->gameObject()).SetAnchoredPosition({first + float(i) * _spacing, 0});
  }
}

void KeyCounter::UpdateByUser() { SetAmount(Common::user().keys()); }

int KeyCounter::shownKeys() const {
  int n = 0;
  // The test on _key keeps slots without a sprite from counting as keys when the key sprite itself
  // is missing.
  for (const Engine::UI::Image* slot : _counters)
    if (slot && slot->gameObject().activeSelf() && _key && slot->sprite == _key) ++n;
  return n;
}

// ---- CoinFlyAnimation ----

CoinCounter* CoinFlyAnimation::Target() const {
  if (CoinCounter* c = counter.get()) return c;
  return CoinCounter::Main();
}

float CoinFlyAnimation::Random01() {
  if (random01) return random01();
  return Engine::RandomFloat(rng_, 0, 1);
}

// Adds the burst to the given sequence, or to a new one when that is not valid: spread, pause,
// flight, then the count on the target. Start and landing points are worked out now, while the
// sequence is built, so a counter that moves later is not followed. Without a coin root the
// sequence comes back with nothing added.
Engine::Sequence CoinFlyAnimation::Play(int32_t toCounterAmount, float coinRatio, Vec2 fromScreenPoint,
                                        std::function<void()> onFinalFlightStart, Engine::Sequence sequenceToAppend) {
  Engine::Sequence seq = sequenceToAppend.valid() ? sequenceToAppend : Engine::Sequence::Create();
  _seq = seq;
  // Rounds down and stays within the coins there are: 20 coins at a ratio of 0.33 give 6, and a
  // ratio above 1 uses all 20.
  const int n = std::clamp(int(std::floor(float(_flyCoins.size()) * coinRatio)), 0, int(_flyCoins.size()));
  if (!_flyCoinsRoot) return seq;
  const Vec2 from = ToLocal(*_flyCoinsRoot, fromScreenPoint);

  // Spread: every coin starts together, shows itself as it starts, and springs out.
  for (int i = 0; i < n; ++i) {
    Engine::UI::Image* coin = _flyCoins[size_t(i)];
    if (!coin) continue;
    RectTransform& r = coin->rectTransform();
    AnchorAtParentPivot(r);
    r.SetAnchoredPosition(from);
    // Hidden until its own tween starts, because the sequence passed in may have earlier steps to
    // play first.
    coin->gameObject().SetActive(false);
    // The offset is centred on the start point: a range of 200 spreads from -100 to 100.
    const Vec2 spread{(Random01() - 0.5f) * _flyCoinStartRange.x, (Random01() - 0.5f) * _flyCoinStartRange.y};
    Engine::Ref<Engine::UI::Image> ref(coin);
    auto move = Engine::Tween::AnchorPos(r, from + spread, 0.35f).SetEase(Engine::Ease::OutBack).OnStart([ref] {
      if (auto* c = ref.get()) c->gameObject().SetActive(true);
    });
    // The first coin opens a new step and the others join it, which is what makes them move
    // together.
    if (i == 0) seq.Append(move);
    else seq.Join(move);
  }
  seq.AppendInterval(_pauseDuration);
  if (onFinalFlightStart) seq.AppendCallback(onFinalFlightStart);

  // Final flight into the counter, all together; each coin hides as it lands.
  CoinCounter* target = Target();
  const Vec2 screenTarget = target ? target->ScreenPoint() : Vec2{0, 0};
  for (int i = 0; i < n; ++i) {
    Engine::UI::Image* coin = _flyCoins[size_t(i)];
    if (!coin) continue;
    RectTransform& r = coin->rectTransform();
    RectTransform* parent = r.parentRect();
    const Vec2 to = parent ? ToLocal(*parent, screenTarget) : screenTarget;
    auto fly = Engine::Tween::AnchorPos(r, to, 0.25f).SetEase(Engine::Ease::InQuad);
    if (i == 0) seq.Append(fly);
    else seq.Join(fly);
  }
  // The callback runs long after this method has returned, so it keeps refs and skips coins
  // destroyed by then.
  std::vector<Engine::Ref<Engine::UI::Image>> coins(_flyCoins.begin(), _flyCoins.begin() + n);
  seq.AppendCallback([coins] {
    for (auto& c : coins)
      if (auto* image = c.get()) image->gameObject().SetActive(false);
  });
  if (target) seq.Append(target->PlayTo(toCounterAmount, 0.5f));
  return seq;
}

void CoinFlyAnimation::Stop() {
  _seq.Kill();
  for (Engine::UI::Image* coin : _flyCoins) {
    if (!coin) continue;
    // Killing the sequence skips the callback that hides landed coins, so tweens left on the coin
    // are killed and the coin is hidden here.
    Engine::Tween::Kill(&coin->rectTransform());
    coin->gameObject().SetActive(false);
  }
}

// ---- CoinGetAnimation ----

void CoinGetAnimation::Awake() { SetDriven(DriveUpdate); }

void CoinGetAnimation::Update() {
  if (!_shine) return;
  Engine::Transform& t = _shine->transform();
  Engine::Vec3 e = t.localEulerAngles();
  // At 36 degrees a second the shine turns once in ten seconds.
  t.SetLocalEulerAngles({e.x, e.y, e.z - 36 * Engine::Time::deltaTime});
}

Engine::Sequence CoinGetAnimation::Appear(int32_t get) {
  gameObject().SetActive(true);
  // The canvas follows the core camera, so coins can fly to counters on other canvases.
  if (_canvas && Core::instance && Core::instance->mainCamera()) {
    _canvas->renderMode = Engine::RenderMode::ScreenSpaceCamera;
    _canvas->worldCamera = Core::instance->mainCamera();
  }
  KillSeqs();
  _seq = Engine::Sequence::Create();
  // FlyCoins fades the shine out and may hide the text, so both are restored for the next showing.
  if (_shine) _shine->SetAlpha(1);
  for (Engine::Component* c : {static_cast<Engine::Component*>(_shine), static_cast<Engine::Component*>(_coin),
                               static_cast<Engine::Component*>(_text)})
    if (c) c->transform().SetLocalScale({0, 0, 0});
  if (_text) {
    _text->SetText("+" + std::to_string(get));
    SetVisible(_text, true);
  }
  // With all three parts present, shine and coin grow together from 0 to 0.35 seconds and the text
  // follows until 0.7.
  if (_shine) _seq.Append(Engine::Tween::Scale(_shine->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack));
  if (_coin) _seq.Join(Engine::Tween::Scale(_coin->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack));
  if (_text) _seq.Append(Engine::Tween::Scale(_text->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack));
  return _seq;
}

Engine::Sequence CoinGetAnimation::FlyCoins(int32_t to, float coinRatio, bool hideAmountText) {
  // Has to come before Play: it also stops the fly animation, and would otherwise kill the burst
  // just built.
  KillSeqs();
  _seq = Engine::Sequence::Create();
  if (hideAmountText) SetVisible(_text, false);
  Engine::UI::Image* coin = _coin;
  Engine::UI::Image* shine = _shine;
  // The steps share a start at 0.25 seconds. The coin is gone by 0.35 and the shine by 0.5. The
  // burst spreads for 0.35, pauses, flies for 0.25 and counts for 0.5, so it ends at 1.35 plus the
  // pause.
  _seq.InsertCallback(0.25f, [] {
    Sound::Play(Sound::Se::CoinRewardOpen);
    Vibration::Strong();
  });
  if (coin) _seq.Insert(0.25f, Engine::Tween::Scale(coin->transform(), 0, 0.1f));
  if (shine) _seq.Insert(0.25f, Engine::Tween::Fade(*shine, 0, 0.25f));
  if (_coinFlyAnimation) {
    Engine::RectTransform* root = _coinFlyAnimation->coinsRootTransform();
    const Vec2 from = root ? Canvas::ScreenPointOf(root->transform()) : Vec2{0, 0};
    Engine::Ref<Engine::UI::Text> text(_text);
    auto burst = _coinFlyAnimation->Play(to, coinRatio, from, [text] {
      Sound::Play(Sound::Se::CoinGet, 10, 0.1f);
      Vibration::Vibrate(Vibration::Type::Weak, 10, 0.1f);
      if (auto* t = text.get()) t->gameObject().SetActive(false);
    });
    _seq.Insert(0.25f, burst);
  }
  return _seq;
}

Engine::Sequence CoinGetAnimation::FlyCoinsFrom(int32_t to, float coinRatio, Vec2 fromScreenPoint) {
  if (_shine) _shine->transform().SetLocalScale({0, 0, 0});
  if (_coin) _coin->transform().SetLocalScale({0, 0, 0});
  SetVisible(_text, false);
  KillSeqs();
  _seq = Engine::Sequence::Create();
  // Play appends straight to _seq here, so both objects hold the same sequence, whereas FlyCoins
  // nests a separate one.
  if (_coinFlyAnimation)
    _coinFlyAnimation->Play(to, coinRatio, fromScreenPoint, [] {
      Sound::Play(Sound::Se::CoinGet, 10, 0.1f);
      Vibration::Vibrate(Vibration::Type::Weak, 10, 0.1f);
    }, _seq);
  return _seq;
}

void CoinGetAnimation::SetCenterYOffset(float y) {
  if (_centerRoot) _centerRoot->SetAnchoredPosition({0, y});
}

void CoinGetAnimation::Hide() {
  KillSeqs();
  gameObject().SetActive(false);
}

void CoinGetAnimation::KillSeqs() {
  if (_seq.IsPlaying()) _seq.Kill();
  // Stop also hides coins caught in mid-flight.
  if (_coinFlyAnimation) _coinFlyAnimation->Stop();
}

// ---- CoinShooter ----

void CoinShooter::Init() { _coinPool.Prepare(kPrepared); }

float CoinShooter::Random01() {
  // A supplied random01 replaces the generator, which lets a caller make the throws repeatable.
  if (random01) return random01();
  return Engine::RandomFloat(rng_, 0, 1);
}

int CoinShooter::RandomInt(int lo, int hiExclusive) {
  int v = lo + int(std::floor(Random01() * float(hiExclusive - lo)));
  // A source that returns exactly 1 would give hiExclusive itself; for -10 to 10 the clamp turns
  // that 10 into 9.
  return std::clamp(v, lo, hiExclusive - 1);
}

void CoinShooter::Shoot(float duration, int flyAmount, int32_t from, int32_t to, std::function<void()> callback) {
  StartRoutine(CoShoot(Engine::Ref<CoinShooter>(this), duration, flyAmount, from, to, std::move(callback)));
}

// Launches the coins one by one and calls back after the last has landed. The routine holds a ref
// instead of `this`, because the shooter may be destroyed during a wait; it then ends without the
// callback.
Engine::Routine CoinShooter::CoShoot(Engine::Ref<CoinShooter> self, float duration, int flyAmount, int32_t from,
                                     int32_t to, std::function<void()> callback) {
  CoinShooter* s = self.get();
  if (!s) co_return;
  Engine::Ref<CoinCounter> target(s->_target);
  // With no coin to fly, nothing would ever arrive: the counter simply shows the total.
  if (flyAmount <= 0) {
    if (auto* t = target.get()) t->PlayTo(to, 0.1f);
    if (callback) callback();
    co_return;
  }
  // Ten coins over one second leave 0.1 seconds apart. The wait also follows the last coin, so the
  // callback comes no sooner than about `duration`.
  const float wait = duration / float(flyAmount);
  const int32_t step = (to - from) / flyAmount;
  auto arrived = std::make_shared<bool>(false);
  if (target) Engine::GetRectTransform(target->landing().gameObject()).ForceUpdate();
  // Read once for the whole stream. Without a counter the coins head for the shooter itself.
  const Engine::Vec3 p = target ? target->landing().position() : s->transform().position();

  for (int i = 0; i < flyAmount; ++i) {
    // Looked up again after each wait, since the pointer from before it may be stale.
    s = self.get();
    if (!s) co_return;
    Engine::UI::Image* coin = s->_coinPool.Get();
    if (!coin) {
      Engine::Log::Error("CoinShooter.Shoot: the coin pool has no template");
      // The total is still shown and `arrived` set, so the caller gets its callback even though no
      // more coins fly.
      if (auto* t = target.get()) t->PlayTo(to, 0.1f);
      *arrived = true;
      break;
    }
    RectTransform& r = coin->rectTransform();
    AnchorAtParentPivot(r);
    r.SetAnchoredPosition({float(s->RandomInt(-10, 10)), float(s->RandomInt(-10, 10))});
    coin->transform().SetLocalScale({1, 1, 1});
    // The angle runs from 90 to 315 degrees, and the minus sign on the sine flips it vertically. A
    // random value of 0 throws the coin straight down, 0.4 to the left, 0.8 straight up and 1 to
    // the upper right.
    const float theta = Engine::Math::kPi * (0.5f + 1.25f * s->Random01());
    const float d = float(s->RandomInt(50, 100));
    // The landing point on the coin's own plane, as an anchored position: the UI pass places
    // rectangles from their anchored positions, so a world move would be undone.
    Vec2 land{0, 0};
    if (RectTransform* parent = r.parentRect()) {
      parent->ForceUpdate();
      // The coin is anchored at its parent's pivot, so the parent's local point serves directly as
      // the anchored position.
      Engine::Vec3 local = parent->transform().InverseTransformPoint(p);
      land = {local.x, local.y};
    }
    Engine::Sequence seq = Engine::Sequence::Create();
    seq.Append(Engine::Tween::AnchorPos(r, {std::cos(theta) * d, -std::sin(theta) * d}, 0.1f)
                   .SetEase(Engine::Ease::OutSine))
        .Join(Engine::Tween::Scale(coin->transform(), 1, 0.1f))
        .AppendCallback([] { Sound::Play(Sound::Se::CoinGet); })
        .Append(Engine::Tween::AnchorPos(r, land, 0.35f).SetEase(Engine::Ease::InCubic))
        .SetLink(coin);
    Engine::Ref<Engine::UI::Image> coinRef(coin);
    if (i == flyAmount - 1) {
      seq.OnComplete([coinRef, target, to, arrived] {
        // Deactivating the coin is also what returns it to a pool that goes by the active flag.
        if (auto* c = coinRef.get()) c->gameObject().SetActive(false);
        if (auto* t = target.get()) t->PlayTo(to, 0.1f);
        *arrived = true;
      });
      // A coin destroyed in flight must not leave the stream waiting for ever.
      seq.OnKill([arrived] { *arrived = true; });
    } else {
      // Integer division drops a remainder, so the last coin counts to `to` itself. From 100 to
      // 200 with 7 coins the step is 14: the sixth coin shows 170 and the last 200.
      const int32_t value = from + step * i;
      seq.AppendCallback([coinRef, target, value] {
        if (auto* c = coinRef.get()) c->gameObject().SetActive(false);
        if (auto* t = target.get()) t->PlayTo(value, 0.1f);
      });
    }
    Vibration::Weak();
    co_await Engine::Seconds(wait);
  }
  co_await Engine::Until([arrived] { return *arrived; });
  if (callback) callback();
}

}  // namespace Bayline
