#include "play/title.h"

#include "common/common.h"
#include "common/const.h"
#include "core/coin_counter.h"
#include "data/reward.h"
#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/shapes.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_build.h"
#include "looks/reward_icons.h"
#include "play/game_scene_manager.h"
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

// --- title --------------------------------------------------------------------------------------

namespace {

// The plain calendar tile the title builds when the login bonus screen brings none.
class TitleCalendarTile final : public Engine::Component, public ILoginBonusItem {
 public:
  Engine::UI::Image* background = nullptr;
  Engine::UI::Image* checkMark = nullptr;
  Engine::UI::Image* coinIcon = nullptr;
  Engine::UI::Image* carIcon = nullptr;
  Engine::UI::Text* dayText = nullptr;
  Engine::UI::Text* amountText = nullptr;
  Engine::UI::Text* claimText = nullptr;

  void Awake() override { SetDriven(DriveUpdate); }
  void Init(Title*, int dayNumber, bool active, bool gotten, int coinAmount) override {
    if (gotten) {
      SetGotten();
    } else {
      background->color = {1, 1, 1, 1};
      checkMark->SetEnabled(false);
      dayText->SetEnabled(!active);
      dayText->SetText(Format(Text(LocalizationKey::titleDay, "Day {0}"), {std::to_string(dayNumber)}));
      claimText->SetEnabled(active);
    }
    const bool coins = coinAmount > 0;
    coinIcon->SetEnabled(coins);
    amountText->SetEnabled(coins);
    carIcon->SetEnabled(!coins);
    amountText->SetText("+" + std::to_string(coinAmount));
    spring = SpringAnimation(1.5f, 0.1f, 0, 1.05f);
  }
  void SetGotten() override {
    background->color = {114 / 255.0f, 240 / 255.0f, 114 / 255.0f, 1};
    checkMark->SetEnabled(true);
    dayText->SetEnabled(false);
    claimText->SetEnabled(false);
  }
  bool IsActive() const override { return claimText && claimText->enabled(); }
  Vec2 ScreenPoint() const override { return ScreenPointOf(transform()); }
  void Update() override {
    Engine::Transform& t = background->transform();
    float s = t.localScale().x;
    if (IsActive()) s = spring.Update(Engine::Time::deltaTime);
    else s += (1 - s) * Engine::Time::deltaTime * 4;
    t.SetLocalScale({s, s, 1});
  }

 private:
  SpringAnimation spring;
};

ILoginBonusItem* BuildCalendarTile(Engine::Transform* slot) {
  Object* o = Build::Node(slot, "Tile", UiRect::Fill());
  auto& tile = o->AddComponent<TitleCalendarTile>();
  tile.background = &Build::Image(&o->transform(), "Background", UiRect::Fill(), {.sprite = Shapes::RoundedRect(26)});
  Engine::Transform* bg = &tile.background->transform();
  tile.dayText = &Build::Text(bg, "Day", {.anchor = {0.5f, 1}, .position = {0, -26}, .size = {130, 40}},
                              Label(Format(Text(LocalizationKey::titleDay, "Day {0}"), {"1"}), 28, kNavy));
  tile.claimText = &Build::Text(bg, "Claim", {.anchor = {0.5f, 1}, .position = {0, -26}, .size = {130, 40}},
                                Label(Text(LocalizationKey::titleGet, "GET!"), 30, {0.93f, 0.3f, 0.18f, 1}));
  tile.coinIcon = &Build::Image(bg, "Coin", {.position = {0, -4}, .size = {62, 62}}, {.sprite = Rewards::Icons::Coin()});
  tile.carIcon = &Build::Image(bg, "Car", {.position = {0, -4}, .size = {78, 78}},
                               {.color = {0.93f, 0.3f, 0.35f, 1}, .sprite = PlayScreenIcons::Car()});
  tile.amountText = &Build::Text(bg, "Amount", {.anchor = {0.5f, 0}, .position = {0, 26}, .size = {130, 40}},
                                 Label("+0", 28, {0.6f, 0.38f, 0.02f, 1}));
  tile.checkMark = &Build::Image(bg, "Check", {.anchor = {1, 1}, .position = {-12, -12}, .size = {50, 50}},
                                 {.sprite = PlayScreenIcons::Check()});
  tile.checkMark->SetEnabled(false);
  return &tile;
}

// The plain bonus popup: coins burst from the tile into the coin counter, the car day shows
// its new car until a tap or three seconds.
class TitleBonusPopup final : public Engine::Component, public ILoginBonusPopup, public Engine::IPointerDownHandler {
 public:
  CoinFlyAnimation* flight = nullptr;
  Object* carRoot = nullptr;
  Engine::UI::Text* carText = nullptr;
  Object* coinRoot = nullptr;
  Engine::UI::Text* coinText = nullptr;
  bool tapped = false;

  void OnPointerDown(Engine::PointerEventData&) override { tapped = true; }

  Engine::Routine CoFlyCoins(int, Vec2 from) override {
    Sound::Play(Sound::Se::CarRewardGet);
    if (flight) co_await flight->Play(Common::user().coins(), 1, from);
    co_await Engine::NextFrame();
  }
  Engine::Routine CoPlayCoin(int addCoins) override {
    Sound::Play(Sound::Se::CarRewardGet);
    coinRoot->SetActive(true);
    coinText->SetText("+" + std::to_string(addCoins));
    coinRoot->transform().SetLocalScale({0, 0, 0});
    co_await Engine::Tween::Scale(coinRoot->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack);
    co_await Engine::Seconds(0.4f);
    const Vec2 from = ScreenPointOf(coinRoot->transform());
    coinRoot->SetActive(false);
    if (flight) co_await flight->Play(Common::user().coins(), 1, from);
    co_await Engine::NextFrame();
  }
  Engine::Routine CoPlaySkin(int) override {
    Sound::Play(Sound::Se::CarRewardGet);
    carRoot->SetActive(true);
    carRoot->transform().SetLocalScale({0, 0, 0});
    co_await Engine::Tween::Scale(carRoot->transform(), 1, 0.5f).SetEase(Engine::Ease::OutBack);
    tapped = false;
    float wait = 3;
    while (!tapped && wait > 0) {
      wait -= Engine::Time::deltaTime;
      co_await Engine::NextFrame();
    }
    co_await Engine::Tween::Scale(carRoot->transform(), 0, 0.2f).SetEase(Engine::Ease::InBack);
    carRoot->SetActive(false);
  }
};

ILoginBonusPopup* BuildBonusPopup(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "RewardPopup", UiRect::Fill());
  auto& popup = o->AddComponent<TitleBonusPopup>();
  Object* car = Build::Node(&o->transform(), "Car", {.position = {0, 80}, .size = {640, 560}});
  PanelShadow(&car->transform(), {640, 560});
  Build::Image(&car->transform(), "Panel", UiRect::Fill(), {.color = kPanel, .sprite = Shapes::RoundedRect(56)});
  Build::Image(&car->transform(), "Shine", {.position = {0, 40}, .size = {520, 520}},
               {.color = {1, 0.85f, 0.3f, 0.7f}, .sprite = Rewards::Icons::Shine()});
  Build::Image(&car->transform(), "Icon", {.position = {0, 40}, .size = {300, 300}},
               {.color = {0.93f, 0.3f, 0.35f, 1}, .sprite = PlayScreenIcons::Car()});
  popup.carText = &Build::Text(&car->transform(), "Text", {.anchor = {0.5f, 0}, .position = {0, 70}, .size = {600, 80}},
                               Label(Text(LocalizationKey::titleNewCar, "NEW CAR!"), 64, kNavy));
  car->SetActive(false);
  popup.carRoot = car;
  Object* coin = Build::Node(&o->transform(), "Coin", {.position = {0, 80}, .size = {360, 360}});
  Build::Image(&coin->transform(), "Shine", {.size = {620, 620}},
               {.color = {1, 0.9f, 0.4f, 0.8f}, .sprite = Rewards::Icons::Shine()});
  Build::Image(&coin->transform(), "Icon", {.size = {260, 260}}, {.sprite = Rewards::Icons::Coin()});
  popup.coinText = &Build::Text(&coin->transform(), "Text", {.anchor = {0.5f, 0}, .position = {0, -60}, .size = {500, 120}},
                                Label("+0", 110, kGold));
  coin->SetActive(false);
  popup.coinRoot = coin;
  popup.flight = BuildCoinFlight(&o->transform(), "FlyCoins", 16);
  return &popup;
}

}  // namespace

void Title::Awake() {
  SetDriven(DriveUpdate);
  randomIndex = [this](int count) { return std::uniform_int_distribution<int>(0, std::max(0, count - 1))(_rng); };
  if (Engine::App* app = Engine::App::current()) _rng.seed(uint32_t(app->random()()));
}

int Title::CalcCoins(int totalDay) {
  const float multiplier = Const::reward().loginBonusCoinMultiplier();
  const float raw = std::floor(std::sqrt(float(std::max(0, totalDay))) * multiplier);
  // A hostile multiplier must not overflow the coin count.
  const float clamped = std::isfinite(raw) ? std::clamp(raw, 0.0f, 1e9f) : 0.0f;
  return Data::Reward::GetNiceRounded(int32_t(clamped));
}

void Title::Init(GameSceneManager* manager, int currentDay, bool getable) {
  _manager = manager;
  const int base = Common::user().loginBonusGetCount() / kDays * kDays;
  _rewardCoins = 0;
  for (int i = 0; i < int(_loginBonusItems.size()) && i < kDays; ++i) {
    ILoginBonusItem* item = _loginBonusItems[size_t(i)];
    if (!item) continue;
    const int coins = i == kDays - 1 ? 0 : CalcCoins(base + i + 1);
    const bool active = getable && i == currentDay - 1;
    if (active) _rewardCoins = coins;
    item->Init(this, i + 1, active, i + 1 < currentDay, coins);
  }
  _springAnim = SpringAnimation(1.6f, 0.05f, 0, 1.05f);
}

void Title::Update() {
  const float v = _springAnim.Update(Engine::Time::deltaTime);
  if (_tapToPlayTransform) _tapToPlayTransform->SetLocalScale({v, v, 1});
}

void Title::OnPointerDown(Engine::PointerEventData&) { Tap(); }

void Title::Tap() {
  if (_animationCoroutine.IsRunning()) return;
  ILoginBonusItem* active = nullptr;
  for (ILoginBonusItem* item : _loginBonusItems)
    if (item && item->IsActive()) {
      active = item;
      break;
    }
  Sound::Play(Sound::Se::CommonClick);
  if (!active) {
    if (GameSceneManager* m = _manager) {
      _manager = nullptr;
      m->OnTitleEnd();
    }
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
      skinId = open[size_t(std::clamp(pick, 0, int(open.size()) - 1))];
      break;
    }
    if (skinId >= 0) {
      user.CompleteCarSkin(skinId);
      Engine::Log::Info("LoginBonus: skinId=" + std::to_string(skinId));
    } else {
      _rewardCoins = CalcCoins(user.loginBonusGetCount() + 1);
      user.AddCoins(_rewardCoins, true);
      Engine::Log::Info("LoginBonus: no unlockable skin. coin=" + std::to_string(_rewardCoins));
    }
  }
  if (_manager) _manager->OnLoginBonusGet();
  _animationCoroutine = StartRoutine(CoPopup(skinId, _rewardCoins, fly, fly ? active->ScreenPoint() : Vec2{0, 0}));
}

Engine::Routine Title::CoPopup(int skinId, int coins, bool fly, Vec2 from) {
  if (ILoginBonusPopup* popup = _rewardPopup) {
    if (skinId >= 0) co_await popup->CoPlaySkin(skinId);
    else if (fly) co_await popup->CoFlyCoins(coins, from);
    else co_await popup->CoPlayCoin(coins);
  }
  _animationCoroutine = {};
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

  // The seven-day calendar.
  Object* calendar =
      Build::Node(&o->transform(), "Calendar", {.anchor = {0.5f, 0}, .position = {0, 560}, .size = {1010, 300}});
  PanelShadow(&calendar->transform(), {1010, 300});
  Build::Image(&calendar->transform(), "Panel", UiRect::Fill(),
               {.color = {0.09f, 0.13f, 0.27f, 0.88f}, .sprite = Shapes::RoundedRect(44)});
  Build::Text(&calendar->transform(), "Header", {.anchor = {0.5f, 1}, .position = {0, -42}, .size = {900, 60}},
              Label(Text(LocalizationKey::titleLoginBonus, "LOGIN BONUS"), 40, kGold));
  for (int i = 0; i < Title::kDays; ++i) {
    Object* slot = Build::Node(&calendar->transform(), "Day",
                               {.anchor = {0.5f, 0}, .position = {-414 + i * 138.0f, 104}, .size = {126, 176}});
    ILoginBonusItem* item = Title::makeLoginBonusItem ? Title::makeLoginBonusItem(&slot->transform(), i)
                                                      : BuildCalendarTile(&slot->transform());
    title._loginBonusItems.push_back(item);
  }

  // Above the calendar, clear of the play screen's buttons.
  auto& tap = Build::Text(&o->transform(), "TapToPlay", {.anchor = {0.5f, 0}, .position = {0, 800}, .size = {900, 120}},
                          Label(Text(LocalizationKey::titleTapToPlay, "Tap to play"), 76));
  title._tapToPlayTransform = &tap.transform();

  title._rewardPopup =
      Title::makeRewardPopup ? Title::makeRewardPopup(&o->transform()) : BuildBonusPopup(&o->transform());
  return o;
}

}  // namespace Bayline
