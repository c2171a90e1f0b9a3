/*
 * Builds and runs a screen that offers a drawn parking skin in return for a rewarded ad. Show
 * resets the widgets and starts CoShow, which plays the entrance in CoPresent, waits for an
 * answer, saves the skin if it was earned, hides the screen and calls the caller back. The buttons
 * never advance the sequence themselves: they go through the RewardController, and OnReceive and
 * OnClickDeclineButton only set the flags that CoShow waits on. The layout is built once, hidden,
 * with the prize standing on a preview stage whose texture a UI picture shows.
 */
#include "rewards/point_reward_scene_manager.h"

#include <string>

#include "data/reward.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "common/game_events.h"
#include "presentation/localization_manager.h"
#include "level/goal.h"
#include "level/level_parts.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "rewards/movie_button.h"
#include "rewards/preview_stage.h"
#include "rewards/reward_controller.h"
#include "looks/reward_icons.h"
#include "rewards/screen_kit.h"
#include "services/ad_manager.h"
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

// --- the prize's moves -----------------------------------------------------------------------

void PointRewardAnimation::Play(const char* state) {
  // Only the pointer is kept, so the name must outlive this component's use of it; the callers
  // here pass string literals.
  _state = state;
  if (!_prize) return;
  // An earlier move has to stop first, or two sequences would drive the same transform.
  _seq.Kill();
  Engine::Transform& t = *_prize;
  _seq = Engine::Sequence::Create();
  // Every name other than "Appear" plays the "Get" move.
  if (std::string(state) == "Appear") {
    // The spot drops in from above while turning to face the player, and settles with a bounce.
    t.SetLocalPosition({0, 1.6f, 0});
    t.SetLocalEulerAngles({0, -160, 0});
    t.SetLocalScale({0.2f, 0.2f, 0.2f});
    // Join runs a tween beside the one before it, Append starts after it. The turn lasts 0.55 s
    // against 0.45 s for the drop, so the spot is still turning when it lands.
    _seq.Append(Engine::Tween::LocalMove(t, {0, 0, 0}, 0.45f).SetEase(Engine::Ease::OutBack))
        .Join(Engine::Tween::Scale(t, 1, 0.45f).SetEase(Engine::Ease::OutBack))
        .Join(Engine::Tween::LocalRotate(t, {0, 0, 0}, 0.55f).SetEase(Engine::Ease::OutCubic));
  } else {
    // "Get": a happy jump and a full turn.
    _seq.Append(Engine::Tween::LocalMove(t, {0, 0.9f, 0}, 0.25f).SetEase(Engine::Ease::OutQuad))
        .Join(Engine::Tween::LocalRotate(t, {0, 180, 0}, 0.25f).SetEase(Engine::Ease::Linear))
        .Append(Engine::Tween::LocalMove(t, {0, 0, 0}, 0.3f).SetEase(Engine::Ease::OutBounce))
        .Join(Engine::Tween::LocalRotate(t, {0, 360, 0}, 0.3f).SetEase(Engine::Ease::OutQuad))
        .Append(Engine::Tween::PunchScale(t, {0.25f, 0.25f, 0.25f}, 0.4f, 6, 0.8f));
  }
  _seq.SetLink(&gameObject());
}

// --- the screen ------------------------------------------------------------------------------

PointRewardSceneManager::PointRewardSceneManager() { SetDriven(DriveUpdate); }

// Defined here, where RewardController is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
PointRewardSceneManager::~PointRewardSceneManager() = default;

void PointRewardSceneManager::Start() {
  if (_canvas) Kit::AttachToCoreCamera(*_canvas, 50);
  EnsureController();
  // Unlike the other reward screens this one has no launch of its own: started alone it waits
  // hidden, as when the scene stack loads it, until the play screen calls Show.
}

// Called from both Start and Show, so the controller exists whichever comes first, and is made
// only once. Without a claim button there is none, which is why its users check for null. The
// reward callback holds a Ref instead of a bare this, so a reward arriving after the screen is
// gone does nothing.
void PointRewardSceneManager::EnsureController() {
  if (_controller || !_claimButton) return;
  Engine::Ref<PointRewardSceneManager> self(this);
  _controller = std::make_unique<RewardController>(
      _claimButton, _declineButton,
      [self] {
        if (auto* m = self.get()) m->OnReceive();
      },
      Advertisements::AdPlacement::PointReward);
}

void PointRewardSceneManager::Update() {
  if (_controller) _controller->Update();
  // The angle comes from the clock rather than from summed steps: 18 degrees per second, a full
  // turn in 20 seconds.
  if (_shine && visible()) _shine->transform().SetLocalEulerAngles({0, 0, Engine::Time::time * -18.0f});
  // The wait is counted only where the platform answers for itself, and only while a shown screen
  // has no answer yet. It includes the entrance, since CoShow clears _waited before that.
  if (_routine.IsRunning() && Engine::Platform::answersItself() && !_rewardReceived && !_declined) {
    _waited += Engine::Time::deltaTime;
    // An ad in progress holds the decline back but does not stop the count, so past the limit the
    // screen declines on the first update after the ad wait ends without a reward.
    if (_waited > _headlessGiveUpSeconds && (!_controller || !_controller->waitingForAd())) {
      Engine::Log::Info("PointRewardSceneManager: nobody answered; declined");
      OnClickDeclineButton();
    }
  }
}

bool PointRewardSceneManager::visible() const { return _screenRoot && _screenRoot->activeSelf(); }

void PointRewardSceneManager::Show(std::function<void()> callback) {
  // A second Show while the screen runs is ignored, and so is its callback: the screen on show
  // keeps its controls (hiding them here would leave the waiting screen without a way out).
  if (_routine.IsRunning()) return;
  // From here on every widget is put into its starting state before the routine begins, because
  // CoPresent only animates towards the final values and a second showing would otherwise start
  // from the last one's end.
  EnsureController();
  if (_screenRoot) _screenRoot->SetActive(true);
  if (_background) _background->SetAlpha(0);
  if (_title) _title->SetLocalScale({0.01f, 0.01f, 0.01f});  // see the claim button below
  if (_shine) _shine->transform().SetLocalScale({0, 0, 0});
  if (_rewardAnimatorObject) _rewardAnimatorObject->SetActive(false);
  if (_claimButton) {
    _claimButton->gameObject().SetActive(false);
    // Not quite zero: text laid out at a zero scale comes out blank in this engine's text pass.
    _claimButton->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  }
  if (_declineButton) {
    _declineButton->gameObject().SetActive(false);
    _declineButton->SetAlpha(0);
  }
  // The handle kept here is what the guard above and the headless wait in Update test.
  _routine = StartRoutine(CoShow(std::move(callback)));
}

// Undoes the camera move made in CoPresent and switches the widgets off. It neither stops the
// routine nor calls the callback; CoShow does its own finishing around this call.
void PointRewardSceneManager::Hide() {
  if (Core::instance) Core::instance->RestoreCamera();
  if (_screenRoot) _screenRoot->SetActive(false);
}

// Only passes the tap on; the prize is granted when the controller later calls OnReceive.
void PointRewardSceneManager::OnClickClaimButton() {
  if (_controller) _controller->OnAccept();
}

void PointRewardSceneManager::OnClickDeclineButton() {
  // Set here and not left to the controller, so the screen can close even when there is none.
  _declined = true;
  if (_controller) _controller->OnDecline();
}

void PointRewardSceneManager::OnReceive() { _rewardReceived = true; }

// Draws the prize and plays the entrance. Counted from the start, the title comes at 0.25 s, the
// prize at 0.6 s, the claim button at 0.95 s and the decline text at 1.3 s, and the routine ends
// at 1.8 s.
Engine::Routine PointRewardSceneManager::CoPresent() {
  // The index is kept in a member because CoShow saves the same one later; until then the user's
  // data is unchanged.
  _newParkingSkinIndex = Const::reward().GetRandomParkingSkinIndex(Common::user().parkingSkinIndex());
  GameEvents::Emit("reward_draw", {{"reward", "parking_skin"}, {"index", _newParkingSkinIndex}});
  // The preview spot gets the drawn look while its picture is still hidden, so the old colour is
  // not seen.
  if (_goal) _goal->SetColor(&Const::reward().GetParkingSkin(_newParkingSkinIndex).sprites());

  // Each step waits for its own length rather than for its tween: a control the controller
  // switches off mid-fade must not hold the screen up.
  Sound::Play(Sound::Se::PointGaugeComplete);
  if (_background) Engine::Tween::Fade(*_background, 1, 0.25f);
  co_await Engine::Seconds(0.25f);
  if (_title) Engine::Tween::Scale(*_title, 1, 0.35f).SetEase(Engine::Ease::OutBack);
  co_await Engine::Seconds(0.35f);
  // Hide restores the camera, so every way out of this screen has to go through it.
  if (Core::instance) Core::instance->MoveCamera({-1000, 0, -30}, Engine::Quat(1, 0, 0, 0), 0);
  if (_rewardAnimatorObject) _rewardAnimatorObject->SetActive(true);
  if (_rewardAnimator) _rewardAnimator->Play("Appear");
  if (_shine) Engine::Tween::Scale(_shine->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack);
  co_await Engine::Seconds(0.35f);
  if (_claimButton) {
    _claimButton->gameObject().SetActive(true);
    Engine::Tween::Scale(_claimButton->transform(), 1, 0.35f).SetEase(Engine::Ease::OutBack);
  }
  co_await Engine::Seconds(0.35f);
  if (_declineButton) {
    _declineButton->gameObject().SetActive(true);
    Engine::Tween::Fade(*_declineButton, 1, 0.5f);
  }
  co_await Engine::Seconds(0.5f);
}

Engine::Routine PointRewardSceneManager::CoShow(std::function<void()> callback) {
  // The flags must be cleared before the entrance, not after: the claim button is live while
  // CoPresent still runs, and an answer given then is kept and ends the wait below at once.
  _rewardReceived = false;
  _declined = false;
  _waited = 0;
  if (_controller) _controller->Reset();
  co_await CoPresent();
  co_await Engine::Until([this] { return _rewardReceived || _declined; });
  // The reward is tested first, so a reward that has arrived is granted even if the decline flag
  // is set too.
  if (_rewardReceived) {
    Common::user().SetParkSkinId(_newParkingSkinIndex);
    Common::SaveUserData();
    // Both controls go away for the celebration, so no further tap can reach the controller during
    // it.
    if (_claimButton) _claimButton->gameObject().SetActive(false);
    if (_declineButton) _declineButton->gameObject().SetActive(false);
    Sound::Play(Sound::Se::ParkingGet);
    Vibration::Strong();
    if (_rewardAnimator) _rewardAnimator->Play("Get");
    // Leaves room for the whole "Get" move, which takes 0.25 + 0.3 + 0.4 = 0.95 s.
    co_await Engine::Seconds(1.5f);
  }
  // Hidden before the callback, so the caller carries on with the camera restored and the screen
  // off.
  Hide();
  if (callback) callback();
}

// --- the screen's objects --------------------------------------------------------------------

namespace {

constexpr Vec3 kStageOrigin{-6000, -500, 400};

void BuildPointRewardScreen(Engine::SceneFile& file) {
  Engine::Object* root = Engine::Object::CreateIn(file, "PointRewardScene");
  auto& scene = root->AddComponent<PointRewardScene>();
  auto& m = root->AddComponent<PointRewardSceneManager>();
  scene.manager = &m;
  // Only this child is switched on and off. The manager sits on the root above it and can
  // therefore run while the screen is hidden.
  Engine::Object* screen = Engine::Object::Create("Screen", &root->transform());
  m._screenRoot = screen;

  Engine::Canvas& canvas = Kit::MakeCanvas("Canvas", &screen->transform(), 20);
  m._canvas = &canvas;
  Engine::Transform* ui = &canvas.transform();

  Engine::Object* bg = Build::Node(ui, "Background", UiRect::Fill());
  // Fills the canvas and takes touches, so taps that miss the buttons land here.
  m._background = &Build::AddImage(*bg, {.color = {0.07f, 0.12f, 0.27f, 1}, .raycastTarget = true});
  Build::Image(&bg->transform(), "Glow", {.position = {0, 120}, .size = {1400, 1400}},
               {.color = {0.35f, 0.55f, 1, 0.35f}, .sprite = Shapes::SoftCircle()});

  // Title on a ribbon.
  Engine::Object* title = Build::Node(ui, "Title", {.anchor = {0.5f, 1}, .position = {0, -330}, .size = {900, 170}});
  Engine::Object* ribbon = Build::Node(&title->transform(), "Ribbon", UiRect::Fill());
  Build::AddImage(*ribbon, {.color = {0.98f, 0.62f, 0.12f, 1}, .sprite = Shapes::RoundedRect(60)});
  Build::Text(
      &title->transform(), "Text", {.position = {0, 4}, .size = {820, 130}},
      {.text = Kit::Text(LK::pointRewardHeader), .size = 78, .font = Localization::LanguageFont(), .bestFit = true});
  // The parent of ribbon and text, so scaling it grows both together.
  m._title = &title->transform();

  m._shine = &Build::Image(ui, "Shine", {.position = {0, 170}, .size = {1250, 1250}},
                           {.color = {1, 0.93f, 0.55f, 0.55f}, .sprite = Rewards::Icons::Shine()});

  // The prize: a parking spot wearing the offered look, on a slab of asphalt.
  Engine::Object* picture = Build::Node(ui, "Prize", {.position = {0, 170}, .size = {900, 900}});
  auto& raw = picture->AddComponent<Engine::UI::RawImage>();
  raw.raycastTarget = false;
  Rewards::PreviewStageSettings s;
  s.origin = kStageOrigin;
  s.textureWidth = 720;
  s.textureHeight = 720;
  s.distance = 8.5f;
  s.pitch = 52;
  s.fieldOfView = 34;
  s.lookOffset = {0, 0, 0};
  s.modelYaw = 0;
  Rewards::PreviewStage stage = Rewards::MakePreviewStage("PrizeStage", &screen->transform(), s, &raw);
  // The moves act on this object inside the stage's model root, which leaves the stage and its
  // camera still.
  Engine::Object* prize = Engine::Object::Create("Spot", stage.modelRoot);
  Engine::Object* slab = Engine::Object::Create("Asphalt", &prize->transform());
  // Lowered by half its height of 0.24, so its top face lies at the prize's zero height.
  slab->transform().SetLocalPosition({0, -0.12f, 0});
  slab->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box({3.4f, 0.24f, 4.4f});
  slab->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
      Engine::Material::Create(Engine::Shader::Lit, "PrizeAsphalt", {0.32f, 0.34f, 0.38f, 1}));
  LevelTemplate::Goal def;
  // Just a colour to build with; CoPresent puts the drawn skin's sprites on the goal before the
  // prize is seen.
  def.color = GameColor::Red;
  if (Engine::Object* goalObj = LevelParts::BuildGoal(def, &prize->transform())) {
    // Lifted slightly off the slab so that the two surfaces do not lie in the same plane and
    // flicker.
    goalObj->transform().SetLocalPosition({0, 0.005f, 0});
    auto goals = goalObj->GetComponentsInChildren<Goal>(true);
    m._goal = goals.empty() ? nullptr : goals[0];
    if (m._goal) m._goal->Init();
  }
  // Has to come after the slab and the goal are attached: the stage camera draws only the preview
  // layer, and a part added later would stay invisible.
  Rewards::MoveToPreviewLayer(*prize);
  auto& anim = stage.root->AddComponent<PointRewardAnimation>();
  anim._prize = &prize->transform();
  m._rewardAnimator = &anim;
  // The animation lives on the stage, but what gets hidden and shown is the picture of it in the
  // UI.
  m._rewardAnimatorObject = picture;

  Engine::Ref<PointRewardSceneManager> ref(&m);
  MovieButton* claim = BuildMovieButton(ui, {0, -500}, {640, 170}, Kit::Text(LK::pointRewardAccept));
  if (claim) {
    if (PointerTrigger* t = claim->trigger())
      t->onPointerClick.AddListener([ref] {
        if (auto* mm = ref.get()) mm->OnClickClaimButton();
      });
  }
  m._claimButton = claim;

  Engine::Object* decline = Build::Node(ui, "Decline", {.position = {0, -660}, .size = {520, 100}});
  auto& declineText = Build::AddText(*decline, {.text = Kit::Text(LK::pointRewardRefuse),
                                                .size = 50,
                                                .color = {0.8f, 0.85f, 0.95f, 1},
                                                .font = Localization::LanguageFont(),
                                                .bestFit = true});
  // The decline control has no plate, so the text itself must catch the tap for the button beside
  // it.
  declineText.raycastTarget = true;
  auto& declineButton = decline->AddComponent<Engine::UI::Button>();
  declineButton.targetGraphic = &declineText;
  declineButton.onClick.AddListener([ref] {
    if (auto* mm = ref.get()) mm->OnClickDeclineButton();
  });
  m._declineButton = &declineText;

  Build::Text(ui, "Footer", {.position = {0, -330}, .size = {900, 120}},
              {.text = Kit::Text(LK::pointRewardFooter),
               .size = 40,
               .color = {0.7f, 0.77f, 0.9f, 1},
               .font = Localization::LanguageFont(),
               .bestFit = true});

  screen->SetActive(false);
}

}  // namespace

void RegisterPointRewardScene(Engine::SceneFiles& scenes) {
  scenes.Register(PointRewardScene::kClassName, [](Engine::SceneFile& f) { BuildPointRewardScreen(f); });
}

}  // namespace Bayline
