/*
 * Runs one coin offer from opening to a single result callback. Show resets the state and starts
 * the CoIntro routine, and Update then moves the cursor and the leaning ad button frame by frame.
 * A press goes through the RewardController: a reward comes back as OnReceive, which pays in the
 * CoReceive routine, while a refusal goes through OnDecline. Both ways meet in Finish, which hides
 * the screen and hands over the result. The second half builds the controls for both modes, and
 * InitOnce switches off the set that `_rouletteMode` does not use, so the mode must be settled
 * before the first Show.
 */
#include "rewards/coin_reward_scene_manager.h"
#include "rewards/screen_kit.h"

#include <algorithm>
#include <cmath>

#include "data/user.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "presentation/localization_manager.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "rewards/movie_button.h"
#include "rewards/reward_controller.h"
#include "looks/reward_icons.h"
#include "rewards/reward_screen_parts.h"
#include "services/ad_manager.h"
#include "services/remote_settings.h"
#include "common/common.h"
#include "core/core.h"

namespace Bayline::Rewards {

using Engine::Vec2;
using Key = Localization::LocalizationKey;

namespace {

constexpr int kSortingOrder = 30;
constexpr float kCanvasPlaneOffset = 20;
// The dial's colours: the rare middle band shines gold, the edges are a calm blue.
const Engine::Color kBand5{1.0f, 0.76f, 0.16f, 1};
const Engine::Color kBand4{1.0f, 0.47f, 0.25f, 1};
const Engine::Color kBand2{0.27f, 0.56f, 0.93f, 1};

// Tapping and visibility are set apart on purpose: the intro passes true with alpha 0, so a
// control accepts touches from the first moment of its fade-in.
void SetShown(Engine::CanvasGroup* g, bool tappable, float alpha) {
  if (!g) return;
  g->alpha = alpha;
  g->interactable = tappable;
  g->blocksRaycasts = tappable;
}

}  // namespace

CoinRewardSceneManager::CoinRewardSceneManager() { SetDriven(DriveUpdate); }
// Defined here because the header only forward-declares RewardController, and the unique_ptr needs
// the complete type to delete it.
CoinRewardSceneManager::~CoinRewardSceneManager() = default;

// Finish switches the screen root off, so this also turns away taps and rewards that arrive after
// the screen has closed.
bool CoinRewardSceneManager::shown() const { return _screenRoot && _screenRoot->activeSelf(); }

// Despite its name, `_rouletteFrequency` is used as the seconds of one full swing. A swing there
// and back covers four times the end angle: 56 * 4 / 1.6 = 140 degrees per second. The speed comes
// out positive, so a restart heads for the positive side whatever the direction was before. A
// value of zero or less leaves the cursor standing instead of dividing by zero.
void CoinRewardSceneManager::StartRouletteRotation() {
  _rouletteSpeed = _rouletteFrequency > 0 ? _left2EndAngle * 4 / _rouletteFrequency : 0;
}

// Both sides of the dial count alike because the sign is dropped: -20 and 20 both give 4. A limit
// belongs to the band outside it, so exactly 12 gives 4 and exactly 32 gives 2. PaintDial compares
// the same way with the same limits; change both together or the picture and the payout disagree.
int CoinRewardSceneManager::GetRouletteMultiplier() const {
  const float a = std::abs(_rouletteAngle);
  if (a < _centerEndAngle) return 5;
  if (a < _left1EndAngle) return 4;
  return 2;
}

// Runs at the first Show and not in the constructor, because the layout code fills in the mode and
// the control pointers after the component exists.
void CoinRewardSceneManager::InitOnce() {
  _initialized = true;
  Engine::Ref<CoinRewardSceneManager> self(this);
  // Earlier listeners go first, so the press is answered by the listener that the mode adds below
  // and not by an older one beside it.
  if (_movieButtonEventTrigger) _movieButtonEventTrigger->RemoveAll();
  if (_rouletteMode) {
    _controller = std::make_unique<RewardController>(_getMoreButton, _rouletteNoThanksButton, [self] {
      if (auto* s = self.get()) s->OnReceive();
    }, Advertisements::AdPlacement::GetMoreCoin);
    // Stops the cursor just as a press would, so the band that CoReceive reads later is the one
    // the cursor was left on.
    _controller->onAutoAccept = [self] {
      if (auto* s = self.get()) s->_rouletteSpeed = 0;
    };
    // Without a reward the offer stays open: the cursor swings on from the angle where it stopped.
    _controller->onAdCanceled = [self] {
      if (auto* s = self.get()) s->StartRouletteRotation();
    };
    if (_coinGetAnimation) _coinGetAnimation->SetCenterYOffset(75);
    if (_buttonRibbon) _buttonRibbon->SetActive(false);
    if (_rouletteMovieButtonCoinIcon) _rouletteMovieButtonCoinIcon->SetActive(true);
    if (_rouletteMovieButtonCoinAmountText) _rouletteMovieButtonCoinAmountText->gameObject().SetActive(true);
    if (_getMoreButton) _getMoreButton->HideText();
    if (_rewardRatio) _rewardRatio->gameObject().SetActive(false);
    // A step of 0 places the cursor and writes the label without moving anything; the wobble is
    // skipped too, since its formulas divide by dt.
    DrawRoulette(0);
    if (_noThanksButton) _noThanksButton->gameObject().SetActive(false);
    // The band is taken on the press and not on the release. At 140 degrees per second a press
    // held for 0.1 s would let the cursor run 14 degrees further, more than the 12 degrees from
    // the centre to the edge of the x5 band.
    if (_movieButtonEventTrigger) _movieButtonEventTrigger->onPointerDown.AddListener([self] {
      if (auto* s = self.get()) s->OnDownGetMoreCoin();
    });
  } else {
    if (_movieButtonEventTrigger) _movieButtonEventTrigger->onPointerClick.AddListener([self] {
      if (auto* s = self.get()) s->OnClickGetMoreCoin();
    });
    _controller = std::make_unique<RewardController>(_getMoreButton, static_cast<Engine::UI::Graphic*>(_noThanksButton),
                                                     [self] {
                                                       if (auto* s = self.get()) s->OnReceive();
                                                     },
                                                     Advertisements::AdPlacement::GetMoreCoin);
    if (_rouletteRoot) _rouletteRoot->SetActive(false);
    if (_rouletteNoThanksButton) _rouletteNoThanksButton->SetActive(false);
    if (_rouletteMovieButtonCoinIcon) _rouletteMovieButtonCoinIcon->SetActive(false);
    if (_rouletteMovieButtonCoinAmountText) _rouletteMovieButtonCoinAmountText->gameObject().SetActive(false);
  }
  // Both decline controls get the same handler in either mode; the one that does not belong to the
  // mode was switched off above.
  for (PointerTrigger* t : {_rouletteNoThanksTrigger, _noThanksTrigger})
    if (t) t->onPointerClick.AddListener([self] {
        if (auto* s = self.get()) s->OnClickNoThanksCoin();
      });
}

// `current` must already include `get`: declining adds nothing, and accepting adds only the extra.
// With Show(123, 50, 5) in fixed mode a decline leaves 123 and a watched ad gives 123 + 50 * 4 =
// 323.
void CoinRewardSceneManager::Show(int current, int get, int ratio, std::function<void(bool rewardWatched)> callback) {
  if (_screenRoot) _screenRoot->SetActive(true);
  if (!_initialized) InitOnce();
  // There is room for one callback: a second Show before Finish replaces the first one without
  // calling it.
  _onCoinResult = std::move(callback);
  _receiving = false;
  // Finish leaves this flag set, so without the reset the headless countdown would already run
  // during the next intro.
  _introDone = false;
  _headlessClock = 0;
  if (_rouletteMode) {
    if (_rouletteNoThanksCoinAmountText) _rouletteNoThanksCoinAmountText->SetText(std::to_string(get));
    if (_rouletteRoot) _rouletteRoot->SetActive(true);
    _rouletteAngle = 0;
    _movieButtonAngle = 0;
    _movieButtonAngleVelocity = 0;
    _movieButtonTime = 0;
    StartRouletteRotation();
  }
  _beforeGet = current;
  _get = get;
  // Used for the payout in fixed mode only; while the dial is active CoReceive reads the cursor
  // instead.
  _ratio = ratio;
  if (_coinGetAnimation) _coinGetAnimation->Hide();
  if (CoinCounter* counter = CoinCounter::Main()) counter->SetAmount(current);
  if (_rewardRatio) _rewardRatio->SetText("x" + std::to_string(ratio));
  if (_controller) _controller->Reset();
  StartRoutine(CoIntro(Engine::Ref<CoinRewardSceneManager>(this)));
}

// Static and given a Ref, because the manager may be destroyed during a wait; the pointer is
// fetched and tested again after each one. The backdrop starts at 0 s, the coins appear at 0.25 s,
// and the ad button and the decline follow at 0.6 s.
Engine::Routine CoinRewardSceneManager::CoIntro(Engine::Ref<CoinRewardSceneManager> self) {
  CoinRewardSceneManager* s = self.get();
  if (!s) co_return;
  if (s->_getMoreButtonRoot) {
    s->_getMoreButtonRoot->gameObject().SetActive(true);
    s->_getMoreButtonRoot->SetLocalScale({0, 0, 0});
  }
  if (s->_noThanksButton && !s->_rouletteMode) s->_noThanksButton->gameObject().SetActive(true);
  // Both declines are invisible and untappable until 0.6 s, so a stray tap during the intro cannot
  // close the screen.
  SetShown(s->_noThanksCanvasGroup, false, 0);
  SetShown(s->_rouletteNoThanksCanvasGroup, false, 0);
  if (s->_background) {
    s->_background->SetAlpha(0);
    Engine::Tween::Fade(*s->_background, 0.5f, 0.25f);
  }
  co_await Engine::Seconds(0.25f);
  if (!(s = self.get())) co_return;
  if (s->_coinGetAnimation) s->_coinGetAnimation->Appear(s->_get);
  co_await Engine::Seconds(0.35f);
  if (!(s = self.get())) co_return;
  if (s->_getMoreButtonRoot)
    Engine::Tween::Scale(*s->_getMoreButtonRoot, 1, 0.35f).SetEase(Engine::Ease::OutBack);
  for (Engine::CanvasGroup* g : {s->_noThanksCanvasGroup, s->_rouletteNoThanksCanvasGroup}) {
    if (!g) continue;
    SetShown(g, true, 0);
    Engine::Tween::Fade(*g, 1, 0.5f);
  }
  // Set when the last tweens start, not when they end. The headless delay counts from here, so
  // with its default of 1 the decline comes about 1.6 s after Show.
  s->_introDone = true;
}

void CoinRewardSceneManager::Start() {
  // Started on its own (a development launch): open with sample figures.
  if (!Kit::StartedOnItsOwn(*this)) return;
  const RemoteSettings* remote = Core::instance ? Core::instance->remoteSettings.get() : nullptr;
  // Without a Core the ratio falls back to 5. In roulette mode it only fills the hidden label, as
  // the dial decides the payout.
  Show(123, 50, remote ? remote->coinRewardRatio() : 5,
       [](bool) { Engine::Log::Info("デバッグによる再生が終了しますた"); });
}

void CoinRewardSceneManager::Update() {
  if (!shown()) return;
  const float dt = Engine::Time::deltaTime;
  if (_controller) _controller->Update();
  // The ad button's wobble lives in DrawRoulette too, so the button leans only while the dial is
  // active and stays upright in fixed mode.
  if (_rouletteRoot && _rouletteRoot->activeSelf()) DrawRoulette(dt);
  // Nobody taps in a headless run: the screen answers for the player so the run goes on.
  if (Engine::Platform::answersItself() && _introDone && !_receiving && _headlessDeclineDelay >= 0) {
    _headlessClock += dt;
    if (_headlessClock >= _headlessDeclineDelay) OnClickNoThanksCoin();
  }
}

// Draws the present angle first and moves it afterwards. Once the speed is 0 the next frame shows
// the angle where the cursor came to rest, which is also the angle CoReceive reads.
void CoinRewardSceneManager::DrawRoulette(float dt) {
  if (_cursorRotation) _cursorRotation->SetLocalEulerAngles({0, 0, _rouletteAngle});
  const int m = GetRouletteMultiplier();
  if (_rouletteMovieButtonCoinAmountText) _rouletteMovieButtonCoinAmountText->SetText(std::to_string(m * _get));
  _rouletteAngle += _rouletteSpeed * dt;
  // The angle is pulled back to the limit and the sign is set outright, not flipped, so a long
  // frame cannot leave the cursor trembling at the edge. From 55 with a 0.1 s frame, 55 + 14 = 69
  // becomes 56 and the speed becomes -140.
  if (_rouletteAngle < -_left2EndAngle) {
    _rouletteAngle = -_left2EndAngle;
    _rouletteSpeed = std::abs(_rouletteSpeed);
  } else if (_rouletteAngle > _left2EndAngle) {
    _rouletteAngle = _left2EndAngle;
    _rouletteSpeed = -std::abs(_rouletteSpeed);
  }
  // The ad button leans over now and then and springs back, to draw the eye.
  if (dt > 0) {
    // First phase: 0.25 s at 36 degrees per second leans the button by about 9 degrees. The spring
    // below then has the rest of the 2.2 s to bring it back.
    if (_movieButtonTime < _movieButtonAngleLinearDuration) {
      _movieButtonAngle += _movieButtonAngleLinearSpeed * dt;
      _movieButtonAngleVelocity = 0;
    } else {
      // The caps keep the spring from blowing up on long frames. At 1/60 s they are 3600 and 60,
      // so the set 400 and 8 apply; at 0.1 s the stiffness is cut to 100, while the damping limit
      // of 10 still lets 8 through.
      const float k = std::min(_movieButtonAngleStiffness, 1 / (dt * dt));
      const float d = std::min(_movieButtonAngleDamping, 1 / dt);
      // The velocity is updated first and the angle then uses the new value, which keeps the swing
      // steadier than the reverse order. From 9 degrees at rest and 1/60 s, the velocity becomes
      // -60 and the angle 8.
      _movieButtonAngleVelocity += dt * (k * -_movieButtonAngle - _movieButtonAngleVelocity * d);
      _movieButtonAngle += dt * _movieButtonAngleVelocity;
    }
    _movieButtonTime += dt;
    // Only the time starts over. The angle keeps what the spring left, a tiny fraction of a degree
    // at the default values, so the next lean begins without a jump.
    if (_movieButtonTime >= _movieButtonAngleDuration) _movieButtonTime = 0;
  }
  if (_getMoreButtonRoot) _getMoreButtonRoot->SetLocalEulerAngles({0, 0, _movieButtonAngle});
}

// Roulette's way in, on pointer down. The mode test here and the opposite one in
// OnClickGetMoreCoin keep a press from being accepted by both handlers.
void CoinRewardSceneManager::OnDownGetMoreCoin() {
  if (!_rouletteMode || !_controller || _receiving) return;
  if (_getMoreButton && !_getMoreButton->clickable()) return;
  // Stopped before the ad is asked for: an ad that fails at once restarts the cursor from inside
  // OnAccept, and that restart must stand.
  _rouletteSpeed = 0;
  _controller->OnAccept();
}

void CoinRewardSceneManager::OnClickGetMoreCoin() {
  if (_rouletteMode || !_controller || _receiving) return;
  if (_getMoreButton && !_getMoreButton->clickable()) return;
  _rouletteSpeed = 0;
  _controller->OnAccept();
}

// Also called by Update in a headless run. During a payout a decline is refused: it would close
// the screen and spend the callback on false while CoReceive still went on to add the coins.
void CoinRewardSceneManager::OnClickNoThanksCoin() {
  if (!shown() || _receiving) return;
  Sound::Play(Sound::Se::CommonClick);
  OnDecline();
}

void CoinRewardSceneManager::OnReceive() {
  // A second payout for one screen would grant the coins twice.
  if (_receiving || !shown()) return;
  // Raised before the routine starts and kept up through the whole flight, so that neither a
  // decline nor a second reward gets in between.
  _receiving = true;
  StartRoutine(CoReceive(Engine::Ref<CoinRewardSceneManager>(this)));
}

Engine::Routine CoinRewardSceneManager::CoReceive(Engine::Ref<CoinRewardSceneManager> self) {
  CoinRewardSceneManager* s = self.get();
  if (!s) co_return;
  // Must be read before the dial is hidden two lines down, because its active state tells which
  // multiplier counts.
  const bool roulette = s->_rouletteRoot && s->_rouletteRoot->activeSelf();
  const int ratio = roulette ? s->GetRouletteMultiplier() : s->_ratio;
  if (s->_rouletteRoot) s->_rouletteRoot->SetActive(false);
  if (s->_getMoreButtonRoot) s->_getMoreButtonRoot->gameObject().SetActive(false);
  if (s->_noThanksButton) s->_noThanksButton->gameObject().SetActive(false);
  if (s->_rouletteNoThanksButton) s->_rouletteNoThanksButton->SetActive(false);
  // A ratio below one never takes coins away: the coins already won stay.
  const int extra = s->_get * std::max(0, ratio - 1);
  Engine::Sequence fly;
  // The counter runs to the expected new total, for example 123 + 200 = 323, before the user's
  // coins are changed below.
  if (s->_coinGetAnimation) fly = s->_coinGetAnimation->FlyCoins(s->_beforeGet + extra, 1, true);
  co_await Engine::Seconds(1.7f);
  // The counter's count-up ends the flight and closing the screen would cut it short: the
  // player is left with the new total on the counter.
  co_await fly;
  if (!(s = self.get())) co_return;
  // Only the extra is added, since the base amount is already in the user's total. This comes
  // after the last wait and its check.
  Common::user().AddCoins(extra, false);
  s->Finish(true);
}

void CoinRewardSceneManager::OnDecline() {
  if (_controller) _controller->OnDecline();
  Finish(false);
}

// The one place that reports the result. Calling Hide directly closes the screen but leaves the
// callback waiting.
void CoinRewardSceneManager::Finish(bool rewardWatched) {
  Hide();
  // Moved out and cleared before the call, so a callback that opens the screen again keeps the new
  // callback it passes to Show.
  auto callback = std::move(_onCoinResult);
  _onCoinResult = nullptr;
  _receiving = false;
  if (callback) callback(rewardWatched);
}

void CoinRewardSceneManager::Hide() {
  if (_coinGetAnimation) _coinGetAnimation->Hide();
  if (_screenRoot) _screenRoot->SetActive(false);
}

// --- the layout ------------------------------------------------------------------------------

namespace {

namespace Shapes = Engine::UI::Shapes;
using namespace Engine::UI;

// The dial: a fan of three bands either side of straight up, pivot at the picture's bottom
// centre (0, -0.8 of the painted square), painted with the band limits of the screen.
Engine::SpritePtr PaintDial(float centerEnd, float left1End, float left2End) {
  // The distances below are negative inside a shape and positive outside, and the largest of
  // several gives their overlap. The angle is measured from straight up with the side dropped, so
  // one half of the fan mirrors the other.
  auto img = Shapes::Paint(512, [=](Vec2 p, float px) {
    const Vec2 pivot{0, -0.8f};
    const Vec2 d = p - pivot;
    const float r = std::sqrt(d.x * d.x + d.y * d.y);
    const float angle = std::atan2(std::abs(d.x), d.y) * Engine::Math::Rad2Deg;
    const float inner = 0.42f, outer = 1.02f, rim = 0.05f;
    const float ringOut = r - (outer + rim), ringIn = inner - rim - r;
    // An angle in radians times the radius is an arc length, which makes it comparable with the
    // radii. The 3 extra degrees form the side rim: at radius 1 that is about 0.052, close to the
    // 0.05 used above and below.
    const float edge = (angle - left2End - 3) * Engine::Math::Deg2Rad * r;
    const float body = Shapes::Coverage(std::max({ringOut, ringIn, edge}), px);
    if (body <= 0) return Engine::Color{0, 0, 0, 0};
    Engine::Color band = angle < centerEnd ? kBand5 : angle < left1End ? kBand4 : kBand2;
    // A white rim around the fan and thin white lines between the bands.
    const float inBand = std::max({r - outer, inner - r, (angle - left2End) * Engine::Math::Deg2Rad * r});
    const float lineA = std::abs(angle - centerEnd) * Engine::Math::Deg2Rad * r;
    const float lineB = std::abs(angle - left1End) * Engine::Math::Deg2Rad * r;
    const float line = Shapes::Coverage(std::min(lineA, lineB) - 0.012f, px);
    Engine::Color c = Shapes::Over({1, 1, 1, line}, band);
    c = Shapes::Over({1, 1, 1, 1 - Shapes::Coverage(inBand, px)}, c);
    // Shade toward the centre so the dial reads as a curved face.
    const float shade = 0.82f + 0.18f * std::clamp((r - inner) / (outer - inner), 0.0f, 1.0f);
    return Engine::Color{c.r * shade, c.g * shade, c.b * shade, body};
  });
  return Shapes::ToSprite(std::move(img), "RouletteDial");
}

// The cursor: a dark needle with a round hub, pointing up from its pivot at the bottom.
Engine::SpritePtr PaintNeedle() {
  static Engine::RunValue<Engine::SpritePtr> sprite;
  if (!sprite.value) sprite.value = [] {
    auto img = Shapes::Paint(256, [](Vec2 p, float px) {
      // Drawn into a square and shown a third as wide as tall: the hub is kept round here.
      const Vec2 q{p.x, (p.y + 0.8f) * 0.3f - 0.8f};
      const float hub = Shapes::CircleDistance(q, {0, -0.8f}, 0.6f);
      // Runs from 0 at the pivot to 1 at the tip, (0.95 + 0.8) / 1.75, and narrows the half width
      // from 0.48 to 0.06.
      const float t = std::clamp((p.y + 0.8f) / 1.75f, 0.0f, 1.0f);
      const float halfWidth = 0.42f * (1 - t) + 0.06f;
      const float blade = std::max({std::abs(p.x) - halfWidth, p.y - 0.95f, -0.8f - p.y});
      const float d = std::min(hub, blade * 0.7f);
      // The same shape grown by 0.14 gives the dark outline; the white fill and then the red dot
      // go on top.
      const float outline = Shapes::Coverage(d - 0.14f, px);
      const float fill = Shapes::Coverage(d, px);
      const float dot = Shapes::Coverage(Shapes::CircleDistance(q, {0, -0.8f}, 0.25f), px);
      Engine::Color c = Shapes::Over({1, 1, 1, fill}, {0.2f, 0.17f, 0.3f, outline});
      return Shapes::Over({0.93f, 0.3f, 0.35f, dot}, c);
    });
    return Shapes::ToSprite(std::move(img), "RouletteNeedle");
  }();
  return sprite.value;
}

Engine::CanvasGroup& AddGroup(Engine::Object& o) { return o.AddComponent<Engine::CanvasGroup>(); }

}  // namespace

CoinRewardSceneManager* BuildCoinRewardScene(Engine::SceneFile& file) {
  Engine::Object* root = Engine::Object::CreateIn(file, "CoinRewardScene");
  auto& scene = root->AddComponent<CoinRewardScene>();
  auto& m = root->AddComponent<CoinRewardSceneManager>();
  scene.manager = &m;
  const RemoteSettings* remote = Core::instance ? Core::instance->remoteSettings.get() : nullptr;
  // Without a Core the roulette is used; with one, any setting other than "roulette" means the
  // fixed ratio.
  m._rouletteMode = remote ? remote->coinRewardMode() == "roulette" : true;

  Engine::Object* canvasObj = Engine::Object::Create("Canvas", &root->transform());
  // The canvas is hidden, not the root, so the manager's own object stays active between two
  // shows.
  m._screenRoot = canvasObj;
  m._canvas = &MakeScreenCanvas(*canvasObj, kSortingOrder);
  AttachCanvasToMainCamera(*m._canvas, kCanvasPlaneOffset);
  Engine::Transform* c = &canvasObj->transform();

  m._background = &Build::Image(c, "Background", UiRect::Fill(),
                                {.color = {0, 0, 0, 0.5f}, .raycastTarget = true});  // also keeps touches off the level

  // The bottom 160 units are the banner's: every control stays above them.
  // Roulette: the dial with its labels and the cursor.
  Engine::Object* roulette = Build::Node(c, "Roulette", {.position = {0, -350}, .size = {520, 520}});
  m._rouletteRoot = roulette;
  Engine::Object* dial = Build::Node(&roulette->transform(), "Dial", UiRect::Fill());
  Build::AddImage(*dial, {.sprite = PaintDial(m._centerEndAngle, m._left1EndAngle, m._left2EndAngle)});
  // In the dial's square the pivot sits at 10 % from the bottom; the bands' labels sit on the
  // middle of the ring.
  const Vec2 pivot{0, -260 + 52};
  // The middle of the painted ring, (0.42 + 1.02) / 2 = 0.72, times half the dial's 520 units:
  // 187.2 units from the pivot.
  const float labelRadius = 0.72f * 260;
  struct Band {
    float angle;
    const char* text;
    int size;
  };
  // With the default limits the labels sit at 22 and 44 degrees, halfway through their bands.
  const float mid4 = (m._centerEndAngle + m._left1EndAngle) * 0.5f, mid2 = (m._left1EndAngle + m._left2EndAngle) * 0.5f;
  for (const Band& b : {Band{0, "x5", 56}, Band{mid4, "x4", 46}, Band{-mid4, "x4", 46}, Band{mid2, "x2", 44},
                        Band{-mid2, "x2", 44}}) {
    const float a = b.angle * Engine::Math::Deg2Rad;
    Engine::Object* label = Build::Node(
        &roulette->transform(), "Band",
        {.position = pivot + Vec2{std::sin(a) * labelRadius, std::cos(a) * labelRadius}, .size = {120, 80}});
    Text& t = Build::AddText(*label, {.text = b.text, .size = b.size, .font = Localization::LanguageFont()});
    (void)t;
    // Positions count clockwise from straight up while the rotation counts the other way, hence
    // the minus: a label on the right leans right.
    label->transform().SetLocalEulerAngles({0, 0, -b.angle});
  }
  Engine::Object* cursorPivot = Build::Node(&roulette->transform(), "CursorPivot", {.position = pivot, .size = {0, 0}});
  m._cursorRotation = &cursorPivot->transform();
  // The needle's painted pivot lies 10 % above its lower edge, 28 of 280 units. Centred at 112,
  // the image reaches from -28 to 252, which puts that pivot on the rotating node.
  Build::Image(&cursorPivot->transform(), "Cursor", {.position = {0, 112}, .size = {84, 280}},
               {.sprite = PaintNeedle()});

  // The ad button and its wobbling holder.
  Engine::Object* holder = Build::Node(c, "GetMore", {.position = {0, -615}, .size = {720, 150}});
  m._getMoreButtonRoot = &holder->transform();
  Engine::Object* ribbon = Build::Node(&holder->transform(), "Ribbon", {.size = {880, 100}});
  Build::AddImage(*ribbon, {.color = {0.95f, 0.3f, 0.35f, 1}, .sprite = Shapes::RoundedRect(24)});
  m._buttonRibbon = ribbon;
  MovieButton* button = BuildMovieButton(&holder->transform(), {0, 0}, {720, 150},
                                         LocalText(Key::coinAccept, "Get more coins"));
  m._getMoreButton = button;
  m._movieButtonEventTrigger = button->trigger();
  Engine::Transform* base = button->_baseImage ? &button->_baseImage->transform() : &button->transform();
  Engine::Object* ratio = Build::Node(base, "Ratio", {.anchor = {1, 0.5f}, .position = {-70, 0}, .size = {130, 120}});
  m._rewardRatio = &Build::AddText(
      *ratio, {.text = "x5", .size = 72, .color = {1, 0.95f, 0.55f, 1}, .font = Localization::LanguageFont()});
  // The fixed ratio's label takes the right end of the button: the button's text keeps to the
  // room between the movie icon and it (best fit shrinks a long translation into it).
  if (Text* label = button->_text) {
    // Measured from the left edge of the 720 wide button: 70 is the ratio label's offset, 65 half
    // its width and 10 a gap. The text gets 150 to 575, so it is 425 wide and centred at 2.5.
    const float left = 150, right = 720 - 70 - 65 - 10;
    label->rectTransform().SetAnchoredPosition({(left + right) * 0.5f - 360, 0});
    label->rectTransform().SetSizeDelta({right - left, label->rectTransform().sizeDelta().y});
  }
  Engine::Object* coinIcon = Build::Node(base, "CoinIcon", {.position = {10, 0}, .size = {100, 100}});
  Build::AddImage(*coinIcon, {.sprite = Icons::Coin()});
  m._rouletteMovieButtonCoinIcon = coinIcon;
  m._rouletteMovieButtonCoinAmountText = &Build::Text(base, "Amount", {.position = {180, 0}, .size = {240, 140}},
                                                      {.text = "0", .size = 84, .font = Localization::LanguageFont()});

  // Fixed-ratio decline: a plain text.
  Engine::Object* noThanks = Build::Node(c, "NoThanks", {.position = {0, -750}, .size = {600, 90}});
  m._noThanksCanvasGroup = &AddGroup(*noThanks);
  m._noThanksButton = &Build::AddText(*noThanks, {.text = LocalText(Key::coinRefuse, "No, thanks"),
                                                  .size = 58,
                                                  .color = {1, 1, 1, 0.9f},
                                                  .font = Localization::LanguageFont()});
  // The trigger sits on the text's own object, so the text itself has to catch the touch.
  m._noThanksButton->raycastTarget = true;
  m._noThanksTrigger = &noThanks->AddComponent<PointerTrigger>();

  // Roulette decline: a dark pill that shows the coins kept.
  Engine::Object* rNo = Build::Node(c, "RouletteNoThanks", {.position = {0, -750}, .size = {500, 86}});
  m._rouletteNoThanksButton = rNo;
  m._rouletteNoThanksCanvasGroup = &AddGroup(*rNo);
  Image& pill =
      Build::AddImage(*rNo, {.color = {0, 0, 0, 0.45f}, .sprite = Shapes::RoundedRect(50), .raycastTarget = true});
  (void)pill;
  m._rouletteNoThanksTrigger = &rNo->AddComponent<PointerTrigger>();
  Text& refuse =
      Build::Text(&rNo->transform(), "Text", {.position = {-80, 0}, .size = {330, 100}},
                  {.text = LocalText(Key::coinRefuse, "No, thanks"), .size = 46, .font = Localization::LanguageFont()});
  refuse.resizeTextForBestFit = true;
  refuse.resizeTextMaxSize = 46;
  Build::Image(&rNo->transform(), "Coin", {.position = {120, 0}, .size = {64, 64}}, {.sprite = Icons::Coin()});
  m._rouletteNoThanksCoinAmountText =
      &Build::Text(&rNo->transform(), "Amount", {.position = {205, 0}, .size = {120, 100}},
                   {.text = "0", .size = 48, .color = {1, 0.92f, 0.45f, 1}, .font = Localization::LanguageFont()});

  // Hangs under the root and not under the canvas, so switching the canvas off does not hide it;
  // that is why Hide deals with it separately.
  m._coinGetAnimation = BuildCoinGetAnimation(&root->transform());
  if (m._coinGetAnimation) m._coinGetAnimation->Hide();
  // Through the scene stack the screen waits hidden until the play screen shows it.
  canvasObj->SetActive(false);
  return &m;
}

void RegisterCoinRewardScene(Engine::SceneFiles& scenes) {
  scenes.Register(CoinRewardScene::kClassName, [](Engine::SceneFile& file) { BuildCoinRewardScene(file); });
}

}  // namespace Bayline::Rewards
