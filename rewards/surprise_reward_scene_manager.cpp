/*
 * Runs the surprise prize screen: one draw gives either a surprise car skin the player lacks or,
 * once none is left, an amount of coins. Show makes the draw, resets the widgets and starts the
 * box opening in the popup, whose onOpened callback leads back to OnPrizeShown. The prize is then
 * taken through an accepted movie (OnReceive) or, while prizes are free, the continue button; both
 * go through Claim, which books and saves it, and OnGet, which plays the effects. Declining skips
 * Claim. All ways out meet in Complete, which closes the screen and reports whether the prize was
 * taken. The flags _open, _claimed and _prizeShown hold back input that comes too early, too late
 * or twice.
 */
#include "rewards/surprise_reward_scene_manager.h"

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/reward.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "common/game_events.h"
#include "presentation/localization_manager.h"
#include "looks/car_skin.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "rewards/movie_button.h"
#include "rewards/preview_stage.h"
#include "rewards/reward_controller.h"
#include "looks/reward_icons.h"
#include "rewards/screen_kit.h"
#include "services/ad_manager.h"
#include "services/remote_settings.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "rewards/reward_scenes.h"

namespace Bayline {

using Engine::Color;
using Engine::Vec2;
using Engine::Vec3;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;
namespace Kit = Rewards::Kit;
using LK = Localization::LocalizationKey;

// --- the prize -------------------------------------------------------------------------------

void Reward3dPopup::HideDefaultCarSkin() {
  if (_defaultCarSkin) _defaultCarSkin->SetActive(false);
}

// Killing the sequence first keeps an unfinished opening from reaching Opened after the popup is
// hidden. The car model of the last prize stays until the next PlayOpenSkin replaces it.
void Reward3dPopup::Hide() {
  _seq.Kill();
  _opened = false;
  if (_animator) _animator->SetActive(false);
  _state.clear();
}

// Swaps the car model for a copy of the skin's prefab, then plays the opening. Without a prefab or
// a placeholder the opening still runs, just with no car in it, so onOpened is reached all the
// same.
void Reward3dPopup::PlayOpenSkin(int32_t skinId) {
  if (Engine::Object* old = _carSkin.get()) {
    old->SetActive(false);
    Engine::Destroy(old);
  }
  // Cleared before the lookup, so that a skin without a prefab leaves PlayOpen no old car to show.
  _carSkin = nullptr;
  if (CarSkin* t = Const::GetCarSkinPrefab(skinId); t && _defaultCarSkin) {
    Engine::Object* copy = Engine::Instantiate(t->gameObject(), _defaultCarSkin->transform().parent());
    copy->SetActive(true);
    copy->transform().SetLocalPosition({0, 0, 0});
    copy->transform().SetLocalRotation(Engine::Math::Euler({0, 215, 0}));
    // The copy takes the placeholder's layer, since the prefab's own layer need not be the one the
    // stage camera draws.
    copy->SetLayerRecursively(_defaultCarSkin->layer());
    _carSkin = copy;
  }
  // Set before PlayOpen, which without a box calls onOpened before it returns.
  _state = "OpenSkin";
  PlayOpen(true);
}

void Reward3dPopup::PlayOpenCoin(int32_t coins) {
  _state = "OpenCoin";
  PlayOpen(false);
  if (_coinGetAnimation) _coinGetAnimation->Appear(coins);
}

// Passes the end of the opening on to onOpened, at most once per opening; PlayOpen and Hide re-arm
// it by clearing _opened.
void Reward3dPopup::Opened() {
  if (_opened) return;
  _opened = true;
  if (onOpened) onOpened();
}

// Plays the box from its starting pose. With box and lid present the steps are a 0.5 s wobble,
// 0.35 s for the lid, 0.25 s for the shrinking box and, for a skin, 0.45 s for the growing car:
// 1.55 s until Opened for a skin, 1.1 s for coins.
void Reward3dPopup::PlayOpen(bool skin) {
  if (_animator) _animator->SetActive(true);
  _seq.Kill();
  _opened = false;
  Engine::Object* car = _carSkin.get();
  // The car stands in the same place as the box, so it stays at zero size until the box has shrunk
  // away.
  if (car) car->transform().SetLocalScale({0, 0, 0});
  if (!_box) {
    // Nothing to burst open: the prize is there at once.
    if (car) car->transform().SetLocalScale({1, 1, 1});
    Opened();
    return;
  }
  Engine::Transform& box = *_box;
  // The previous opening left the box at zero scale and the lid thrown aside, so scale, position
  // and rotation are all put back here.
  box.gameObject().SetActive(true);
  box.SetLocalScale({1, 1, 1});
  box.SetLocalRotation(Engine::Quat(1, 0, 0, 0));
  if (_lid) {
    // The body is 1.2 high and the lid 0.32 thick: centred at 1.35 the lid reaches from 1.19 to
    // 1.51 and closes on the body with a slight overlap.
    _lid->SetLocalPosition({0, 1.35f, 0});
    _lid->SetLocalRotation(Engine::Quat(1, 0, 0, 0));
  }
  // The callbacks hold a Ref and test it instead of using this, because the popup may be gone by
  // the time they run.
  Engine::Ref<Reward3dPopup> self(this);
  _seq = Engine::Sequence::Create();
  // The box wobbles as if something inside wants out, then the lid pops off.
  _seq.Append(Engine::Tween::ShakeRotation(box, 0.5f, {0, 0, 14}, 14, 30, false))
      .AppendCallback([self] {
        if (auto* p = self.get()) p->OnReceiveAnimationEvent("OnOpen");
      });
  // The turn is joined to the move, so the lid flies up and tips over within the same 0.35 s.
  if (_lid)
    _seq.Append(Engine::Tween::LocalMove(*_lid, {1.2f, 3.4f, 0.4f}, 0.35f).SetEase(Engine::Ease::OutQuad))
        .Join(Engine::Tween::LocalRotate(*_lid, {0, 40, -70}, 0.35f));
  _seq.Append(Engine::Tween::Scale(box, 0, 0.25f).SetEase(Engine::Ease::InBack));
  if (skin && car) {
    _seq.AppendCallback([self] {
      if (auto* p = self.get()) p->OnReceiveAnimationEvent("OnSkinOpen");
    });
    _seq.Append(Engine::Tween::Scale(car->transform(), 1, 0.45f).SetEase(Engine::Ease::OutBack));
  }
  // Comes last in the sequence, so the prize counts as shown when the car has reached full size,
  // or for coins when the box is gone.
  _seq.AppendCallback([self] {
    if (auto* p = self.get()) p->Opened();
  });
  _seq.SetLink(&gameObject());
}

// Sends the coins to the counter and calls onComplete at the end. The caller closes the screen
// from that callback, so it is also called when there is no coin animation or the returned
// sequence is not running.
void Reward3dPopup::FlyCoins(int32_t to, float coinRatio, CoinCounter* coinCounter, std::function<void()> onComplete) {
  if (!_coinGetAnimation) {
    if (onComplete) onComplete();
    return;
  }
  Engine::Sequence s = _coinGetAnimation->FlyCoins(to, coinRatio, coinCounter != nullptr);
  if (onComplete) {
    if (s.IsActive()) s.OnComplete(std::move(onComplete));
    else onComplete();
  }
}

// The sound of a won car starts as the car begins to grow. Messages other than "OnSkinOpen" pass
// without effect.
void Reward3dPopup::OnReceiveAnimationEvent(const std::string& message) {
  if (message == "OnSkinOpen") Sound::Play(Sound::Se::CarRewardGet);
}

// --- the screen ------------------------------------------------------------------------------

SurpriseRewardSceneManager::SurpriseRewardSceneManager() { SetDriven(DriveUpdate); }

// Defined here, where RewardController is a complete type, because destroying the screen destroys
// the controller it owns.
SurpriseRewardSceneManager::~SurpriseRewardSceneManager() = default;

void SurpriseRewardSceneManager::Start() {
  if (_canvas) Kit::AttachToCoreCamera(*_canvas, 50);
  EnsureController();
  // Started on its own (a development launch): open with a prize of the player's record.
  if (Kit::StartedOnItsOwn(*this)) Show([](bool) { Engine::Log::Info("再生が完了"); });
}

// Creates the controller once and keeps it for later shows. It does nothing while the get button
// is unset, so Start and Show can both call it whichever comes first.
void SurpriseRewardSceneManager::EnsureController() {
  if (_controller || !_getButton) return;
  Engine::Ref<SurpriseRewardSceneManager> self(this);
  _controller = std::make_unique<RewardController>(
      _getButton, _loseItButton,
      [self] {
        if (auto* m = self.get()) m->OnReceive();
      },
      Advertisements::AdPlacement::SurpriseReward);
}

bool SurpriseRewardSceneManager::visible() const { return _screenRoot && _screenRoot->activeSelf(); }

// On a platform that answers for itself, this stands in for the player: it continues when the
// prize is free and otherwise gives up, after separate waits. The _claimed test matters because
// claiming a skin can turn IsFree false while the screen is still open.
void SurpriseRewardSceneManager::Update() {
  if (_controller) _controller->Update();
  if (!_open || _claimed || !Engine::Platform::answersItself()) return;
  // Counted from Show, so the time of the opening is included. Should the wait end before the box
  // is open, OnClickContinue returns without effect and is tried again on the next update.
  _waited += Engine::Time::deltaTime;
  if (IsFree() && _waited > _headlessContinueSeconds) {
    OnClickContinue();
  } else if (!IsFree() && _waited > _headlessGiveUpSeconds && !(_controller && _controller->waitingForAd())) {
    // An ad in progress holds back giving up, so that its reward can still arrive through
    // OnReceive.
    Engine::Log::Info("SurpriseRewardSceneManager: nobody answered; left");
    OnClickLose();
  }
}

// Prizes are free while fewer surprise skins have been won than the allowance: with an allowance
// of 2, a player with 0 or 1 is served free and one with 2 is not. The allowance comes from the
// injected source if set, else from the remote settings, else it is unlimited. The result can
// change as soon as Claim books a skin.
bool SurpriseRewardSceneManager::IsFree() const {
  const RemoteSettings* remote = Core::instance ? Core::instance->remoteSettings.get() : nullptr;
  const int free = freeSurpriseRewardCountSource ? freeSurpriseRewardCountSource()
                   : remote                      ? remote->freeSurpriseRewardCount()
                                                 : std::numeric_limits<int>::max();
  return int(Common::user().completedSurpriseCarSkinIndexes().size()) < free;
}

// Draws the prize with equal chances among the open skins, or among the coin amounts when no skin
// is open. It sets the fields and books nothing; that is left to Claim.
void SurpriseRewardSceneManager::DecideItem() {
  const Data::Reward& reward = Const::reward();
  const Data::User& user = Common::user();
  const int total = int(reward.surpriseCarSkinIds().size());
  // Holds positions in the surprise list, not skin ids. Drawing from the open positions alone
  // avoids repeated draws until an open one turns up.
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < total; ++i)
    if (!user.IsCompletedSurpriseCarSkin(i)) candidates.push_back(i);
  Engine::Log::Info(std::to_string(total) + "個のサプライズリワードスキンのうち、" + std::to_string(candidates.size()) +
                    "個が未開放");
  // Used when no App is running. The fixed seed makes the draws repeat from one run to the next.
  static std::mt19937_64 fallback(0x5eed);
  std::mt19937_64& rng = Engine::App::current() ? Engine::App::current()->random() : fallback;
  if (!candidates.empty()) {
    _isRewardSkin = true;
    // Both bounds can be drawn, hence size() - 1. On an empty list that would wrap around to a
    // huge number, so emptiness is ruled out first, here and for the coins below.
    _surpriseSkinIndex = candidates[Engine::RandomInt<size_t>(rng, 0, candidates.size() - 1)];
    _rewardCoin = 0;
    return;
  }
  // _surpriseSkinIndex keeps its former value in the coin case, so readers have to test
  // _isRewardSkin before using it.
  _isRewardSkin = false;
  const auto& coins = reward.surpriseCoins();
  if (coins.empty()) {
    // The catalogue promises coins once every skin is given; a broken one still pays something.
    Engine::Log::Error("SurpriseRewardSceneManager.DecideItem: the catalogue has no surprise coins; 100 given");
    _rewardCoin = 100;
    return;
  }
  _rewardCoin = coins[Engine::RandomInt<size_t>(rng, 0, coins.size() - 1)];
}

// Opens the screen with a fresh prize. The draw comes before the event and the prize name because
// both read its result, and the state of an earlier show is cleared before the new sequence is
// built. The callback is kept until Complete.
void SurpriseRewardSceneManager::Show(CompleteDelegate callback) {
  if (Core::instance) Core::instance->MoveCamera({-1000, 0, -30}, Engine::Quat(1, 0, 0, 0), 0);
  EnsureController();
  if (_controller) _controller->Reset();
  DecideItem();
  // An index of -1 marks a coin prize; for a skin prize the coins are 0.
  GameEvents::Emit("reward_draw", {{"reward", "surprise"}, {"index", _isRewardSkin ? _surpriseSkinIndex : -1},
                                   {"coins", _rewardCoin}});
  _rewardWatched = false;
  _claimed = false;
  _waited = 0;
  if (_reward3dPopup) _reward3dPopup->HideDefaultCarSkin();
  _seq.Kill();
  if (_screenRoot) _screenRoot->SetActive(true);

  const bool free = IsFree();
  if (_background) _background->SetAlpha(0);
  // Stops an opening left over from an earlier show, which could otherwise report its prize into
  // this one.
  if (_reward3dPopup) _reward3dPopup->Hide();
  if (_getButton) {
    _getButton->gameObject().SetActive(!free);
    // Not quite zero: text laid out at a zero scale comes out blank in this engine's text pass.
    _getButton->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  }
  if (_loseItButton) {
    _loseItButton->gameObject().SetActive(false);
    _loseItButton->SetAlpha(0);
  }
  if (_continueRoot) _continueRoot->SetActive(false);
  _prizeShown = false;
  if (_prizeNameRoot) _prizeNameRoot->SetActive(false);
  if (_prizeName) _prizeName->SetText(PrizeName());

  Engine::Ref<SurpriseRewardSceneManager> self(this);
  // With all widgets present and a prize that is not free: the background fades in for 0.25 s, the
  // box starts, and after another 0.25 s the get button grows from 0.5 s to 0.85 s. The refusal
  // then fades in until 1.35 s, so the offer is seen before the way out.
  _seq = Engine::Sequence::Create();
  if (_background) _seq.Append(Engine::Tween::Fade(*_background, 1, 0.25f));
  // The popup runs a sequence of its own, so this one goes on to the buttons without waiting for
  // the box. A movie can therefore be accepted before the prize is visible.
  _seq.AppendCallback([self] {
    SurpriseRewardSceneManager* m = self.get();
    if (!m || !m->_reward3dPopup) return;
    if (m->_isRewardSkin) {
      const auto& ids = Const::reward().surpriseCarSkinIds();
      if (m->_surpriseSkinIndex >= 0 && m->_surpriseSkinIndex < int(ids.size()))
        m->_reward3dPopup->PlayOpenSkin(ids[size_t(m->_surpriseSkinIndex)]);
    } else {
      m->_reward3dPopup->PlayOpenCoin(m->_rewardCoin);
    }
  });
  _seq.AppendInterval(0.25f);
  // A free prize is taken with the continue control, which comes with the open box (OnPrizeShown).
  if (!free) {
    if (_getButton)
      _seq.Append(Engine::Tween::Scale(_getButton->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack));
    if (_loseItButton) {
      Engine::UI::Text* lose = _loseItButton;
      _seq.AppendCallback([lose] { lose->gameObject().SetActive(true); });
      _seq.Append(Engine::Tween::Fade(*_loseItButton, 1, 0.5f));
    }
  }
  _seq.SetLink(&gameObject());
  _callback = std::move(callback);
  // Has to be set before the direct OnPrizeShown call below, which returns at once while the
  // screen is not open.
  _open = true;
  if (_reward3dPopup)
    _reward3dPopup->onOpened = [self] {
      if (auto* m = self.get()) m->OnPrizeShown();
    };
  else
    OnPrizeShown();
}

// Brings in the prize's name and, for a free prize, the continue button. It is skipped after a
// claim, since a box that opens late must not bring back controls Claim has hidden.
void SurpriseRewardSceneManager::OnPrizeShown() {
  if (!_open || _claimed || _prizeShown) return;
  _prizeShown = true;
  if (_prizeNameRoot) {
    _prizeNameRoot->SetActive(true);
    _prizeNameRoot->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    Engine::Tween::Scale(_prizeNameRoot->transform(), 1, 0.3f).SetEase(Engine::Ease::OutBack).SetLink(_prizeNameRoot);
  }
  if (IsFree()) {
    if (_continueRoot) _continueRoot->SetActive(true);
    if (_continueButton) _continueButton->SetAlpha(1);
  }
}

// For coins the amount replaces the "{0}" of the localized text, so "{0} coins" with 100 reads
// "100 coins"; a text without the mark is dropped for the bare number. For a skin it looks up the
// name by id, with the general new car text as fallback.
std::string SurpriseRewardSceneManager::PrizeName() const {
  if (!_isRewardSkin) {
    std::string text = Kit::Text(LK::surpriseRewardCoins);
    const size_t at = text.find("{0}");
    const std::string amount = std::to_string(_rewardCoin);
    return at == std::string::npos ? amount : text.replace(at, 3, amount);
  }
  const auto& ids = Const::reward().surpriseCarSkinIds();
  if (_surpriseSkinIndex < 0 || _surpriseSkinIndex >= int(ids.size())) return Kit::Text(LK::surpriseRewardNewCar);
  const std::string key = LK::SkinName(ids[size_t(_surpriseSkinIndex)]);
  // The comparison below relies on Kit::Text handing back the key itself when there is no entry
  // for it.
  const std::string name = Kit::Text(key);
  // A skin the tables do not name yet is still a new car.
  return name == key ? Kit::Text(LK::surpriseRewardNewCar) : name;
}

// Gives back the camera that Show moved. The callback and the flags are left to Complete, so
// calling this alone does not report an end.
void SurpriseRewardSceneManager::Hide() {
  if (Core::instance) Core::instance->RestoreCamera();
  if (_screenRoot) _screenRoot->SetActive(false);
}

// Just starts the offer; the prize is booked when the controller calls OnReceive.
void SurpriseRewardSceneManager::OnClickGet() {
  if (_controller) _controller->OnAccept();
}

// Leaves without the prize. _rewardWatched is still false from Show, so the callback receives
// false.
void SurpriseRewardSceneManager::OnClickLose() {
  if (!_open || _claimed) return;
  if (_controller) _controller->OnDecline();
  Complete();
}

void SurpriseRewardSceneManager::OnClickContinue() {
  // Nothing to take before the box has opened.
  if (!_open || _claimed || !_prizeShown) return;
  if (IsFree()) {
    // True here as well although no movie was played: to the callback it means that the prize was
    // taken.
    _rewardWatched = true;
    Claim();
    OnGet();
  } else {
    Complete();
  }
}

// A reward that arrives after the screen has closed or the prize has been claimed is dropped, so
// one draw pays once.
void SurpriseRewardSceneManager::OnReceive() {
  if (!_open || _claimed) return;
  _rewardWatched = true;
  Claim();
  OnGet();
}

// Books the prize and saves the record before any effect plays, so quitting during the coin flight
// does not lose it. The controls are hidden at the same time, and killing the sequence keeps it
// from bringing the refusal back.
void SurpriseRewardSceneManager::Claim() {
  if (_claimed) return;
  _claimed = true;
  _seq.Kill();
  if (_getButton) _getButton->gameObject().SetActive(false);
  if (_loseItButton) _loseItButton->gameObject().SetActive(false);
  if (_continueRoot) _continueRoot->SetActive(false);
  Data::User& user = Common::user();
  if (_isRewardSkin) {
    // Two records are kept: the list position, which takes the skin out of later draws, and the
    // skin id, which adds the car to the player's skins.
    user.CompleteSurpriseCarSkin(_surpriseSkinIndex);
    const auto& ids = Const::reward().surpriseCarSkinIds();
    if (_surpriseSkinIndex >= 0 && _surpriseSkinIndex < int(ids.size())) user.CompleteCarSkin(ids[size_t(_surpriseSkinIndex)]);
  } else {
    user.AddCoins(_rewardCoin, true);
    // The total after the payment, which OnGet hands to FlyCoins as the value to end on.
    _resultCoin = user.coins();
    Engine::Log::Info("コイン:" + std::to_string(_rewardCoin) + "枚を獲得");
  }
  Common::SaveUserData();
}

// A skin closes the screen at once, while coins keep it open until their flight is over. Without a
// popup there is nothing to fly, so coins close it at once too.
void SurpriseRewardSceneManager::OnGet() {
  Sound::Play(Sound::Se::SurpriseBoxOpen);
  Vibration::Strong();
  if (_isRewardSkin || !_reward3dPopup) {
    Complete();
    return;
  }
  Engine::Ref<SurpriseRewardSceneManager> self(this);
  _reward3dPopup->FlyCoins(_resultCoin, 1, Core::instance ? Core::instance->coinCounter() : nullptr, [self] {
    if (auto* m = self.get()) m->Complete();
  });
}

// The single exit, which works once per Show.
void SurpriseRewardSceneManager::Complete() {
  if (!_open) return;
  _open = false;
  Hide();
  // The callback is moved out and the member cleared before the call, because the callback may
  // open the screen again; clearing afterwards would wipe the new one.
  CompleteDelegate cb = std::move(_callback);
  _callback = nullptr;
  if (cb) cb(_rewardWatched);
}

// --- the screen's objects --------------------------------------------------------------------

namespace {

// Far from the point to which Show moves the camera, so the box and the car appear through the
// stage's picture and not directly in the view.
constexpr Vec3 kStageOrigin{-6000, -500, 800};

// Gives the mesh its real size instead of scaling the object, so the scale of 1 that PlayOpen sets
// on the box leaves the proportions as built.
Engine::Object* BoxPart(const char* name, Engine::Transform* parent, Vec3 pos, Vec3 size, const Color& color) {
  Engine::Object* o = Engine::Object::Create(name, parent);
  o->transform().SetLocalPosition(pos);
  o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box(size);
  o->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(Engine::Material::Create(Engine::Shader::Lit, name, color));
  return o;
}

// Builds the objects and wires them into the manager and popup. Those skip most missing parts, but
// the widgets made here must be assigned before Show uses them.
void BuildSurpriseRewardScreen(Engine::SceneFile& file) {
  Engine::Object* root = Engine::Object::CreateIn(file, "SurpriseRewardScene");
  auto& scene = root->AddComponent<SurpriseRewardScene>();
  auto& m = root->AddComponent<SurpriseRewardSceneManager>();
  scene.manager = &m;
  Engine::Object* screen = Engine::Object::Create("Screen", &root->transform());
  m._screenRoot = screen;

  Engine::Canvas& canvas = Kit::MakeCanvas("Canvas", &screen->transform(), 20);
  m._canvas = &canvas;
  Engine::Transform* ui = &canvas.transform();
  Engine::Object* bg = Build::Node(ui, "Background", UiRect::Fill());
  m._background = &Build::AddImage(*bg, {.color = {0.32f, 0.1f, 0.3f, 1}, .raycastTarget = true});
  Build::Image(&bg->transform(), "Glow", {.position = {0, 150}, .size = {1500, 1500}},
               {.color = {1, 0.45f, 0.6f, 0.35f}, .sprite = Shapes::SoftCircle()});
  Build::Image(&bg->transform(), "Rays", {.position = {0, 150}, .size = {1300, 1300}},
               {.color = {1, 0.85f, 0.5f, 0.4f}, .sprite = Rewards::Icons::Shine()});

  Engine::Object* title = Build::Node(ui, "Title", {.anchor = {0.5f, 1}, .position = {0, -330}, .size = {860, 170}});
  Build::AddImage(*Build::Node(&title->transform(), "Ribbon", UiRect::Fill()),
                  {.color = {0.95f, 0.33f, 0.47f, 1}, .sprite = Shapes::RoundedRect(60)});
  m._prizeLabel = &Build::Text(
      &title->transform(), "Text", {.position = {0, 4}, .size = {780, 130}},
      {.text = Kit::Text(LK::surpriseRewardHeader), .size = 80, .font = Localization::LanguageFont(), .bestFit = true});

  // The gift box and the prize car stand on a stage of their own.
  Engine::Object* picture = Build::Node(ui, "Popup", {.position = {0, 150}, .size = {960, 960}});
  auto& raw = picture->AddComponent<Engine::UI::RawImage>();
  raw.raycastTarget = false;
  Rewards::PreviewStageSettings s;
  s.origin = kStageOrigin;
  s.textureWidth = 720;
  s.textureHeight = 720;
  s.distance = 9;
  s.pitch = 24;
  s.fieldOfView = 30;
  s.lookOffset = {0, 0.8f, 0};
  s.modelYaw = 0;
  Rewards::PreviewStage stage = Rewards::MakePreviewStage("PopupStage", &screen->transform(), s, &raw);
  auto& popup = stage.root->AddComponent<Reward3dPopup>();
  // What gets switched on and off is the picture in the canvas; the stage itself, which carries
  // the popup component, stays as it is.
  popup._animator = picture;
  Engine::Object* box = Engine::Object::Create("GiftBox", stage.modelRoot);
  box->transform().SetLocalEulerAngles({0, 30, 0});
  const Color pink{0.95f, 0.35f, 0.5f, 1}, gold{1, 0.82f, 0.25f, 1};
  BoxPart("Body", &box->transform(), {0, 0.6f, 0}, {1.6f, 1.2f, 1.6f}, pink);
  // Ribbons are slightly larger than the body, 1.64 against 1.6 and 1.22 against 1.2, so they
  // stand out by 0.02 and 0.01 instead of flickering in the same plane.
  BoxPart("RibbonX", &box->transform(), {0, 0.6f, 0}, {1.64f, 1.22f, 0.3f}, gold);
  BoxPart("RibbonZ", &box->transform(), {0, 0.6f, 0}, {0.3f, 1.22f, 1.64f}, gold);
  Engine::Object* lid = Engine::Object::Create("Lid", &box->transform());
  BoxPart("LidTop", &lid->transform(), {0, 0, 0}, {1.8f, 0.32f, 1.8f}, {1, 0.45f, 0.58f, 1});
  BoxPart("LidRibbonX", &lid->transform(), {0, 0, 0}, {1.84f, 0.34f, 0.32f}, gold);
  BoxPart("LidRibbonZ", &lid->transform(), {0, 0, 0}, {0.32f, 0.34f, 1.84f}, gold);
  BoxPart("BowL", &lid->transform(), {-0.28f, 0.32f, 0}, {0.5f, 0.32f, 0.32f}, gold)->transform().SetLocalEulerAngles({0, 0, 25});
  BoxPart("BowR", &lid->transform(), {0.28f, 0.32f, 0}, {0.5f, 0.32f, 0.32f}, gold)->transform().SetLocalEulerAngles({0, 0, -25});
  popup._box = &box->transform();
  popup._lid = &lid->transform();
  // An empty object that marks where the prize car goes: PlayOpenSkin takes its parent and layer
  // for the model.
  Engine::Object* placeholder = Engine::Object::Create("DefaultCarSkin", stage.modelRoot);
  popup._defaultCarSkin = placeholder;
  // Done after the placeholder is made, because its layer is passed on to the prize car.
  Rewards::MoveToPreviewLayer(stage.modelRoot->gameObject());
  m._reward3dPopup = &popup;
  popup._coinGetAnimation = BuildCoinGetAnimation(&screen->transform(), 20);
  if (popup._coinGetAnimation) popup._coinGetAnimation->Hide();

  // The prize's name on a gold plate under the box.
  Engine::Object* name = Build::Node(ui, "PrizeName", {.position = {0, -360}, .size = {820, 130}});
  Build::Image(&name->transform(), "Shadow", {.position = {0, -8}, .size = {840, 140}},
               {.color = {0, 0, 0, 0.35f}, .sprite = Shapes::RoundedRect(65)});
  Build::Image(&name->transform(), "Face", UiRect::Fill(), {.color = gold, .sprite = Shapes::RoundedRect(65)});
  // The radius follows the inset: 65 less 8 gives 57, which keeps the gold rim equally wide around
  // the corners.
  Build::Image(&name->transform(), "Inner", UiRect::Fill(8),
               {.color = {1, 0.93f, 0.62f, 1}, .sprite = Shapes::RoundedRect(57)});
  m._prizeName = &Build::Text(&name->transform(), "Text", {.position = {0, 2}, .size = {760, 110}},
                              {.text = "", .size = 64, .color = {0.55f, 0.22f, 0.3f, 1},
                               .font = Localization::LanguageFont(), .bestFit = true});
  m._prizeNameRoot = name;
  name->SetActive(false);

  // The click handlers share this Ref and test it, so a click after the manager is gone has no
  // effect.
  Engine::Ref<SurpriseRewardSceneManager> ref(&m);
  MovieButton* get = BuildMovieButton(ui, {0, -540}, {640, 170}, Kit::Text(LK::surpriseRewardAccept));
  if (get && get->trigger())
    get->trigger()->onPointerClick.AddListener([ref] {
      if (auto* mm = ref.get()) mm->OnClickGet();
    });
  m._getButton = get;

  auto textButton = [&](const char* name, Vec2 pos, const std::string& text, int size, const Color& color,
                        std::function<void()> onClick) {
    Engine::Object* o = Build::Node(ui, name, {.position = pos, .size = {560, 100}});
    auto& label = Build::AddText(
        *o, {.text = text, .size = size, .color = color, .font = Localization::LanguageFont(), .bestFit = true});
    // The text is the button's own target, so it has to accept taps itself.
    label.raycastTarget = true;
    auto& b = o->AddComponent<Engine::UI::Button>();
    b.targetGraphic = &label;
    b.onClick.AddListener(std::move(onClick));
    return &label;
  };
  m._loseItButton = textButton("LoseIt", {0, -690}, Kit::Text(LK::surpriseRewardRefuse), 50, {0.95f, 0.8f, 0.9f, 1}, [ref] {
    if (auto* mm = ref.get()) mm->OnClickLose();
  });
  // The free prize's control is a big button rather than small text: it is the only way on.
  Engine::Object* cont = Build::Node(ui, "Continue", {.position = {0, -580}, .size = {600, 160}});
  auto& contBack =
      Build::AddImage(*Build::Node(&cont->transform(), "Face", UiRect::Fill()),
                      {.color = {0.2f, 0.75f, 0.35f, 1}, .sprite = Shapes::RoundedRect(80), .raycastTarget = true});
  (void)contBack;
  auto& contLabel = Build::AddText(*Build::Node(&cont->transform(), "Label", UiRect::Fill()),
                                   {.text = Kit::Text(LK::surpriseRewardProceed),
                                    .size = 64,
                                    .font = Localization::LanguageFont(),
                                    .bestFit = true});
  auto& contButton = cont->AddComponent<Engine::UI::Button>();
  contButton.targetGraphic = &contBack;
  contButton.pressedScale = 0.94f;
  contButton.onClick.AddListener([ref] {
    if (auto* mm = ref.get()) mm->OnClickContinue();
  });
  // Despite its name this member holds the label; OnPrizeShown uses it just to set the alpha,
  // while _continueRoot switches the whole button.
  m._continueButton = &contLabel;
  m._continueRoot = cont;

  // The screen starts closed. Just this child is switched off; the root with the manager stays
  // active, and visible() reads this state.
  screen->SetActive(false);
}

}  // namespace

// Ties the builder to the scene's class name, the name under which the scene is opened.
void RegisterSurpriseRewardScene(Engine::SceneFiles& scenes) {
  scenes.Register(SurpriseRewardScene::kClassName, [](Engine::SceneFile& f) { BuildSurpriseRewardScreen(f); });
}

}  // namespace Bayline
