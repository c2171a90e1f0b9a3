/*
 * Tracks how often the device is offline and draws the overlay that says so. ManualUpdate counts
 * each call as connected or disconnected and eases animCurrent towards animGoal; TryShow weighs
 * the two counts and opens the window through Show. ApplyAnimation turns animCurrent into the
 * dimmer's alpha, the frame's scale and the icon's colour, and switches the widgets off once the
 * window has closed. The drawing goes through the callbacks in view, which the registered prefab
 * binds to its widgets, and unbound ones are skipped.
 */
#include "core/no_connection_window.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "presentation/localization_manager.h"

namespace Quillon {

// The threshold is a percentage. With the goal at 0, the ApplyAnimation call goes straight to its
// closing branch and hides everything. The frame counts and the goal are not reset here.
void NoConnectionWindow::Init(int threshold) {
  animCurrent = 0;
  torrelance = threshold;
  ApplyAnimation();
}

void NoConnectionWindow::ManualUpdate() {
  // Covers a fixed part of the remaining distance per call: at 60 frames a second that is 16/60,
  // about 0.27, so opening runs 0, 0.27, 0.46 and so on towards 1.
  animCurrent += (animGoal - animCurrent) * Engine::Time::deltaTime * 16;
  ApplyAnimation();
  // A returning connection closes the window by itself. A lost one only adds to the count; opening
  // is left to TryShow.
  if (Engine::Platform::internetReachability() != Engine::NetworkReachability::NotReachable) {
    ++connectedFrames;
    animGoal = 0;
  } else {
    ++disConnectedFrames;
  }
}

bool NoConnectionWindow::TryShow() {
  if (Engine::Platform::internetReachability() != Engine::NetworkReachability::NotReachable) return false;
  // 64-bit products: the counters grow for the whole run.
  long long a = (long long)disConnectedFrames * 100;
  // Compares shares without dividing, so zero counted frames give 0 > 0 and no window. With a
  // threshold of 30, 40 disconnected frames out of 100 give 4000 > 3000 and the window opens;
  // exactly 30 would not. At the default of 100 the left side can never be larger, so Init has to
  // set a lower value.
  long long b = (long long)torrelance * (connectedFrames + disConnectedFrames);
  Engine::Log::Info("CheckConnection : " + std::to_string(a) + " <> " + std::to_string(b));
  if (a > b) {
    Show();
    return true;
  }
  return false;
}

std::string NoConnectionWindow::MessageFor(int lang) {
  switch (Engine::SystemLanguage(lang)) {
    case Engine::SystemLanguage::Japanese: return "データを読み込めません\n接続を確認してください";
    case Engine::SystemLanguage::Chinese:
    case Engine::SystemLanguage::ChineseSimplified: return "读取数据失败\n请检查您的网络连接状态";
    // Any language not listed above gets the English text.
    default: return "Can't load data\nCheck your connection";
  }
}

// Activates the frame at its current scale and leaves the growing to later ManualUpdate calls. The
// dimmer also comes on with the next ApplyAnimation. The message is looked up on each showing, so
// a changed device language is picked up.
void NoConnectionWindow::Show() {
  blackScreenEnabled_ = true;
  if (view.frameTransform) view.frameTransform->gameObject().SetActive(true);
  animGoal = 1;
  if (view.text) view.text(MessageFor(int(Engine::Platform::systemLanguage())));
}

// Stays true while the window shrinks, until ApplyAnimation deactivates the frame.
bool NoConnectionWindow::visible() const {
  return view.frameTransform && view.frameTransform->gameObject().activeSelf();
}

void NoConnectionWindow::ApplyAnimation() {
  if (view.blackScreen) view.blackScreen(blackScreenEnabled_, Engine::Color(0, 0, 0, animCurrent * 0.5f));
  if (view.frameTransform) view.frameTransform->SetLocalScale({animCurrent * 0.75f, animCurrent * 0.75f, 1});
  float t = Engine::Time::realtimeSinceStartup;
  // The red swings between 0 and 0.4 with a period of two seconds.
  if (view.icon) view.icon(Engine::Color((std::sin(Engine::Math::kPi * t) + 1) * 0.2f, 0, 0, 1));
  // Easing nears zero without landing on it, so closing ends at a cut-off: from 1 at 60 frames a
  // second that takes about 21 calls. The test of animGoal keeps a window that Show has just
  // opened, with animCurrent still 0, from being switched off again.
  if (animGoal == 0 && animCurrent < 1.0f / 512) {
    blackScreenEnabled_ = false;
    if (view.blackScreen) view.blackScreen(false, Engine::Color(0, 0, 0, animCurrent * 0.5f));
    if (view.frameTransform) view.frameTransform->gameObject().SetActive(false);
  }
}

namespace {
using Engine::Color;
using Engine::Vec2;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;

/// A Wi-Fi fan of three arcs over a dot, struck through by a diagonal bar with a clear gap
/// around it: the picture players know for "no network". White, tinted by the pulsing colour.
Engine::SpritePtr NoSignalIcon() {
  // Painted on the first call and reused while the stored sprite is set.
  static Engine::RunValue<Engine::SpritePtr> sprite;
  if (!sprite.value) sprite.value = Shapes::ToSprite(
      Shapes::Paint(192,
                    [](Vec2 p, float px) {
                      const Vec2 base{0, -0.58f};
                      const float fan = 0.8f;  // half the fan's opening, in radians
                      float d = Shapes::CircleDistance(p, base, 0.14f);
                      // The smallest of the distances joins the dot and the three arcs into one
                      // shape.
                      for (float r : {0.44f, 0.84f, 1.24f}) d = std::min(d, Shapes::ArcDistance(p, base, r, fan, 0.09f));
                      const Vec2 a{-0.78f, 0.72f}, b{0.78f, -0.82f};
                      // The same segment is measured twice: the wide one cuts a band out of the
                      // fan, the narrow one draws the bar inside it, and the difference in width
                      // is the clear gap.
                      float gap = Shapes::SegmentDistance(p, a, b, 0.2f);
                      float bar = Shapes::SegmentDistance(p, a, b, 0.085f);
                      float fanCover = Shapes::Coverage(d, px) * (1 - Shapes::Coverage(gap, px));
                      return Color{1, 1, 1, std::max(fanCover, Shapes::Coverage(bar, px))};
                    }),
      "no-connection-icon");
  return sprite.value;
}

// The frame is drawn at 0.75 of its size when fully shown (the window's animation), so it is
// laid out a third larger than it appears.
constexpr Vec2 kFrameSize{1040, 720};
const Color kFrameColor{1, 1, 1, 1};
const Color kTextColor{0.16f, 0.17f, 0.2f, 1};

// Asks for the device's language on each call, so the result can change during a run.
std::string FontForSystemLanguage() {
  using Bayline::Localization::LocalizationManager;
  return LocalizationManager::FontFileNameFor(LocalizationManager::LanguageCode(Engine::Platform::systemLanguage()));
}
}  // namespace

void RegisterNoConnectionWindowPrefab() {
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/NoConnectionWindow", [](Engine::Transform* parent) {
    Engine::Object* root = Build::Node(parent, "NoConnectionWindow", UI::UiRect::Fill());
    auto& w = root->AddComponent<NoConnectionWindow>();

    // The dimmer takes every touch while it is on, so nothing under the window can be pressed.
    Engine::Ref<UI::Image> black =
        &Build::Image(&root->transform(), "BlackScreen", UI::UiRect::Fill(), {.color = {0, 0, 0, 0}, .raycastTarget = true});
    // Off until ApplyAnimation enables it through view.blackScreen; left on, it would swallow
    // touches even at zero alpha.
    black->SetEnabled(false);

    // At the full scale of 0.75 the 1040 x 720 frame appears as 780 x 540.
    Engine::Object* frame = Build::Node(&root->transform(), "Frame", {.size = kFrameSize});
    Build::Image(&frame->transform(), "Shadow", {.position = {0, -16}, .size = kFrameSize + Vec2{90, 90}},
                 {.color = {0, 0, 0, 0.45f}, .sprite = Shapes::Shadow(48)});
    Build::Image(&frame->transform(), "Panel", UI::UiRect::Fill(),
                 {.color = kFrameColor, .sprite = Shapes::RoundedRect(64), .raycastTarget = true});

    Engine::Ref<UI::Image> icon = &Build::Image(&frame->transform(), "Icon", {.anchor = {0.5f, 1}, .position = {0, -210}, .size = {260, 260}},
                                                {.color = {0.2f, 0, 0, 1}, .sprite = NoSignalIcon()});

    Engine::Ref<UI::Text> text = &Build::Text(
        &frame->transform(), "Text", {.anchor = {0.5f, 0}, .position = {0, 190}, .size = {kFrameSize.x - 100, 260}},
        {.size = 64, .color = kTextColor, .font = Engine::Font::Load(FontForSystemLanguage()), .lineSpacing = 1.15f});

    // The callbacks capture Refs and test them, so a call after a widget is destroyed does
    // nothing.
    w.view.blackScreen = [black](bool enabled, const Color& color) {
      if (auto* img = black.get()) {
        img->SetEnabled(enabled);
        img->color = color;
      }
    };
    w.view.icon = [icon](const Color& color) {
      if (auto* img = icon.get()) img->color = color;
    };
    w.view.text = [text](const std::string& message) {
      if (auto* t = text.get()) {
        // The message follows the device's language, and so does the font that can draw it.
        t->SetFont(Engine::Font::Load(FontForSystemLanguage()));
        t->SetText(message);
      }
    };
    w.view.frameTransform = &frame->transform();
    // Only the frame is switched off. The root, which carries the component, stays active.
    frame->SetActive(false);
    return root;
  });
}

}  // namespace Quillon
