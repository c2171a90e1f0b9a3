/*
 * Weighs offline updates against all counted updates to decide whether a no-connection overlay
 * should appear, and eases that overlay in and out. ManualUpdate feeds the two counters and moves
 * animCurrent toward animGoal. TryShow compares the counters and may call Show, which sets the
 * goal to 1, and a later update with a connection sets it back to 0. ApplyAnimation turns
 * animCurrent into opacity and scale.
 */
#include "shell/no_connection_window.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"

namespace Quillon {

void NoConnectionWindow::Init(int threshold) {
  animCurrent = 0;
  torrelance = threshold;
  ApplyAnimation();
}

void NoConnectionWindow::ManualUpdate() {
  // Closes 16 * deltaTime of the remaining gap, so a 1/64 s frame covers a quarter of it.
  animCurrent += (animGoal - animCurrent) * Engine::Time::deltaTime * 16;
  ApplyAnimation();
  if (Engine::Platform::internetReachability() != Engine::NetworkReachability::NotReachable) {
    ++connectedFrames;
    // Takes effect at the next update, because this one has already been eased and drawn.
    animGoal = 0;
  } else {
    ++disConnectedFrames;
  }
}

bool NoConnectionWindow::TryShow() {
  if (Engine::Platform::internetReachability() != Engine::NetworkReachability::NotReachable) return false;
  // 64-bit products: the counters grow for the whole run.
  long long a = (long long)disConnectedFrames * 100;
  // torrelance is a percentage of all counted updates. With 30, 4 offline out of 10 gives 400 >
  // 300 and shows, while 3 out of 10 gives 300 > 300 and does not.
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
    default: return "Can't load data\nCheck your connection";
  }
}

void NoConnectionWindow::Show() {
  blackScreenEnabled_ = true;
  if (view.frameTransform) view.frameTransform->gameObject().SetActive(true);
  animGoal = 1;
  if (view.text) view.text(MessageFor(int(Engine::Platform::systemLanguage())));
}

bool NoConnectionWindow::visible() const {
  return view.frameTransform && view.frameTransform->gameObject().activeSelf();
}

void NoConnectionWindow::ApplyAnimation() {
  if (view.blackScreen) view.blackScreen(blackScreenEnabled_, Engine::Color(0, 0, 0, animCurrent * 0.5f));
  if (view.frameTransform) view.frameTransform->SetLocalScale({animCurrent * 0.75f, animCurrent * 0.75f, 1});
  float t = Engine::Time::realtimeSinceStartup;
  if (view.icon) view.icon(Engine::Color((std::sin(Engine::Math::kPi * t) + 1) * 0.2f, 0, 0, 1));
  // The easing only approaches 0, hence the cut-off. The goal is tested too, or a window just
  // shown, with animCurrent still near 0, would be hidden at once.
  if (animGoal == 0 && animCurrent < 1.0f / 512) {
    blackScreenEnabled_ = false;
    if (view.blackScreen) view.blackScreen(false, Engine::Color(0, 0, 0, animCurrent * 0.5f));
    if (view.frameTransform) view.frameTransform->gameObject().SetActive(false);
  }
}

void RegisterNoConnectionWindowPrefab() {
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/NoConnectionWindow", [](Engine::Transform* parent) {
    Engine::Object* root = Engine::Object::Create("NoConnectionWindow", parent);
    auto& w = root->AddComponent<NoConnectionWindow>();
    Engine::Object* frame = Engine::Object::Create("Frame", &root->transform());
    w.view.frameTransform = &frame->transform();
    return root;
  });
}

}  // namespace Quillon
