/*
 * Runs the results overlay as one coroutine. CoShow compares the current mission counts with those
 * shown last, gives both to the gauges, pays the missions that were completed in between, and
 * stores the new counts before any animation starts. It then fades in, plays the gauges, waits for
 * a tap and fades out. Init has to run before CoShow, because the handler it installs sets the
 * flag that ends the wait. BuildResultUi creates the nodes but leaves that call to its user.
 */
#include "play/result_ui.h"

#include "common/common.h"
#include "common/const.h"
#include "core/coin_counter.h"
#include "data/reward.h"
#include "data/user.h"
#include "engine/core.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "looks/reward_icons.h"
#include "play/down_detector.h"
#include "play/play_screen_icons.h"
#include "play/play_screen_parts.h"
#include "play/result_gauge.h"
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

void ResultUi::Awake() { SetDriven(DriveUpdate); }

void ResultUi::Init() {
  if (!_backgroundButton) return;
  Engine::Ref<ResultUi> self(this);
  _backgroundButton->onDown = [self] {
    auto* ui = self.get();
    // The enabled prompt is the gate for taps: one made while the gauges still fill is dropped,
    // not remembered for later.
    if (!ui || !ui->_tapToNext || !ui->_tapToNext->enabled()) return;
    Sound::Play(Sound::Se::CommonClick);
    ui->_nextTapped = true;
  };
}

void ResultUi::Update() {
  if (!_tapToNext) return;
  const float v = _tapToNextAnim.Update(Engine::Time::deltaTime);
  // The spring's value is used directly as the x and y scale, so the prompt pulses around its own
  // centre.
  _tapToNext->transform().SetLocalScale({v, v, 1});
}

ResultUi::DailyMission ResultUi::previousDailyMission() const { return Common::user().GetPreviousDailyMission(); }

Engine::Routine ResultUi::CoShow() {
  _nextTapped = false;
  // A new spring for each show, so the prompt's motion does not carry on from the previous one.
  _tapToNextAnim = SpringAnimation(1.6f, 0.05f, 0, 1.05f);
  if (_gaugeRoot) _gaugeRoot->SetActive(true);
  if (_background) _background->SetEnabled(true);

  auto& user = Common::user();
  const auto now = user.GetDailyMission();
  // What was shown (and paid) last lives in the record, so a relaunch does not pay it again.
  DailyMission previous = user.GetPreviousDailyMission();
  // One lower count is enough to drop the whole old record. Otherwise a bar could start ahead of
  // its goal and run backwards, and an old count at or above the target would hold back a prize.
  if (now.levelCompleteCount < previous.levelCompleteCount || now.carParkCount < previous.carParkCount ||
      now.earnCoinCount < previous.earnCoinCount)
    previous = DailyMission{};

  const auto targets = Const::reward().dailyMission();
  struct Mission {
    ResultGauge::IconType icon;
    const char* format;
    int old, now, max, coins;
  };
  // The order matters: index i also picks the gauge, its ratio and its coin flight below, and the
  // icon tint in BuildResultUi.
  const Mission missions[3] = {
      {ResultGauge::IconType::Car, "Complete Levels ({0}/{1})", previous.levelCompleteCount,
       now.levelCompleteCount, targets.levelCompleteMax, targets.levelCompleteCoins},
      {ResultGauge::IconType::Park, "Park Cars ({0}/{1})", previous.carParkCount, now.carParkCount,
       targets.carParkMax, targets.carParkCoins},
      {ResultGauge::IconType::Coin, "Earn Coins ({0}/{1})", previous.earnCoinCount, now.earnCoinCount,
       targets.earnCoinMax, targets.earnCoinCoins},
  };
  // Payment does not depend on the gauge being there. It happens when the target is crossed: going
  // from 3 to 5 of 5 pays, while a later show going from 5 to 6 does not.
  for (int i = 0; i < 3; ++i) {
    const Mission& m = missions[i];
    if (ResultGauge* g = _gauges[size_t(i)]) g->Init(m.icon, m.format, m.old, m.now, m.max, m.coins);
    // Paid straight into the coins: a mission prize is not itself coins earned for the missions.
    if (m.old < m.max && m.now >= m.max) user.AddCoins(m.coins, true);
  }
  // No co_await stands between the payments and this store, so the routine cannot be suspended
  // with prizes paid but the old counts still on record.
  user.SetPreviousDailyMission(now);

  if (_background) _background->color = {1, 1, 1, 0};
  if (_gaugeCanvasGroup) _gaugeCanvasGroup->alpha = 0;
  if (_tapToNext) _tapToNext->color = {1, 1, 1, 0};
  if (_background) Engine::Tween::Fade(*_background, kBackgroundAlpha, 0.25f);
  if (_gaugeCanvasGroup) Engine::Tween::Fade(*_gaugeCanvasGroup, 1, 0.25f);
  // The two fades run on their own for 0.25 seconds; the wait is slightly longer, so the gauges
  // start on a fully visible panel.
  co_await Engine::Seconds(0.3f);

  const float ratios[3] = {0.4f, 0.7f, 0.4f};
  // All three rows start together, each with its own coin flight.
  for (int i = 0; i < 3; ++i)
    if (ResultGauge* g = _gauges[size_t(i)]) g->Play(ratios[i], _coinFlyAnimations[size_t(i)]);
  // Waiting on them one after another takes as long as the slowest: a row that has already
  // finished is passed at once. The Ref lets a row that is gone end its wait too.
  for (int i = 0; i < 3; ++i) {
    Engine::Ref<ResultGauge> g(_gauges[size_t(i)]);
    co_await Engine::While([g] { return g.get() && g.get()->playing(); });
  }

  if (_tapToNext) {
    // From here on the handler set in Init accepts a tap.
    _tapToNext->SetEnabled(true);
    Engine::Tween::Fade(*_tapToNext, 1, 0.25f);
  }
  co_await Engine::While([this] { return !_nextTapped; });

  // Switched off at once, not faded, which also closes the gate to further taps during the
  // fade-out.
  if (_tapToNext) _tapToNext->SetEnabled(false);
  if (_gaugeCanvasGroup) Engine::Tween::Fade(*_gaugeCanvasGroup, 0, 0.25f);
  if (_background) Engine::Tween::Fade(*_background, 0, 0.25f);
  // Matches the fade time, so the objects are switched off only after they have become
  // transparent.
  co_await Engine::Seconds(0.25f);

  if (_tapToNext) _tapToNext->SetEnabled(false);
  if (_gaugeRoot) _gaugeRoot->SetActive(false);
  if (_background) _background->SetEnabled(false);
}

Object* BuildResultUi(Engine::Transform* parent) {
  Object* o = Build::Node(parent, "ResultUi", UiRect::Fill());
  auto& ui = o->AddComponent<ResultUi>();
  // The dimmer reaches past any screen the canvas is scaled to.
  ui._background = &Build::Image(&o->transform(), "Background", {.size = {4000, 6000}},
                                 {.color = {1, 1, 1, 0}, .raycastTarget = true});
  ui._background->SetEnabled(false);
  // The detector sits on the oversized background, so a tap counts wherever it lands on the
  // dimmer.
  ui._backgroundButton = &ui._background->gameObject().AddComponent<DownDetector>();

  Object* root = Build::Node(&o->transform(), "Gauges", {.position = {0, -40}, .size = {940, 620}});
  ui._gaugeRoot = root;
  ui._gaugeCanvasGroup = &root->AddComponent<Engine::CanvasGroup>();
  // Lets taps on the panel through to the background behind it, which holds the tap detector.
  ui._gaugeCanvasGroup->blocksRaycasts = false;
  PanelShadow(&root->transform(), {940, 620});
  Build::Image(&root->transform(), "Panel", UiRect::Fill(), {.color = kPanel, .sprite = Shapes::RoundedRect(56)});
  Build::Text(&root->transform(), "Header", {.anchor = {0.5f, 1}, .position = {0, -60}, .size = {940, 80}},
              Label(Text(LocalizationKey::resultDailyMissions, "DAILY MISSIONS"), 54, kNavy));
  const Color iconColors[3] = {{0.93f, 0.3f, 0.35f, 1}, {0.2f, 0.5f, 0.95f, 1}, {1, 1, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    // Rows sit at y = -190, -340 and -490; at a height of 130 and a step of 150 they leave gaps of
    // 20.
    Object* row = Build::Node(&root->transform(), "Mission",
                              {.anchor = {0.5f, 1}, .position = {0, -190 - i * 150.0f}, .size = {860, 130}});
    Engine::Transform* r = &row->transform();
    auto& g = row->AddComponent<ResultGauge>();
    Build::Image(r, "RowPlate", UiRect::Fill(), {.color = {0.94f, 0.95f, 0.98f, 1}, .sprite = Shapes::RoundedRect(36)});
    // The car sprite is a placeholder that Init replaces, but the tint stays as set here by row.
    // White leaves the coin sprite in its own colours.
    g._iconImage = &Build::Image(r, "Icon", {.anchor = {0, 0.5f}, .position = {70, 0}, .size = {92, 92}},
                                 {.color = iconColors[i], .sprite = PlayScreenIcons::Car()});
    g._carIconSprite = PlayScreenIcons::Car();
    g._parkIconSprite = PlayScreenIcons::Park();
    g._coinIconSprite = Rewards::Icons::Coin();
    Engine::UI::TextDef missionText = Label("", 36, kNavy);
    missionText.alignment = Engine::UI::TextAnchor::MiddleLeft;
    g._gaugeText = &Build::Text(r, "Text", {.anchor = {0, 1}, .pivot = {0, 0.5f}, .position = {130, -34}, .size = {520, 50}},
                                missionText);
    // Anchored to a point, not stretched, so its sizeDelta is its real width, which baseWidth()
    // relies on.
    auto& base = Build::Image(r, "Base", {.anchor = {0, 0}, .pivot = {0, 0.5f}, .position = {130, 36}, .size = {520, 30}},
                              {.color = kTrack, .sprite = Shapes::RoundedRect(15)});
    g._gaugeBaseTransform = &Engine::GetRectTransform(base.gameObject());
    // Starts at width 0 with its pivot on the left edge, so changing the width makes it grow to
    // the right.
    auto& bar = Build::Image(&base.transform(), "Bar", {.anchor = {0, 0.5f}, .pivot = {0, 0.5f}, .size = {0, 30}},
                             {.color = {0.3f, 0.8f, 0.4f, 1}, .sprite = Shapes::RoundedRect(15)});
    g._gaugeTransform = &Engine::GetRectTransform(bar.gameObject());
    g._coinImage = &Build::Image(r, "Coin", {.anchor = {1, 0.5f}, .position = {-150, 0}, .size = {72, 72}},
                                 {.sprite = Rewards::Icons::Coin()});
    g._coinAmountText = &Build::Text(r, "Amount", {.anchor = {1, 0.5f}, .position = {-60, 0}, .size = {110, 60}},
                                     Label("+0", 40, {0.6f, 0.38f, 0.02f, 1}));
    // Shares the right end of the row with the coin and its amount; Init shows either the check or
    // those two.
    g._checkMark = &Build::Image(r, "Check", {.anchor = {1, 0.5f}, .position = {-100, 0}, .size = {84, 84}},
                                 {.sprite = PlayScreenIcons::Check()});
    g._checkMark->SetEnabled(false);
    ui._gauges[size_t(i)] = &g;
  }
  // A child of the panel's node, so it fades with the group and goes away when that node is
  // switched off.
  ui._tapToNext = &Build::Text(&root->transform(), "TapToNext", {.anchor = {0.5f, 0}, .position = {0, -90}, .size = {900, 90}},
                               Label(Text(LocalizationKey::tapToNext, "Tap to continue"), 60, {1, 1, 1, 0}));
  ui._tapToNext->SetEnabled(false);
  // Coins fly over everything else of the screen.
  for (int i = 0; i < 3; ++i) ui._coinFlyAnimations[size_t(i)] = BuildCoinFlight(&o->transform(), "FlyCoins", 20);
  // The panel's node is switched off, not the overlay object, so the ResultUi component itself
  // stays active.
  root->SetActive(false);
  return o;
}

}  // namespace Bayline
