/*
 * Runs the prize screen where the player spends keys on closed boxes. Show deals the prizes and
 * plays the intro; a tap goes from the box to OnClickBox, which books the prize at once and then
 * lets the box play its opening. After a box is spent, OnSeriesEnd either waits for the next tap,
 * offers more openings for an ad or closes the screen. `_remainCount` and `_secondChanceCount`
 * track the openings, `_isHide` shuts out input while closing, and `_seq` and `_counterSeq` carry
 * the delayed steps, so killing one also cancels what was still to come. The last part builds the
 * layout and two small stages whose cameras film the car models.
 */
#include "rewards/key_reward_scene_manager.h"
#include "rewards/screen_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "looks/car_skin.h"
#include "data/reward.h"
#include "data/user.h"
#include "looks/car_skin_models.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "common/game_events.h"
#include "presentation/localization_manager.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "core/coin_counter.h"
#include "rewards/movie_button.h"
#include "rewards/reward_controller.h"
#include "looks/reward_icons.h"
#include "rewards/reward_screen_parts.h"
#include "services/ad_manager.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"

namespace Bayline::Rewards {

using Engine::Vec2;
using Engine::Vec3;
using Key = Localization::LocalizationKey;

namespace {

constexpr int kSortingOrder = 40;
constexpr float kCanvasPlaneOffset = 50;
// The prize models stand on stages of their own, far below the lot and the moved camera, on a
// layer nothing else uses, each drawn by its own camera.
constexpr int kModelLayer = 25;
// Both stages share one layer, so the 20 units between them keep each model out of the other's
// picture. At the model's distance of about 5.3 units a 28 degree view is only about 2.6 units
// wide.
const Vec3 kPrizeStage{-1000, -500, 0};
const Vec3 kRewardStage{-1020, -500, 0};
// Used for the stage cameras' background and for the prize panel, and equal to the open box
// colour, so the square edge of the filmed picture does not show.
const Engine::Color kStageColor{0.99f, 0.95f, 0.85f, 1};
const Engine::Color kBoxClosed{0.46f, 0.33f, 0.82f, 1};
const Engine::Color kBoxOpen{0.99f, 0.95f, 0.85f, 1};

// Can return null, so the callers test the result.
CoinCounter* MainCoinCounter() {
  Core* core = Core::instance;
  if (core && core->coinCounter()) return core->coinCounter();
  return CoinCounter::Main();
}

}  // namespace

// --- the screen ------------------------------------------------------------------------------

KeyRewardSceneManager::KeyRewardSceneManager() { SetDriven(DriveUpdate); }
KeyRewardSceneManager::~KeyRewardSceneManager() = default;

// Takes the two button pointers as they are now, which is why the builder calls it after both
// controls exist.
void KeyRewardSceneManager::CreateController() {
  Engine::Ref<KeyRewardSceneManager> self(this);
  _controller = std::make_unique<RewardController>(_secondChanceButton,
                                                   static_cast<Engine::UI::Graphic*>(_noThanksButton),
                                                   [self] {
                                                     if (auto* s = self.get()) s->OnReceive();
                                                   },
                                                   Advertisements::AdPlacement::KeyRewardSecondChance);
}

bool KeyRewardSceneManager::shown() const { return _screenRoot && _screenRoot->activeSelf(); }

// True only once the offer is really on screen. OnSeriesEnd activates it 0.25 s into its sequence,
// so a tap or a headless step before that does nothing.
bool KeyRewardSceneManager::secondChanceOffered() const {
  return _secondChanceRoot && _secondChanceRoot->gameObject().activeSelf() && _remainCount == 0 && !_isHide;
}

// Takes the `random` hook if one is set, otherwise the app's generator. With neither, the number
// stays 0 and the first entry is picked. The remainder maps the draw into the range: 10 with n = 3
// gives 1.
int KeyRewardSceneManager::RandomBelow(int n) {
  if (n <= 1) return 0;
  uint32_t r = 0;
  if (random) r = random();
  else if (Engine::App* app = Engine::App::current()) r = uint32_t(app->random()());
  return int(r % uint32_t(n));
}

// An empty list counts as nothing left to open, which makes OnSeriesEnd close the screen instead
// of offering more keys.
bool KeyRewardSceneManager::AnyClosedBox() const {
  for (KeyRewardBox* b : _boxes)
    if (b && !b->isOpen()) return true;
  return false;
}

// Must bring back everything an earlier run left behind: the closing flag, faded key slots, opened
// boxes and the offer. Hide undoes the camera move made here.
void KeyRewardSceneManager::Show(std::function<void(bool rewardWatched)> callback) {
  Core* core = Core::instance;
  if (core) core->MoveCamera({-1000, 0, -30}, Engine::Quat(1, 0, 0, 0), 5);
  // From here on this is the figure the counter shows, not the user's balance. The balance rises
  // at the tap, this one when the box has finished opening.
  _startCoins = Common::user().coins();
  if (CoinCounter* counter = MainCoinCounter()) counter->SetAmount(_startCoins);
  if (_screenRoot) _screenRoot->SetActive(true);
  _rewardWatched = false;
  _callback = std::move(callback);
  _introDone = false;
  _busy = false;
  _headlessClock = 0;

  // The slots are copied from the template once and kept, so a later Show finds the row full and
  // skips the loop.
  while (_counterRoot && _counterTemplate && _counters.size() < size_t(Const::keyRewardCount)) {
    Engine::Object* copy = Engine::Instantiate(_counterTemplate->gameObject(), _counterRoot);
    copy->SetActive(true);
    copy->transform().SetAsLastSibling();
    if (auto* img = copy->GetComponent<Engine::UI::Image>()) _counters.push_back(img);
  }
  // A row centred on the slot root, one spacing between slot centres.
  const float first = -0.5f * float(int(_counters.size()) - 1) * _counterSpacing;
  // Three slots with a spacing of 140 stand at -140, 0 and 140.
  for (size_t i = 0; i < _counters.size(); ++i)
    if (Engine::UI::Image* slot = _counters[i])
      Engine::GetRectTransform(slot->gameObject()).SetAnchoredPosition({first + float(i) * _counterSpacing, 0});
  // Set before DrawCounters, which reads it to choose between full and empty slots.
  _remainCount = Const::keyRewardCount;
  _secondChanceCount = 0;
  StopAnimations();
  DrawCounters();
  if (_flash) {
    _flash->SetAlpha(0);
    _flash->gameObject().SetActive(false);
  }
  // Close leaves this set; without the reset the boxes would refuse taps in the next run.
  _isHide = false;

  ChooseRewards();

  if (_rewardCarSkinRoot) _rewardCarSkinRoot->SetActive(false);
  if (_secondChanceRoot) _secondChanceRoot->gameObject().SetActive(false);
  if (_noThanksButton) _noThanksButton->gameObject().SetActive(false);
  if (_controller) _controller->Reset();

  // The intro: the backdrop, the title, the boxes with the prize, then the key slots.
  _seq = Engine::Sequence::Create();
  // Append puts a step after the earlier ones and Join runs it beside the last. With all parts
  // present the backdrop ends at 0.25 s, the title at 0.5 s, the boxes and the prize at 0.85 s and
  // the key slots at 1.1 s.
  if (_background) {
    _background->SetAlpha(0);
    _seq.Append(Engine::Tween::Fade(*_background, 1, 0.25f));
  }
  if (Engine::Transform* title = _titleRoot ? _titleRoot : _title ? &_title->transform() : nullptr) {
    title->SetLocalScale({0, 0, 0});
    _seq.Append(Engine::Tween::Scale(*title, 1, 0.25f));
  }
  if (_boxRoot) {
    _boxRoot->SetLocalScale({0, 0, 0});
    _seq.Append(Engine::Tween::Scale(*_boxRoot, 1, 0.35f).SetEase(Engine::Ease::OutBack));
  }
  if (_topPrizeRoot) {
    _topPrizeRoot->SetLocalScale({0, 0, 0});
    _seq.Join(Engine::Tween::Scale(*_topPrizeRoot, 1, 0.35f).SetEase(Engine::Ease::OutBack));
  }
  if (_prizeCarSkinRoot) {
    _prizeCarSkinRoot->transform().SetLocalScale({0, 0, 0});
    _seq.Join(Engine::Tween::Scale(_prizeCarSkinRoot->transform(), 1, 0.25f));
  }
  if (_counterRoot) {
    _counterRoot->SetLocalScale({0, 0, 0});
    _seq.Append(Engine::Tween::Scale(*_counterRoot, 1, 0.25f));
  }
  Engine::Ref<KeyRewardSceneManager> self(this);
  // The flag holds back the headless player until the intro is over. The pulse waits too, because
  // the row is still being scaled in before this.
  _seq.AppendCallback([self] {
    if (auto* s = self.get()) {
      s->_introDone = true;
      s->StartWaitingPulse();
    }
  });
}

// Puts one skin the player does not own yet into a random box and coins into the others. If there
// is no such skin, the boxes hold coins only and the top prize panel shows the largest amount
// dealt.
void KeyRewardSceneManager::ChooseRewards() {
  Data::Reward& catalogue = Const::reward();
  std::vector<int32_t> lockedSkins;
  if (const std::vector<int32_t>* ids = catalogue.GetCarSkinIds(Data::Reward::Type::Key))
    for (int32_t id : *ids)
      if (!Common::user().HasCarSkin(id)) lockedSkins.push_back(id);

  const int boxCount = int(_boxes.size());
  int skinBox = -1;
  int32_t skinId = 0;
  if (!lockedSkins.empty() && boxCount > 0) {
    skinId = lockedSkins[size_t(RandomBelow(int(lockedSkins.size())))];
    // The same model goes on both stages: one is filmed for the top prize panel, the other for the
    // box that holds the skin.
    _prizeCarSkin = ReplaceModel(_prizeCarSkin, _defaultPrizeCarSkin, skinId);
    _rewardCarSkin = ReplaceModel(_rewardCarSkin, _defaultRewardCarSkin, skinId);
    skinBox = RandomBelow(boxCount);
  }

  std::vector<int32_t> coins = catalogue.keyRewardCoins();
  // The skin takes a box, so the last amount of the copied list is dropped. Nine entries and nine
  // boxes become eight amounts for eight coin boxes.
  if (skinBox >= 0 && !coins.empty()) coins.pop_back();
  const int coinBoxes = boxCount - (skinBox >= 0 ? 1 : 0);
  if (int(coins.size()) < coinBoxes)
    Engine::Log::Warning("KeyRewardSceneManager.Show: the key-reward coin list has " + std::to_string(coins.size()) +
                         " entries for " + std::to_string(coinBoxes) + " coin boxes; the rest hold its smallest amount");
  // A list too short (an edited catalogue) fills the remaining boxes with its smallest amount
  // rather than empty boxes.
  const int32_t fallback = coins.empty() ? 10 : *std::min_element(coins.begin(), coins.end());
  int32_t largest = 0;
  for (int i = 0; i < boxCount; ++i) {
    KeyRewardBox* box = _boxes[size_t(i)];
    if (!box) continue;
    if (i == skinBox) {
      box->Prepare(this, std::make_shared<Skin>(skinId));
      continue;
    }
    int32_t amount = fallback;
    if (!coins.empty()) {
      // Drawn without putting back: from 10, 20, 30 an index of 1 deals 20 and leaves 10 and 30,
      // so a list entry fills one box at most.
      const size_t at = size_t(RandomBelow(int(coins.size())));
      amount = coins[at];
      coins.erase(coins.begin() + std::ptrdiff_t(at));
    }
    // Counts what was really dealt and not the whole catalogue, so the panel cannot promise an
    // amount that lies in no box.
    largest = std::max(largest, amount);
    box->Prepare(this, std::make_shared<Coin>(amount));
  }

  // Without a skin in play the event carries skin 0 and box -1.
  GameEvents::Emit("reward_draw", {{"reward", "key"}, {"skin", skinId}, {"skinBox", skinBox}, {"largestCoins", largest}});
  const bool skinInPlay = skinBox >= 0;
  if (_prizeCarSkinRoot) _prizeCarSkinRoot->SetActive(skinInPlay);
  if (_prizeCoinRoot) _prizeCoinRoot->SetActive(!skinInPlay);
  if (!skinInPlay && _prizeCoinAmount) _prizeCoinAmount->SetText(std::to_string(largest));
}

Engine::Object* KeyRewardSceneManager::ReplaceModel(Engine::Object* previous, Engine::Object* defaultModel,
                                                    int32_t skinId) {
  // The built-in default model is kept; only copies made for earlier prizes go.
  if (previous && previous != defaultModel) Engine::Destroy(previous);
  if (!defaultModel) return nullptr;
  // Hidden while a copy stands in its place; the branch below brings it back when there is no
  // model for the skin.
  defaultModel->SetActive(false);
  CarSkin* prefab = Const::GetCarSkinPrefab(skinId);
  if (!prefab) {
    Engine::Log::Warning("KeyRewardSceneManager.Show: no model for skin " + std::to_string(skinId));
    defaultModel->SetActive(true);
    // Null means the default is on show. The caller stores it, so the next call has no copy to
    // destroy.
    return nullptr;
  }
  // The copy goes beside the default, under the holder that is already turned and raised. A plain
  // local transform is then enough to give it the same pose.
  Engine::Transform* parent = defaultModel->transform().parent();
  Engine::Object* copy = Engine::Instantiate(prefab->gameObject(), parent);
  copy->SetActive(true);
  copy->transform().SetLocalPosition({0, 0, 0});
  copy->transform().SetLocalRotation(Engine::Quat(1, 0, 0, 0));
  copy->transform().SetLocalScale({1, 1, 1});
  // The stage camera draws a single layer, so a copy left on its own layer would be missing from
  // the picture.
  copy->SetLayerRecursively(defaultModel->layer());
  return copy;
}

void KeyRewardSceneManager::Start() {
  // Started on its own (a development launch): open with the player's keys.
  if (!Kit::StartedOnItsOwn(*this)) return;
  Show([](bool) { Engine::Log::Info("リワード終了"); });
}

void KeyRewardSceneManager::Update() {
  if (!shown()) return;
  if (_controller) _controller->Update();
  // Past this line only a headless run continues, and only between the steps: not in the intro,
  // not while a slot is being spent and not while closing.
  if (!Engine::Platform::answersItself() || _headlessStep < 0 || !_introDone || _isHide || _busy) return;
  // Nobody taps in a headless run: the screen opens the first closed boxes and then turns the
  // second chance down, so the run goes on the same way every time.
  _headlessClock += Engine::Time::deltaTime;
  if (_headlessClock < _headlessStep) return;
  _headlessClock = 0;
  // Goes through the boxes in list order. If the offer is due but not on screen yet, nothing
  // happens and the next try comes one step later.
  if (_remainCount > 0) {
    for (KeyRewardBox* b : _boxes)
      if (b && !b->isOpen()) {
        OnClickBox(*b);
        return;
      }
  } else if (secondChanceOffered()) {
    OnClickNoThanks();
  }
}

// Keys are spent from the right: with 2 of 3 left, slots 0 and 1 are full and slot 2 is empty.
void KeyRewardSceneManager::DrawCounters() {
  for (size_t i = 0; i < _counters.size(); ++i) {
    Engine::UI::Image* slot = _counters[i];
    if (!slot) continue;
    slot->sprite = int(i) < _remainCount ? _counterSprite : _counterEmptySprite;
    slot->color = {1, 1, 1, 1};
  }
}

// A killed tween leaves its slot wherever it was, so size and opacity are put back by hand.
// Killing the sequence also drops the callback waiting at its end.
void KeyRewardSceneManager::StopCounterAnimation() {
  if (_counterSeq.IsActive()) _counterSeq.Kill();
  for (Engine::UI::Image* slot : _counters) {
    if (!slot) continue;
    Engine::Tween::Kill(&slot->transform());
    slot->transform().SetLocalScale({1, 1, 1});
    slot->SetAlpha(1);
  }
}

// Pulses the slot the next tap will spend, the last full one: with 3 left that is index 2. The
// loop has no end of its own and runs until StopCounterAnimation. With no key left nothing pulses.
void KeyRewardSceneManager::StartWaitingPulse() {
  StopCounterAnimation();
  if (_remainCount <= 0 || _remainCount > int(_counters.size())) return;
  Engine::UI::Image* slot = _counters[size_t(_remainCount - 1)];
  if (!slot) return;
  _counterSeq = Engine::Sequence::Create();
  _counterSeq.Append(Engine::Tween::Scale(slot->transform(), 1.2f, 0.5f));
  _counterSeq.Append(Engine::Tween::Scale(slot->transform(), 1, 0.5f));
  _counterSeq.SetLoops(-1);
}

// Also cancels steps still waiting in `_seq`, such as the offer and its decline text; OnReceive
// and Close count on that.
void KeyRewardSceneManager::StopAnimations() {
  if (_seq.IsActive()) _seq.Kill();
  StopCounterAnimation();
}

// Books the prize and saves before any animation starts, so the result does not depend on the
// animations being seen to the end. A box without a reward is refused; boxes are in that state
// between being built and the first Show.
void KeyRewardSceneManager::OnClickBox(KeyRewardBox& box) {
  if (_isHide || box.isOpen() || _remainCount <= 0 || !box.reward) return;
  --_remainCount;
  Data::User& user = Common::user();
  // The first three openings cost a key each; the openings bought with an ad are free.
  if (_secondChanceCount == 0) user.UseKeys(1);
  if (const Skin* skin = box.reward->ToSkin()) {
    Engine::Log::Info("skin_id:" + std::to_string(skin->skinId) + "を獲得");
    user.CompleteCarSkin(skin->skinId);
    // There is a single display for the won car. It is switched on here and moved into the opened
    // box.
    if (_rewardCarSkinRoot) {
      _rewardCarSkinRoot->SetActive(true);
      box.SetCarSkin(&_rewardCarSkinRoot->transform());
    }
  } else if (const Coin* coin = box.reward->ToCoin()) {
    user.AddCoins(coin->amount, true);
  }
  Common::SaveUserData();

  Engine::Ref<KeyRewardSceneManager> self(this);
  // The box calls back when its opening is over, and only then does the coin counter run up.
  box.Select([self](KeyRewardBox& b) {
    if (auto* s = self.get()) s->OnComlpetedSelectBox(b);
  });

  // Cancels the punch of an earlier tap together with its callback. When boxes are tapped quickly,
  // the check for the end of the series is left to the last tap.
  StopCounterAnimation();
  // The count was lowered above, so it is now the index of the slot just spent: from 3 to 2 means
  // the third slot.
  Engine::UI::Image* used = _remainCount < int(_counters.size()) ? _counters[size_t(_remainCount)] : nullptr;
  // With no slot to animate there is no callback to wait for, so the end of the series is checked
  // at once.
  if (!used) {
    OnSeriesEnd();
    return;
  }
  used->sprite = _counterEmptySprite;
  used->color = {1, 1, 1, 1};
  // Holds back the headless player only; a real tap on another box is still taken during the 0.5 s
  // punch.
  _busy = true;
  _counterSeq = Engine::Sequence::Create();
  _counterSeq.Append(Engine::Tween::PunchScale(used->transform(), {0.5f, 0.5f, 0.5f}, 0.5f, 10, 1));
  _counterSeq.AppendCallback([self] {
    auto* s = self.get();
    if (!s) return;
    s->_busy = false;
    s->StartWaitingPulse();
    s->OnSeriesEnd();
  });
}

// Adds to the running figure and aims a fresh tween at it, so quick openings add up: from 100,
// prizes of 20 and 30 aim at 120 and then at 150. A skin leaves the counter alone.
void KeyRewardSceneManager::OnComlpetedSelectBox(KeyRewardBox& box) {
  const Coin* coin = box.reward ? box.reward->ToCoin() : nullptr;
  if (!coin) return;
  _startCoins += coin->amount;
  if (_coinCounterTween.IsActive()) _coinCounterTween.Kill();
  if (CoinCounter* counter = MainCoinCounter()) _coinCounterTween = counter->PlayTo(_startCoins, 0.5f);
  Sound::Play(Sound::Se::CoinGet, 10, 0.1f);
}

// Called after a spent slot and does nothing while there is both a key left and a closed box.
void KeyRewardSceneManager::OnSeriesEnd() {
  if (_isHide) return;
  const bool noBoxLeft = !AnyClosedBox();
  if (_remainCount > 0 && !noBoxLeft) return;
  Engine::Ref<KeyRewardSceneManager> self(this);
  // After the last second chance, or with every box open (another series would have nothing
  // to open and no way out), the screen closes by itself.
  if (_secondChanceCount >= Const::keyRewardSecondChanceCount || noBoxLeft) {
    StopAnimations();
    // Set before the pause, so taps during the 1.5 s are ignored while the last prize stays in
    // view.
    _isHide = true;
    _seq = Engine::Sequence::Create();
    _seq.AppendInterval(1.5f);
    _seq.AppendCallback([self] {
      if (auto* s = self.get()) s->Close();
    });
    return;
  }
  // Counted when the offer is made, not when it is accepted. With a limit of 1 the first series
  // ends in an offer and the second closes the screen. From now on OnClickBox takes no keys from
  // the user.
  ++_secondChanceCount;
  StopAnimations();
  if (_noThanksButton) _noThanksButton->gameObject().SetActive(false);
  _seq = Engine::Sequence::Create();
  for (Engine::UI::Image* slot : _counters)
    if (slot) _seq.Insert(0, Engine::Tween::Fade(*slot, 0, 0.25f));
  // Waits for the slots to fade out, as the offer appears in the same place. The button and the
  // controller are made ready again for a new request.
  _seq.InsertCallback(0.25f, [self] {
    auto* s = self.get();
    if (!s || !s->_secondChanceRoot) return;
    s->_secondChanceRoot->gameObject().SetActive(true);
    s->_secondChanceRoot->SetLocalScale({0, 0, 0});
    if (s->_secondChanceButton) s->_secondChanceButton->Reactivate();
    if (s->_controller) s->_controller->Reset();
    Engine::Tween::Scale(*s->_secondChanceRoot, 1, 0.35f).SetEase(Engine::Ease::OutBack);
  });
  // Comes when the offer has finished growing, 0.25 + 0.35 = 0.6 s.
  _seq.InsertCallback(0.6f, [self] {
    auto* s = self.get();
    if (!s || !s->_noThanksButton || s->_isHide) return;
    // The controller may have hidden the decline while an ad was asked for in the meantime.
    if (s->_controller && s->_controller->waitingForAd()) return;
    s->_noThanksButton->gameObject().SetActive(true);
    s->_noThanksButton->SetEnabled(true);
    s->_noThanksButton->SetAlpha(0);
    Engine::Tween::Fade(*s->_noThanksButton, 1, 0.5f);
  });
}

// Only asks for the ad. The openings are granted in OnReceive, which the controller calls for a
// reward.
void KeyRewardSceneManager::OnClickSecondChance() {
  if (!secondChanceOffered() || !_controller) return;
  if (_secondChanceButton && !_secondChanceButton->clickable()) return;
  _controller->OnAccept();
}

void KeyRewardSceneManager::OnReceive() {
  // Recorded even if the screen is already closing, so the callback in Close still reports the
  // watched ad. It stays set until the next Show.
  _rewardWatched = true;
  if (_isHide) return;
  // Stops a decline text still waiting to appear and makes the faded slots visible again before
  // they are refilled.
  StopAnimations();
  _remainCount = Const::keyRewardCount;
  if (_secondChanceRoot) _secondChanceRoot->gameObject().SetActive(false);
  if (_noThanksButton) _noThanksButton->gameObject().SetActive(false);
  DrawCounters();
  StartWaitingPulse();
}

// The controller hears of the decline first, even when the screen is already closing; the rest
// then happens once.
void KeyRewardSceneManager::OnClickNoThanks() {
  if (_controller) _controller->OnDecline();
  if (_isHide) return;
  for (Engine::UI::Image* slot : _counters)
    if (slot) slot->transform().SetLocalScale({0, 0, 0});
  if (_secondChanceRoot) _secondChanceRoot->gameObject().SetActive(false);
  if (_noThanksButton) _noThanksButton->gameObject().SetActive(false);
  Sound::Play(Sound::Se::CommonClick);
  Close();
}

// Fades to white for 0.5 s and hides the screen behind it. Setting `_isHide` first keeps boxes and
// buttons from reacting during the fade.
void KeyRewardSceneManager::Close() {
  _isHide = true;
  StopAnimations();
  Engine::Ref<KeyRewardSceneManager> self(this);
  auto finish = [self] {
    auto* s = self.get();
    if (!s) return;
    s->Hide();
    // The screen is already hidden and the member emptied when the callback runs, so the callback
    // may call Show again without losing its new one.
    auto callback = std::move(s->_callback);
    s->_callback = nullptr;
    if (callback) callback(s->_rewardWatched);
  };
  // Without a flash image the screen closes at once.
  if (!_flash) {
    finish();
    return;
  }
  _flash->gameObject().SetActive(true);
  _flash->SetAlpha(0);
  _seq = Engine::Sequence::Create();
  _seq.Append(Engine::Tween::Fade(*_flash, 1, 0.5f));
  _seq.AppendCallback(finish);
}

// Takes back the camera move from Show. The callback is not touched here; Close takes care of it.
void KeyRewardSceneManager::Hide() {
  if (Core::instance) Core::instance->RestoreCamera();
  if (_screenRoot) _screenRoot->SetActive(false);
}

// --- a box -----------------------------------------------------------------------------------

void KeyRewardBox::Prepare(KeyRewardSceneManager* manager, std::shared_ptr<KeyRewardSceneManager::KeyReward> r) {
  _manager = manager;
  reward = std::move(r);
  _isOpen = false;
  // An opening still under way from an earlier run would otherwise finish on the newly closed box
  // and report its prize.
  if (_seq.IsActive()) _seq.Kill();
  if (_icon) _icon->gameObject().SetActive(true);
  if (_background) {
    _background->sprite = _unopenBackground;
    _background->color = _unopenColor;
  }
  if (_coinRoot) _coinRoot->SetActive(false);
  if (_flash) _flash->gameObject().SetActive(false);
  for (Engine::RectTransform* c : _flyCoins)
    if (c) c->gameObject().SetActive(false);
}

// The box only passes the tap on. The manager decides whether a key is left and, if so, calls
// Select.
void KeyRewardBox::OnClick() {
  if (_isOpen) return;
  if (auto* m = _manager.get()) m->OnClickBox(*this);
}

// Moves the display itself, not a copy, and clears its offsets so that it sits in the middle of
// this box.
void KeyRewardBox::SetCarSkin(Engine::Transform* carSkinRoot) {
  if (!carSkinRoot || !_carRoot) return;
  carSkinRoot->SetParent(_carRoot, false);
  carSkinRoot->SetLocalPosition({0, 0, 0});
  carSkinRoot->SetLocalRotation(Engine::Quat(1, 0, 0, 0));
  carSkinRoot->SetLocalScale({1, 1, 1});
  if (auto* rt = carSkinRoot->gameObject().GetComponent<Engine::RectTransform>()) rt->SetAnchoredPosition({0, 0});
}

// Plays the opening and calls back at its end. The flash takes 0.25 s; coins then scatter until
// 0.5 s, fly to the counter until 0.75 s and vanish. A skin has no coins to fly, so its callback
// comes right after the flash.
void KeyRewardBox::Select(std::function<void(KeyRewardBox&)> callback) {
  // Set first, so another tap during the animation is turned away by OnClick and by the manager.
  _isOpen = true;
  if (_seq.IsActive()) _seq.Kill();
  if (_icon) _icon->gameObject().SetActive(false);
  if (_background) {
    _background->sprite = _openBackground;
    _background->color = _openColor;
  }
  const KeyRewardSceneManager::Coin* coin = reward ? reward->ToCoin() : nullptr;
  if (coin && _coinRoot) {
    _coinRoot->SetActive(true);
    if (_coinAmount) _coinAmount->SetText(std::to_string(coin->amount));
  }
  _seq = Engine::Sequence::Create();
  if (_flash) {
    _flash->gameObject().SetActive(true);
    _flash->SetAlpha(1);
    _flash->transform().SetLocalScale({1, 1, 1});
    _seq.Insert(0, Engine::Tween::Fade(*_flash, 0, 0.25f).SetEase(Engine::Ease::InSine));
    _seq.Insert(0, Engine::Tween::Scale(_flash->transform(), 2, 0.25f).SetEase(Engine::Ease::InQuad));
  }
  if (reward && reward->IsSkin()) {
    Sound::Play(Sound::Se::CarRewardGet);
    Vibration::Strong();
  }
  if (coin) {
    _seq.InsertCallback(0.25f, [] {
      Sound::Play(Sound::Se::CoinRewardOpen);
      Vibration::Weak();
    });
    // Without a parent rectangle the coins fly back to the middle of the box.
    Vec2 target{0, 0};
    const Vec2 screen = Core::instance ? Core::instance->GetCoinCounterScreenPoint() : Vec2{0, 0};
    for (Engine::RectTransform* c : _flyCoins) {
      if (!c) continue;
      auto* parent = c->transform().parent() ? c->transform().parent()->gameObject().GetComponent<Engine::RectTransform>()
                                             : nullptr;
      if (parent) {
        // The counter's place is a screen point, while the coins move in their parent's own units.
        // The canvas hangs on a camera, so the conversion needs that camera.
        Engine::Canvas* canvas = Engine::Canvas::Of(c->gameObject());
        Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *parent, screen, canvas ? canvas->eventCamera() : nullptr, target);
      }
      // Picks the scatter in steps of 10 units: -10 gives -100 and 9 gives 90. The hook, if set,
      // replaces the generator.
      const int a = randomInt ? randomInt(-10, 9) : Engine::RandomInt(_rng, -10, 9);
      const int b = randomInt ? randomInt(-10, 9) : Engine::RandomInt(_rng, -10, 9);
      // The step runs later, so it looks the coin up again and skips one that is gone by then.
      Engine::Ref<Engine::RectTransform> ref(c);
      _seq.InsertCallback(0.25f, [ref] {
        if (auto* r = ref.get()) {
          r->SetAnchoredPosition({0, 0});
          r->gameObject().SetActive(true);
        }
      });
      _seq.Insert(0.25f, Engine::Tween::AnchorPos(*c, {10.0f * float(a), 10.0f * float(b)}, 0.25f)
                             .SetEase(Engine::Ease::OutQuad));
      _seq.Insert(0.5f, Engine::Tween::AnchorPos(*c, target, 0.25f).SetEase(Engine::Ease::InQuad));
    }
    std::vector<Engine::Ref<Engine::RectTransform>> refs(_flyCoins.begin(), _flyCoins.end());
    _seq.InsertCallback(0.75f, [refs] {
      for (auto& r : refs)
        if (auto* t = r.get()) t->gameObject().SetActive(false);
    });
  }
  Engine::Ref<KeyRewardBox> self(this);
  // The shared pointer lets copies of the lambda below share one callback instead of copying it
  // along. An empty callback is allowed and skipped.
  auto done = std::make_shared<std::function<void(KeyRewardBox&)>>(std::move(callback));
  _seq.AppendCallback([self, done] {
    auto* b = self.get();
    if (b && *done) (*done)(*b);
  });
}

// --- the layout ------------------------------------------------------------------------------

namespace {

namespace Shapes = Engine::UI::Shapes;
using namespace Engine::UI;

// A closed gift box with a golden ribbon and a keyhole: painted once.
Engine::SpritePtr BoxIcon() {
  static Engine::RunValue<Engine::SpritePtr> sprite;
  if (!sprite.value) sprite.value = [] {
    auto img = Shapes::Paint(256, [](Vec2 p, float px) {
      // These values are negative inside a shape and positive outside, so a minimum joins shapes
      // and a maximum cuts one down to another.
      const float body = Shapes::BoxDistance(p, {0, -0.22f}, {0.62f, 0.5f}, 0.08f);
      const float lid = Shapes::BoxDistance(p, {0, 0.36f}, {0.74f, 0.16f}, 0.08f);
      const float ribbonV = std::abs(p.x) - 0.12f;
      const float bowL = Shapes::CircleDistance(p, {-0.2f, 0.66f}, 0.17f);
      const float bowR = Shapes::CircleDistance(p, {0.2f, 0.66f}, 0.17f);
      const float hole = std::min(Shapes::CircleDistance(p, {0, -0.2f}, 0.1f),
                                  Shapes::BoxDistance(p, {0, -0.36f}, {0.04f, 0.12f}, 0.02f));
      Engine::Color c{0, 0, 0, 0};
      const Engine::Color wood{0.98f, 0.55f, 0.22f, 1}, lidCol{1, 0.66f, 0.3f, 1}, gold{1, 0.85f, 0.25f, 1};
      c = Shapes::Over({wood.r, wood.g, wood.b, Shapes::Coverage(body, px)}, c);
      c = Shapes::Over({lidCol.r, lidCol.g, lidCol.b, Shapes::Coverage(lid, px)}, c);
      const float boxes = std::min(body, lid);
      // The ribbon is an endless upright strip; the maximum with body and lid cuts it to the box.
      c = Shapes::Over({gold.r, gold.g, gold.b, Shapes::Coverage(std::max(ribbonV, boxes), px)}, c);
      c = Shapes::Over({gold.r, gold.g, gold.b, Shapes::Coverage(std::min(bowL, bowR), px)}, c);
      // Painted before the keyhole, which would otherwise disappear under it.
      const float plate = Shapes::CircleDistance(p, {0, -0.25f}, 0.2f);
      c = Shapes::Over({1, 0.93f, 0.6f, Shapes::Coverage(plate, px)}, c);
      c = Shapes::Over({0.35f, 0.2f, 0.1f, Shapes::Coverage(hole, px)}, c);
      return c;
    });
    return Shapes::ToSprite(std::move(img), "KeyRewardBoxIcon");
  }();
  return sprite.value;
}

// A model on a stage of its own, drawn by its camera into a texture shown by `image`.
Engine::Object* MakeStage(const char* name, Engine::Transform* parent, const Vec3& origin, RawImage& image) {
  Engine::Object* stage = Engine::Object::Create(name, parent);
  stage->transform().SetPosition(origin);
  // The stage is set far off by world position, so its parent on the screen decides only when it
  // is active, not where it stands.
  stage->SetLayer(kModelLayer);
  Engine::Object* camObj = Engine::Object::Create("Camera", &stage->transform());
  camObj->SetLayer(kModelLayer);
  auto& cam = camObj->AddComponent<Engine::Camera>();
  cam.fieldOfView = 28;
  cam.depth = -10;
  cam.cullingMask = 1u << unsigned(kModelLayer);
  cam.backgroundColor = kStageColor;
  // Square, like the images it is shown in. The camera gets a plain pointer; the shared pointer
  // handed to the image below keeps the texture alive after this function returns.
  auto texture = std::make_shared<Engine::RenderTexture>(320, 320);
  cam.targetTexture = texture.get();
  camObj->transform().SetLocalPosition({0, 2.6f, -4.6f});
  // Tilted down by 28 degrees, the view drops about 2.45 over the 4.6 to the stage and so meets it
  // at a height of about 0.15, near the foot of the model.
  camObj->transform().SetLocalEulerAngles({28, 0, 0});
  image.texture = texture;
  return stage;
}

// A car model for a stage: turned to show its side and nose.
Engine::Object* StageModel(Engine::Transform* stage, const std::string& file) {
  Engine::Object* holder = Engine::Object::Create("ModelRoot", stage);
  holder->transform().SetLocalPosition({0, 0.3f, 0});
  holder->transform().SetLocalEulerAngles({0, 215, 0});
  Engine::Object* model = CarSkinModels::Build(file, &holder->transform());
  // An empty object stands in when the model cannot be built. ReplaceModel needs a default to find
  // the parent and layer for its copies and gives up without one.
  if (!model) model = Engine::Object::Create("NoModel", &holder->transform());
  model->SetLayerRecursively(kModelLayer);
  holder->SetLayerRecursively(kModelLayer);
  return model;
}

}  // namespace

KeyRewardSceneManager* BuildKeyRewardScene(Engine::SceneFile& file, int boxCount) {
  Engine::Object* root = Engine::Object::CreateIn(file, "KeyRewardScene");
  auto& scene = root->AddComponent<KeyRewardScene>();
  auto& m = root->AddComponent<KeyRewardSceneManager>();
  scene.manager = &m;

  Engine::Object* screen = Engine::Object::Create("Screen", &root->transform());
  // Holds the canvas and also both stages, so hiding the screen takes the stage cameras with it.
  m._screenRoot = screen;
  Engine::Object* canvasObj = Engine::Object::Create("Canvas", &screen->transform());
  m._canvas = &MakeScreenCanvas(*canvasObj, kSortingOrder);
  AttachCanvasToMainCamera(*m._canvas, kCanvasPlaneOffset);
  Engine::Transform* c = &canvasObj->transform();

  Engine::Object* bg = Build::Node(c, "Background", UiRect::Fill());
  m._background = &Build::AddImage(*bg, {.color = {0.16f, 0.13f, 0.33f, 1}, .raycastTarget = true});
  Build::Image(&bg->transform(), "Glow", {.position = {0, 200}, .size = {1500, 1500}},
               {.color = {0.42f, 0.3f, 0.78f, 0.55f}, .sprite = Shapes::SoftCircle()});

  // The title on a ribbon.
  Engine::Object* titleObj = Build::Node(c, "Title", {.position = {0, 695}, .size = {860, 140}});
  Build::AddImage(*titleObj, {.color = {0.93f, 0.32f, 0.42f, 1}, .sprite = Shapes::RoundedRect(40)});
  Engine::Object* titleText = Build::Node(&titleObj->transform(), "Text", UiRect::Fill(10));
  m._titleRoot = &titleObj->transform();
  m._title = &Build::AddText(
      *titleText,
      {.text = LocalText(Key::kerRewardHeader, "Open the boxes!"), .size = 76, .font = Localization::LanguageFont()});
  // The title's own object scales in; its label follows.

  // The top prize: a panel with the car (or the largest coin amount).
  Engine::Object* prize = Build::Node(c, "TopPrize", {.position = {0, 400}, .size = {620, 340}});
  m._topPrizeRoot = &prize->transform();
  Build::Image(&prize->transform(), "Shadow", {.position = {0, -10}, .size = {680, 400}},
               {.color = {0, 0, 0, 0.4f}, .sprite = Shapes::Shadow(30)});
  Build::Image(&prize->transform(), "Panel", UiRect::Fill(), {.color = kStageColor, .sprite = Shapes::RoundedRect(44)});
  Engine::Object* prizeLabel = Build::Node(&prize->transform(), "Label", {.anchor = {0.5f, 1}, .size = {380, 90}});
  Build::AddImage(*prizeLabel, {.color = {1, 0.72f, 0.16f, 1}, .sprite = Shapes::RoundedRect(45)});
  Build::Text(
      &prizeLabel->transform(), "Text", UiRect::Fill(6),
      {.text = LocalText(Key::kerRewardTopPrize, "Top prize"), .size = 50, .font = Localization::LanguageFont()});
  Engine::Object* prizeCar = Build::Node(&prize->transform(), "PrizeCar", {.position = {0, -20}, .size = {300, 300}});
  m._prizeCarSkinRoot = prizeCar;
  RawImage& prizeView = prizeCar->AddComponent<RawImage>();
  // The picture takes no touches; the same goes for the reward view, which later lies on top of a
  // box.
  prizeView.raycastTarget = false;
  Engine::Object* prizeCoin = Build::Node(&prize->transform(), "PrizeCoin", {.position = {0, -20}, .size = {560, 220}});
  m._prizeCoinRoot = prizeCoin;
  Build::Image(&prizeCoin->transform(), "Coin", {.position = {-130, 0}, .size = {170, 170}}, {.sprite = Icons::Coin()});
  m._prizeCoinAmount =
      &Build::Text(&prizeCoin->transform(), "Amount", {.position = {90, 0}, .size = {280, 160}},
                   {.text = "0", .size = 110, .color = {0.55f, 0.36f, 0.1f, 1}, .font = Localization::LanguageFont()});

  // The boxes, in rows of three.
  Engine::Object* boxes = Build::Node(c, "Boxes", {.position = {0, -110}, .size = {1000, 700}});
  m._boxRoot = &boxes->transform();
  // Rounds up: 9 boxes make 3 rows, and so do 7.
  const int rows = (boxCount + 2) / 3;
  for (int i = 0; i < boxCount; ++i) {
    const int row = i / 3, col = i % 3;
    // The last row may be short and is centred on its own. With 7 boxes its single box gets x = 0,
    // while full rows use -320, 0 and 320.
    const int inRow = std::min(3, boxCount - row * 3);
    const float x = (float(col) - float(inRow - 1) * 0.5f) * 320;
    const float y = (float(rows - 1) * 0.5f - float(row)) * 320;
    Engine::Object* boxObj = Build::Node(&boxes->transform(), "Box", {.position = {x, y}, .size = {280, 280}});
    auto& box = boxObj->AddComponent<KeyRewardBox>();
    Build::Image(&boxObj->transform(), "Shadow", {.position = {0, -10}, .size = {330, 330}},
                 {.color = {0, 0, 0, 0.45f}, .sprite = Shapes::Shadow(28)});
    Engine::Object* bgObj = Build::Node(&boxObj->transform(), "Background", UiRect::Fill());
    box._background =
        &Build::AddImage(*bgObj, {.color = kBoxClosed, .sprite = Shapes::RoundedRect(40), .raycastTarget = true});
    // Open and closed boxes share one shape, so only the colour tells them apart.
    box._unopenBackground = box._openBackground = Shapes::RoundedRect(40);
    box._unopenColor = kBoxClosed;
    box._openColor = kBoxOpen;
    box._trigger = &bgObj->AddComponent<PointerTrigger>();
    Engine::Ref<KeyRewardBox> boxRef(&box);
    box._trigger->onPointerClick.AddListener([boxRef] {
      if (auto* b = boxRef.get()) b->OnClick();
    });
    box._icon = &Build::Image(&boxObj->transform(), "Icon", {.size = {220, 220}}, {.sprite = BoxIcon()});
    Engine::Object* coinRoot = Build::Node(&boxObj->transform(), "Coin", UiRect::Fill());
    box._coinRoot = coinRoot;
    Build::Image(&coinRoot->transform(), "Icon", {.position = {0, 30}, .size = {150, 150}}, {.sprite = Icons::Coin()});
    box._coinAmount =
        &Build::Text(&coinRoot->transform(), "Amount", {.position = {0, -85}, .size = {260, 90}},
                     {.text = "0", .size = 70, .color = {0.55f, 0.36f, 0.1f, 1}, .font = Localization::LanguageFont()});
    // A node without size in the middle of the box, where SetCarSkin puts the won car.
    Engine::Object* carRoot = Build::Node(&boxObj->transform(), "Car", {.size = {0, 0}});
    box._carRoot = &carRoot->transform();
    Engine::Object* flash = Build::Node(&boxObj->transform(), "Flash", UiRect::Fill());
    box._flash = &Build::AddImage(*flash, {.sprite = Shapes::RoundedRect(40)});
    Engine::Object* fly = Build::Node(&boxObj->transform(), "FlyCoins", {.size = {0, 0}});
    for (int k = 0; k < 8; ++k) {
      Engine::Object* fc = Build::Node(&fly->transform(), "FlyCoin", {.size = {80, 80}});
      Build::AddImage(*fc, {.sprite = Icons::Coin()});
      box._flyCoins.push_back(&Engine::GetRectTransform(*fc));
    }
    // Called once the parts above are set, as it brings them to the closed state. The null reward
    // makes OnClickBox refuse the box until Show deals one.
    box.Prepare(&m, nullptr);
    m._boxes.push_back(&box);
  }
  // Flying coins pass over the other boxes: each box's coins are drawn last.
  for (KeyRewardBox* b : m._boxes)
    if (b && !b->_flyCoins.empty()) b->_flyCoins.front()->transform().parent()->SetAsLastSibling();

  // The reward model's display: moved into the skin box when it opens.
  Engine::Object* rewardCar = Build::Node(c, "RewardCar", {.size = {260, 260}});
  m._rewardCarSkinRoot = rewardCar;
  RawImage& rewardView = rewardCar->AddComponent<RawImage>();
  rewardView.raycastTarget = false;
  rewardCar->SetActive(false);

  // The key slots, made from one template.
  Engine::Object* counters = Build::Node(c, "Keys", {.position = {0, -590}, .size = {480, 150}});
  m._counterRoot = &counters->transform();
  Build::Image(&counters->transform(), "Plate", UiRect::Fill(),
               {.color = {0, 0, 0, 0.3f}, .sprite = Shapes::RoundedRect(60)});
  Engine::Object* slotRow = Build::Node(&counters->transform(), "Row", UiRect::Fill());
  Engine::Object* slotTemplate = Build::Node(&slotRow->transform(), "Slot", {.size = {120, 120}});
  m._counterTemplate = &Build::AddImage(*slotTemplate, {.sprite = Icons::Key()});
  slotTemplate->SetActive(false);
  // The slots are copied under the row and not directly under the plate, so Show can centre them
  // on it.
  m._counterRoot = &slotRow->transform();
  m._counterSprite = Icons::Key();
  m._counterEmptySprite = Icons::KeyEmpty();
  // A slot is 120 wide, which leaves 20 between neighbours.
  m._counterSpacing = 140;

  // The second chance; the bottom 160 units are the banner's.
  Engine::Object* chance = Build::Node(c, "SecondChance", {.position = {0, -590}, .size = {780, 170}});
  // Shares its place with the key slots, which fade out before the offer is shown.
  m._secondChanceRoot = &chance->transform();
  m._secondChanceButton =
      BuildMovieButton(&chance->transform(), {0, 0}, {780, 170}, LocalText(Key::kerRewardAccept, "Get 3 more keys"));
  Engine::Ref<KeyRewardSceneManager> self(&m);
  if (PointerTrigger* t = m._secondChanceButton->trigger())
    t->onPointerClick.AddListener([self] {
      if (auto* s = self.get()) s->OnClickSecondChance();
    });
  chance->SetActive(false);
  Engine::Object* noThanks = Build::Node(c, "NoThanks", {.position = {0, -745}, .size = {600, 90}});
  m._noThanksButton = &Build::AddText(*noThanks, {.text = LocalText(Key::kerRewardRefuse, "No, thanks"),
                                                  .size = 58,
                                                  .color = {1, 1, 1, 0.9f},
                                                  .font = Localization::LanguageFont()});
  m._noThanksButton->raycastTarget = true;
  m._noThanksTrigger = &noThanks->AddComponent<PointerTrigger>();
  m._noThanksTrigger->onPointerClick.AddListener([self] {
    if (auto* s = self.get()) s->OnClickNoThanks();
  });
  noThanks->SetActive(false);

  Engine::Object* flash = Build::Node(c, "Flash", UiRect::Fill());
  // Added last to the canvas to cover the rest, and invisible at first. It also catches touches,
  // so nothing beneath can be tapped during the closing fade.
  m._flash = &Build::AddImage(*flash, {.color = {1, 1, 1, 0}, .raycastTarget = true});
  flash->SetActive(false);

  // The model stages, with the built-in default car on each.
  Engine::Object* prizeStage = MakeStage("PrizeStage", &screen->transform(), kPrizeStage, prizeView);
  Engine::Object* rewardStage = MakeStage("RewardStage", &screen->transform(), kRewardStage, rewardView);
  m._prizeModelStage = &prizeStage->transform();
  m._rewardModelStage = &rewardStage->transform();
  // Each stage has a default car of its own, because ReplaceModel switches the defaults on and off
  // one at a time.
  m._defaultPrizeCarSkin = StageModel(&prizeStage->transform(), CarSkinModels::kDefaultSkinFile);
  m._defaultRewardCarSkin = StageModel(&rewardStage->transform(), CarSkinModels::kDefaultSkinFile);

  // Comes after the offer button and the decline text are made, since the controller is given both
  // pointers.
  m.CreateController();
  // Through the scene stack the screen waits hidden until the play screen shows it.
  screen->SetActive(false);
  return &m;
}

void RegisterKeyRewardScene(Engine::SceneFiles& scenes) {
  scenes.Register(KeyRewardScene::kClassName, [](Engine::SceneFile& file) { BuildKeyRewardScene(file); });
}

}  // namespace Bayline::Rewards
