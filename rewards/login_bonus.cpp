/*
 * Builds the seven-day login calendar and the popup that plays a claimed reward, and drives both.
 * Each calendar tile is set up through Init and then animates itself, with its claim label
 * doubling as the mark of the claimable day. The popup plays a reward as a routine: a car skin
 * shown on a preview stage, or coins flying to the counter from the popup or from a given screen
 * point. The routines share one sequence handle, so each stops the running sequence before it
 * starts and ends by hiding the popup's parts. The preview stage lives outside the popup's
 * hierarchy and is destroyed along with it.
 */
#include "rewards/login_bonus.h"

#include <string>

#include "common/common.h"
#include "common/const.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "looks/car_skin.h"
#include "looks/reward_icons.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "presentation/se.h"
#include "rewards/reward_screen_parts.h"
#include "rewards/screen_kit.h"

namespace Bayline {

namespace {
using Engine::Color;
using Engine::Object;
using Engine::Vec2;
using Engine::Vec3;
using Engine::UI::UiRect;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
namespace Kit = Rewards::Kit;
using LK = Localization::LocalizationKey;

constexpr Color kNavy{0.09f, 0.13f, 0.27f, 1};
constexpr Color kGold{1, 0.78f, 0.18f, 1};
constexpr Color kAmount{0.6f, 0.38f, 0.02f, 1};
constexpr Color kClaim{0.93f, 0.3f, 0.18f, 1};
// Far from every level and from the other screens' stages.
constexpr Vec3 kStageOrigin{-6000, -500, 1200};

// Puts the number in place of the first "{0}", so "Day {0}" with 3 becomes "Day 3". A translation
// without the placeholder gets the number appended after a space, so the day is never lost.
std::string DayLabel(int day) {
  std::string text = Rewards::LocalText(LK::loginBonusDay, "Day {0}");
  const size_t at = text.find("{0}");
  if (at == std::string::npos) return text + " " + std::to_string(day);
  return text.replace(at, 3, std::to_string(day));
}

// Best fit is on so that longer translations shrink into their box; the given size is the one
// asked for, not a guarantee.
Engine::UI::TextDef Words(std::string text, int size, const Color& color) {
  return {.text = std::move(text), .size = size, .color = color, .font = Localization::LanguageFont(), .bestFit = true};
}
}  // namespace

// --- a day of the calendar ------------------------------------------------------------------

void LoginBonusItem::Awake() { SetDriven(DriveUpdate); }

// A gotten day takes precedence: `active` and `dayNumber` are then ignored. A positive coinAmount
// shows the coin and its amount; zero or less shows the chest instead.
void LoginBonusItem::Init(Engine::Component* title, int dayNumber, bool active, bool gotten, int coinAmount) {
  _title = title;
  if (gotten) {
    SetGotten();
  } else {
    if (_background) _background->color = {1, 1, 1, 1};
    if (_checkMark) _checkMark->gameObject().SetActive(false);
    if (_dayText) {
      _dayText->SetText(DayLabel(dayNumber));
      // The day and claim labels occupy the same rectangle, so exactly one of them is enabled
      // here.
      _dayText->SetEnabled(!active);
    }
    if (_claimText) _claimText->SetEnabled(active);
  }
  // Runs for gotten days too, so a claimed tile still shows what it gave.
  const bool coins = coinAmount > 0;
  if (_coinIcon) _coinIcon->SetEnabled(coins);
  if (_coinAmountText) {
    _coinAmountText->SetEnabled(coins);
    if (coins) _coinAmountText->SetText("+" + std::to_string(coinAmount));
  }
  if (_chestIcon) _chestIcon->SetEnabled(!coins);
  // A fresh spring for each setup, so a tile that is reused does not carry on from its earlier
  // motion.
  _springAnim = SpringAnimation(1.5f, 0.1f, 0, 1.05f);
}

// Can also be called on its own once a day is claimed. Disabling the claim label makes IsActive
// false, and Update then eases the tile back to its normal size.
void LoginBonusItem::SetGotten() {
  if (_background) _background->color = kGottenColor;
  if (_checkMark) _checkMark->gameObject().SetActive(true);
  if (_dayText) _dayText->SetEnabled(false);
  if (_claimText) _claimText->SetEnabled(false);
}

// The label's enabled state is the only record of being claimable, so hiding the label for another
// reason would also stop the pulse. A tile without a claim label is never active.
bool LoginBonusItem::IsActive() const { return _claimText && _claimText->enabled(); }

Vec2 LoginBonusItem::ScreenPoint() const { return Kit::ScreenCenter(gameObject()); }

// Scales the background and not the tile itself: the icons and labels are its children and pulse
// with it, while the shadow beside it stays still.
void LoginBonusItem::Update() {
  if (!_background) return;
  Engine::Transform& t = _background->transform();
  float s = t.localScale().x;
  // The claimable tile takes its scale straight from the spring. The others move towards 1 by four
  // times the frame time of what remains: from 1.05, a frame of 0.02 s leads to 1.046.
  if (IsActive()) s = _springAnim.Update(Engine::Time::deltaTime);
  else s += (1 - s) * Engine::Time::deltaTime * 4;
  t.SetLocalScale({s, s, 1});
}

// --- the popup ------------------------------------------------------------------------------

void RewardPopupLogin::Awake() { SetDriven(DriveUpdate); }



void RewardPopupLogin::OnDestroy() {
  // The stage stands in the world, outside the title's canvas: it goes with the popup.
  if (_stage.root) Engine::Destroy(_stage.root);
  // Clears the handles so that nothing here points at the destroyed stage.
  _stage = {};
}

void RewardPopupLogin::Update() {
  _time += Engine::Time::deltaTime;
  // The angle is computed from the total time and not added up per frame, so the rays turn at the
  // same speed at any frame rate.
  if (_carShine) _carShine->SetLocalEulerAngles({0, 0, kShineDegreesPerSecond * _time});
}

// Only leaves a mark; CoPlaySkin looks at it once per frame while it waits.
void RewardPopupLogin::OnPointerDown(Engine::PointerEventData&) { _tapped = true; }

// Kills a running sequence before dropping the handle; clearing the handle alone would leave its
// tweens moving the same objects as the next one.
void RewardPopupLogin::StopSequence() {
  if (_sequence.IsActive()) _sequence.Kill();
  _sequence = {};
}

// Only switches objects off. The last car skin stays in place until the next CoPlaySkin replaces
// it.
void RewardPopupLogin::Hide() {
  if (_carRoot) _carRoot->SetActive(false);
  if (_coinRoot) _coinRoot->SetActive(false);
  if (_veil) _veil->SetActive(false);
  if (_stage.root) _stage.root->SetActive(false);
}

// Grows the car in half a second, holds it until a tap or until kSkinWaitSeconds have passed, then
// shrinks and hides it. An unknown skin is logged and the rest still plays without a model, so a
// caller waiting on the routine is not left hanging.
Engine::Routine RewardPopupLogin::CoPlaySkin(int skinId) {
  StopSequence();
  // The stage holds one skin at a time; without this the new car would stand inside the old one.
  if (Object* old = _carSkin.get()) Engine::Destroy(old);
  _carSkin = nullptr;
  if (_veil) _veil->SetActive(true);
  if (_carRoot) {
    _carRoot->SetActive(true);
    // Starts from nothing, so the car does not flash at its previous size before the tween takes
    // over.
    _carRoot->transform().SetLocalScale({0, 0, 0});
  }
  if (_stage.root) _stage.root->SetActive(true);
  if (CarSkin* t = Const::GetCarSkinPrefab(skinId); t && _carPositioning) {
    Object* copy = Engine::Instantiate(t->gameObject(), _carPositioning);
    // The copy is switched on and its transform reset explicitly, so it does not depend on how the
    // template was stored or placed.
    copy->SetActive(true);
    copy->transform().SetLocalPosition({0, 0, 0});
    copy->transform().SetLocalRotation(Engine::Quat(1, 0, 0, 0));
    copy->transform().SetLocalScale({1, 1, 1});
    Rewards::MoveToPreviewLayer(*copy);
    _carSkin = copy;
  } else {
    Engine::Log::Error("RewardPopupLogin.CoPlaySkin: no car skin " + std::to_string(skinId));
  }
  Sound::Play(Sound::Se::CarRewardGet);
  if (_carRoot) {
    _sequence = Engine::Sequence::Create();
    _sequence.Append(Engine::Tween::Scale(_carRoot->transform(), kCarScale, 0.5f).SetEase(Engine::Ease::OutBack));
    // Ties the sequence to the popup, so that it does not go on scaling the car after the popup is
    // destroyed.
    _sequence.SetLink(&gameObject());
    co_await _sequence;
  }

  // Cleared only once the car has grown, so a tap made during the growth does not close it at
  // once.
  _tapped = false;
  float wait = kSkinWaitSeconds;
  while (!_tapped && wait > 0) {
    wait -= Engine::Time::deltaTime;
    // Leaves without waiting for one more frame. With 1 s to wait and frames of 0.25 s, the
    // routine waits three frames and leaves on the fourth subtraction.
    if (wait <= 0) break;
    co_await Engine::NextFrame();
  }

  if (_carRoot) {
    _sequence = Engine::Sequence::Create();
    _sequence.Append(Engine::Tween::Scale(_carRoot->transform(), 0, 0.2f).SetEase(Engine::Ease::InBack));
    _sequence.SetLink(&gameObject());
    co_await _sequence;
  }
  Hide();
  _sequence = {};
}

// Plays two sequences in turn: the amount appears, then the coins fly. Each is stored in _sequence
// so that StopSequence can reach whichever is running. The user's coin total is read only after
// the first has finished.
Engine::Routine RewardPopupLogin::CoPlayCoin(int addCoins) {
  StopSequence();
  Sound::Play(Sound::Se::CarRewardGet);
  if (_coinRoot) _coinRoot->SetActive(true);
  if (CoinGetAnimation* anim = _coinGetAnimation) {
    _sequence = anim->Appear(addCoins);
    co_await _sequence;
    // The amount stays up until the coins start their final flight.
    _sequence = anim->FlyCoins(Common::user().coins(), 1, false);
    co_await _sequence;
  }
  // Gives the last state a frame on screen before it is hidden. It also means the routine takes at
  // least one frame when there is no animation.
  co_await Engine::NextFrame();
  Hide();
  _sequence = {};
}

// The variant for coins that leave from a point on the screen, such as a tile's ScreenPoint. It
// skips the appearing amount and does not raise the veil, so the calendar remains in view.
Engine::Routine RewardPopupLogin::CoFlyCoins(int, Vec2 fromScreenPoint) {
  StopSequence();
  Sound::Play(Sound::Se::CarRewardGet);
  if (_coinRoot) _coinRoot->SetActive(true);
  if (CoinGetAnimation* anim = _coinGetAnimation) {
    // Appear is not called on this path, so the animation's object is switched on here.
    anim->gameObject().SetActive(true);
    _sequence = anim->FlyCoinsFrom(Common::user().coins(), 1, fromScreenPoint);
    co_await _sequence;
  }
  co_await Engine::NextFrame();
  Hide();
  _sequence = {};
}

// --- the objects ----------------------------------------------------------------------------

namespace {

// Everything but the shadow goes under the background, because Update scales that one transform.
// Labels and amounts are placeholders until Init is called.
LoginBonusItem* BuildTile(Engine::Transform* parent, int index, const UiRect& rect, bool wide) {
  Object* o = Build::Node(parent, "Day" + std::to_string(index + 1), rect);
  auto& tile = o->AddComponent<LoginBonusItem>();
  Build::Image(&o->transform(), "Shadow", {.position = {0, -8}, .size = rect.size},
               {.color = {0, 0, 0, 0.25f}, .sprite = Shapes::RoundedRect(34)});
  tile._background = &Build::Image(&o->transform(), "Background", UiRect::Fill(), {.sprite = Shapes::RoundedRect(34)});
  Engine::Transform* bg = &tile._background->transform();
  // Shared by the day and claim labels, which replace each other in the same spot.
  const UiRect top{.anchor = {0.5f, 1}, .position = {0, -38}, .size = {rect.size.x - 24, 56}};
  tile._dayText = &Build::Text(bg, "Day", top, Words("Day", 40, kNavy));
  tile._claimText = &Build::Text(bg, "Claim", top, Words(Kit::Text(LK::loginBonusClaim), 46, kClaim));
  const float icon = wide ? 150 : 112;
  tile._coinIcon = &Build::Image(bg, "Coin", {.position = {0, -2}, .size = {icon, icon}}, {.sprite = Rewards::Icons::Coin()});
  tile._chestIcon = &Build::Image(bg, "Chest", {.position = {0, -14}, .size = {icon * 1.3f, icon * 1.3f}},
                                  {.sprite = Kit::ChestIcon()});
  tile._coinAmountText = &Build::Text(bg, "Amount", {.anchor = {0.5f, 0}, .position = {0, 36}, .size = {rect.size.x - 20, 56}},
                                      {.text = "+0", .size = 44, .color = kAmount});
  // The check: a white tick on a green disc, on the tile's upper right corner.
  tile._checkMark = &Build::Image(bg, "Check", {.anchor = {1, 1}, .position = {-20, -20}, .size = {76, 76}},
                                  {.color = {0.13f, 0.62f, 0.25f, 1}, .sprite = Shapes::Circle()});
  // A child of the disc, so switching the check mark switches both.
  Build::Image(&tile._checkMark->transform(), "Tick", UiRect::Fill(12), {.sprite = Kit::TickIcon()});
  tile._checkMark->gameObject().SetActive(false);
  return &tile;
}

}  // namespace

// Returns the tiles in day order, with index 0 for day 1. They still need Init, and they belong to
// the object tree under `parent`, so the pointers last only as long as that tree.
std::vector<LoginBonusItem*> BuildLoginBonusCalendar(Engine::Transform* parent, const UiRect& rect) {
  Object* calendar = Build::Node(parent, "Calendar", rect);
  Engine::Transform* c = &calendar->transform();
  Build::Image(c, "Shadow", {.position = {0, -14}, .size = rect.size},
               {.color = {0, 0, 0, 0.3f}, .sprite = Shapes::RoundedRect(54)});
  Build::Image(c, "Panel", UiRect::Fill(), {.color = {0.09f, 0.13f, 0.27f, 0.92f}, .sprite = Shapes::RoundedRect(54)});
  // The header: a gold ribbon over the panel's top edge.
  Object* header = Build::Node(c, "Header", {.anchor = {0.5f, 1}, .position = {0, 0}, .size = {620, 104}});
  Build::Image(&header->transform(), "Ribbon", UiRect::Fill(), {.color = kGold, .sprite = Shapes::RoundedRect(52)});
  Build::Text(&header->transform(), "Text", UiRect::Fill(-16), Words(Kit::Text(LK::titleLoginBonus), 56, kNavy));

  std::vector<LoginBonusItem*> items;
  const Vec2 tile{218, 250};
  const float step = 236;
  for (int i = 0; i < 7; ++i) {
    const bool wide = i == 6;
    // Four days stand in the upper row and three in the lower, where the seventh is wide enough to
    // fill the space of two.
    const int row = i < 4 ? 0 : 1;
    const int col = i < 4 ? i : i - 4;
    // The columns are centred on the panel at -354, -118, 118 and 354. The step of 236 leaves a
    // gap of 18 between tiles 218 wide.
    float x = -1.5f * step + float(col) * step;
    Vec2 size = tile;
    if (wide) {
      // Centred between the last two columns: 354 - 118 = 236. With a width of 218 + 236 = 454 it
      // spans 9 to 463, flush with the third and fourth tiles above.
      x = 1.5f * step - step * 0.5f;
      size.x = tile.x + step;
    }
    // The rows are 270 apart, which leaves 20 between tiles 250 high.
    const float y = row == 0 ? 84 : -186;
    items.push_back(BuildTile(c, i, {.position = {x, y}, .size = size}, wide));
  }
  return items;
}

// Builds the whole popup and returns it hidden; the routines switch on the parts they need.
RewardPopupLogin* BuildRewardPopupLogin(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "RewardPopupLogin", UiRect::Fill());
  auto& popup = o->AddComponent<RewardPopupLogin>();
  Engine::Transform* root = &o->transform();

  Object* veil = Build::Node(root, "Veil", UiRect::Fill());
  // Takes touches over the whole screen while it is shown, so a tap anywhere counts and does not
  // reach the calendar behind.
  Build::AddImage(*veil, {.color = {0.03f, 0.05f, 0.14f, 0.78f}, .raycastTarget = true});
  popup._veil = veil;

  // The car: rays, the model drawn by the stage's camera, a ribbon and the hint to tap. Laid
  // out at its grown size divided by kCarScale.
  constexpr float k = 1 / RewardPopupLogin::kCarScale;
  Object* car = Build::Node(root, "Car", {.position = {0, 120}, .size = {1000 * k, 1000 * k}});
  popup._carRoot = car;
  auto& shine = Build::Image(&car->transform(), "Shine", {.size = {1100 * k, 1100 * k}},
                             {.color = {1, 0.86f, 0.4f, 0.75f}, .sprite = Rewards::Icons::Shine()});
  popup._carShine = &shine.transform();
  Build::Image(&car->transform(), "Glow", {.size = {760 * k, 760 * k}},
               {.color = {1, 0.95f, 0.7f, 0.55f}, .sprite = Shapes::SoftCircle()});
  Object* picture = Build::Node(&car->transform(), "Model", {.position = {0, -20 * k}, .size = {900 * k, 900 * k}});
  auto& raw = picture->AddComponent<Engine::UI::RawImage>();
  // Lets a tap on the car's picture through to the veil.
  raw.raycastTarget = false;
  Object* ribbon = Build::Node(&car->transform(), "Ribbon", {.position = {0, 400 * k}, .size = {720 * k, 130 * k}});
  Build::Image(&ribbon->transform(), "Face", UiRect::Fill(), {.color = {0.95f, 0.33f, 0.47f, 1}, .sprite = Shapes::RoundedRect(65 * k)});
  Build::Text(&ribbon->transform(), "Text", UiRect::Fill(-10 * k),
              Words(Kit::Text(LK::loginBonusNewCar), int(72 * k), {1, 1, 1, 1}));
  Build::Text(&car->transform(), "TapToClose", {.position = {0, -470 * k}, .size = {800 * k, 90 * k}},
              Words(Kit::Text(LK::tapToNext), int(56 * k), {1, 1, 1, 0.9f}));

  // The texture is square like the picture that shows it, so the car is not stretched.
  Rewards::PreviewStageSettings s;
  s.origin = kStageOrigin;
  s.textureWidth = 640;
  s.textureHeight = 640;
  s.distance = 7.5f;
  s.pitch = 26;
  s.fieldOfView = 30;
  s.lookOffset = {0, 0.5f, 0};
  // No parent is given, so the stage stands on its own in the world and OnDestroy has to remove
  // it. Its image goes to the raw picture built above.
  popup._stage = Rewards::MakePreviewStage("LoginBonusStage", nullptr, s, &raw);
  popup._carPositioning = popup._stage.modelRoot;
  // Where the car stands, for laying the popup out without a skin.
  Object* cube = Engine::Object::Create("DummyCarCube", popup._carPositioning);
  // Half of the box's height of 1.2, so its underside rests at height 0.
  cube->transform().SetLocalPosition({0, 0.6f, 0});
  cube->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box({1.6f, 1.2f, 3.4f});
  cube->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
      Engine::Material::Create(Engine::Shader::Lit, "DummyCarCube", {0.9f, 0.3f, 0.3f, 1}));
  Rewards::MoveToPreviewLayer(*cube);
  popup._dummyCarCube = cube;

  Object* coins = Engine::Object::Create("Coins", root);
  popup._coinRoot = coins;
  popup._coinGetAnimation = BuildCoinGetAnimation(&coins->transform(), 16);
  if (popup._coinGetAnimation) popup._coinGetAnimation->Hide();

  // At creation the placeholder and both roots are hidden.
  cube->SetActive(false);
  // Has to follow the building of the car, the coins and the stage: Hide skips whatever is still
  // null, so calling it earlier would leave those parts visible.
  popup.Hide();
  return &popup;
}

}  // namespace Bayline
