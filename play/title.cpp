/*
 * Runs the title overlay and hands out the login bonus on it. BuildTitle creates the node tree and
 * fills the component's item, text and popup pointers; Init must then run, since it sets the
 * manager, the calendar tiles and the day's coins that Tap reads. A tap with an active tile pays
 * the reward first and then starts CoPopup, which calls End after the animation; a tap with no
 * active tile calls End straight away. While the popup routine runs, further taps are ignored.
 */
#include "play/title.h"

#include "common/common.h"
#include "common/const.h"
#include "core/coin_counter.h"
#include "data/reward.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/ui.h"
#include "looks/reward_icons.h"
#include "play/game_scene_manager.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "rewards/login_bonus.h"
#include "common/game_events.h"
#include "engine/platform.h"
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

// --- title --------------------------------------------------------------------------------------

void Title::Awake() {
  SetDriven(DriveUpdate);
  // The upper bound of the distribution is inclusive, hence count - 1: 3 candidates give 0, 1 or
  // 2. A count of 0 also gives 0.
  randomIndex = [this](int count) { return std::uniform_int_distribution<int>(0, std::max(0, count - 1))(_rng); };
  if (Engine::App* app = Engine::App::current()) _rng.seed(uint32_t(app->random()()));
}

// Grows with the square root of the day, so later days add less: with a multiplier of 100, day 4
// gives 200 and day 9 gives 300 before the final rounding. Negative days count as 0.
int Title::CalcCoins(int totalDay) {
  const float multiplier = Const::reward().loginBonusCoinMultiplier();
  const float raw = std::floor(std::sqrt(float(std::max(0, totalDay))) * multiplier);
  // A hostile multiplier must not overflow the coin count.
  const float clamped = std::isfinite(raw) ? std::clamp(raw, 0.0f, 1e9f) : 0.0f;
  return Data::Reward::GetNiceRounded(int32_t(clamped));
}

void Title::Init(GameSceneManager* manager, int currentDay, bool getable) {
  _manager = manager;
  // Integer division finds the start of the running week: after 9 bonuses, 9 / 7 * 7 is 7, so the
  // tiles stand for days 8 to 14 and the third one gets CalcCoins(10).
  const int base = Common::user().loginBonusGetCount() / kDays * kDays;
  _rewardCoins = 0;
  for (int i = 0; i < int(_loginBonusItems.size()) && i < kDays; ++i) {
    LoginBonusItem* item = _loginBonusItems[size_t(i)];
    if (!item) continue;
    // The seventh tile carries 0 coins because Tap takes a _rewardCoins of 0 as the car day.
    const int coins = i == kDays - 1 ? 0 : CalcCoins(base + i + 1);
    const bool active = getable && i == currentDay - 1;
    if (active) _rewardCoins = coins;
    // currentDay is 1-based: with 3, tiles 1 and 2 are passed as past days, and tile 3 is the
    // active one if getable holds.
    item->Init(this, i + 1, active, i + 1 < currentDay, coins);
  }
  _springAnim = SpringAnimation(1.6f, 0.05f, 0, 1.05f);
}

void Title::Update() {
  const float v = _springAnim.Update(Engine::Time::deltaTime);
  if (_tapToPlayTransform) _tapToPlayTransform->SetLocalScale({v, v, 1});
  // Headless runs have no finger: the title is tapped once, as a player looking at it would.
  if (!Engine::Platform::headless || headlessTapSeconds < 0 || _animationCoroutine.IsRunning()) return;
  _shownSeconds += Engine::Time::deltaTime;
  if (_shownSeconds < headlessTapSeconds) return;
  headlessTapSeconds = -1;
  Tap();
}

void Title::OnPointerDown(Engine::PointerEventData&) { Tap(); }

void Title::Tap() {
  if (_animationCoroutine.IsRunning()) return;
  LoginBonusItem* active = nullptr;
  for (LoginBonusItem* item : _loginBonusItems)
    if (item && item->IsActive()) {
      active = item;
      break;
    }
  Sound::Play(Sound::Se::CommonClick);
  if (!active) {
    End();
    return;
  }
  active->SetGotten();
  auto& user = Common::user();
  int skinId = -1;
  bool fly = false;
  if (_rewardCoins > 0) {
    user.AddCoins(_rewardCoins, true);
    Engine::Log::Info("LoginBonus: " + std::to_string(_rewardCoins));
    fly = true;
  } else {
    // The car day: a common car the player lacks, else a rare one, else coins.
    const Data::Reward& reward = Const::reward();
    for (const auto* ids : {&reward.coinCommonCarSkinIds(), &reward.coinRareCarSkinIds()}) {
      std::vector<int32_t> open;
      for (int32_t id : *ids)
        if (!user.HasCarSkin(id)) open.push_back(id);
      if (open.empty()) continue;
      const int pick = randomIndex ? randomIndex(int(open.size())) : 0;
      // The clamp keeps a replaced randomIndex inside the list: with 3 open cars, a pick of 5
      // becomes index 2.
      skinId = open[size_t(std::clamp(pick, 0, int(open.size()) - 1))];
      break;
    }
    if (skinId >= 0) {
      user.CompleteCarSkin(skinId);
      Engine::Log::Info("LoginBonus: skinId=" + std::to_string(skinId));
    } else {
      // Init gave this day 0 coins, so the amount is worked out here by the same day count: with 6
      // bonuses taken it is CalcCoins(7).
      _rewardCoins = CalcCoins(user.loginBonusGetCount() + 1);
      user.AddCoins(_rewardCoins, true);
      Engine::Log::Info("LoginBonus: no unlockable skin. coin=" + std::to_string(_rewardCoins));
    }
  }
  // The day comes from the count as it stands before OnLoginBonusGet is called: 13 gives 13 % 7 +
  // 1 = 7.
  GameEvents::Emit("login_bonus", {{"day", user.loginBonusGetCount() % kDays + 1},
                                   {"coins", skinId >= 0 ? 0 : _rewardCoins},
                                   {"skin", skinId}});
  if (_manager) _manager->OnLoginBonusGet();
  // The reward is already added at this point; the routine only shows it. Coins fly from the tile
  // only on the regular coin path.
  _animationCoroutine = StartRoutine(CoPopup(skinId, _rewardCoins, fly, fly ? active->ScreenPoint() : Vec2{0, 0}));
}

// A skin comes first, then flying coins; the last branch shows coins paid in place of a car.
// Without a popup it goes straight on to End.
Engine::Routine Title::CoPopup(int skinId, int coins, bool fly, Vec2 from) {
  if (RewardPopupLogin* popup = _rewardPopup) {
    if (skinId >= 0) co_await popup->CoPlaySkin(skinId);
    else if (fly) co_await popup->CoFlyCoins(coins, from);
    else co_await popup->CoPlayCoin(coins);
  }
  _animationCoroutine = {};
  End();
}

// Clears _manager before the call, so OnTitleEnd is reached at most once per Init, even if End
// runs again from inside it.
void Title::End() {
  if (GameSceneManager* m = _manager) {
    _manager = nullptr;
    m->OnTitleEnd();
  }
}

Object* BuildTitle(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "Title", UiRect::Fill());
  auto& title = o->AddComponent<Title>();
  // The whole screen takes the tap; a veil darkens the top and bottom for the texts.
  Build::AddImage(*o, {.color = {0.03f, 0.05f, 0.12f, 0.28f}, .raycastTarget = true});

  Object* logo = Build::Node(&o->transform(), "Logo", {.anchor = {0.5f, 1}, .position = {0, -360}, .size = {900, 330}});
  PanelShadow(&logo->transform(), {860, 300});
  Engine::Transform* plate =
      &Build::Image(&logo->transform(), "Plate", {.size = {860, 300}}, {.color = kNavy, .sprite = Shapes::RoundedRect(70)})
           .transform();
  // A dashed lane line under the name: the game is about roads.
  for (int i = 0; i < 7; ++i)
    Build::Image(plate, "Dash", {.position = {-300 + i * 100.0f, -92}, .size = {60, 14}},
                 {.color = kGold, .sprite = Shapes::RoundedRect(7)});
  Build::Text(plate, "Name", {.position = {0, 26}, .size = {820, 200}}, Label("BAY LINE", 160));
  auto& car = Build::Image(&logo->transform(), "Car", {.anchor = {1, 1}, .position = {-70, -20}, .size = {170, 170}},
                           {.color = {0.95f, 0.3f, 0.32f, 1}, .sprite = PlayScreenIcons::Car()});
  car.transform().SetLocalEulerAngles({0, 0, -8});

  // The seven-day calendar, clear of the play screen's buttons under it.
  title._loginBonusItems = BuildLoginBonusCalendar(&o->transform(), {.anchor = {0.5f, 0}, .position = {0, 760}, .size = {1000, 700}});

  auto& tap = Build::Text(&o->transform(), "TapToPlay", {.anchor = {0.5f, 0}, .position = {0, 1290}, .size = {900, 120}},
                          Label(Text(LocalizationKey::titleTapToPlay, "Tap to play"), 76));
  title._tapToPlayTransform = &tap.transform();

  title._rewardPopup = BuildRewardPopupLogin(&o->transform());
  return o;
}

}  // namespace Bayline
