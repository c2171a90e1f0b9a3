/*
 * Answers questions about the screen, language, network, data folder and linked SDL version.
 * Language and reachability can be forced through two file-level values, which are consulted
 * before the defaults. The screen comes from the open window when there is one, and language and
 * data path are worked out from environment variables on each call.
 */
#include "engine/platform/platform.h"

#include <SDL_version.h>

#include <cstdlib>

#include "engine/platform/window.h"
#include "engine/render/camera.h"

namespace Engine {
namespace {
SystemLanguage gOverride = SystemLanguage::Unknown;
// -1 means nothing was forced, 0 forced offline and 1 forced online; only 0 changes the answer.
int gReach = -1;
}  // namespace

Platform::ScreenFacts Platform::Screen() {
  if (const Window* w = Window::current()) {
    Vec2 d = w->drawableSize();
    return {int(d.x), int(d.y), w->dpi()};
  }
  return {int(Camera::screenSize.x), int(Camera::screenSize.y), headlessDpi};
}

SystemLanguage Platform::ParseLanguage(const std::string& code) {
  auto starts = [&](const char* p) { return code.rfind(p, 0) == 0; };
  // The longer Chinese prefixes must come before the bare zh test, which would catch them all.
  // zh_CN.UTF-8 matches by its start and gives ChineseSimplified.
  if (code == "cn" || starts("zh_CN") || starts("zh-CN") || starts("zh_SG") || starts("zh-Hans"))
    return SystemLanguage::ChineseSimplified;
  if (starts("zh_TW") || starts("zh-TW") || starts("zh_HK") || starts("zh-Hant")) return SystemLanguage::ChineseTraditional;
  if (starts("zh")) return SystemLanguage::Chinese;
  if (starts("ja")) return SystemLanguage::Japanese;
  if (starts("ko")) return SystemLanguage::Korean;
  if (starts("en") || code == "C" || code == "POSIX") return SystemLanguage::English;
  return SystemLanguage::Unknown;
}

SystemLanguage Platform::systemLanguage() {
  if (gOverride != SystemLanguage::Unknown) return gOverride;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable that is set and not empty decides, even when it parses to Unknown: with
    // LC_ALL=fr_FR, LANG is not read.
    if (const char* v = std::getenv(var); v && *v) return ParseLanguage(v);
  }
  return SystemLanguage::English;
}
void Platform::OverrideLanguage(SystemLanguage lang) { gOverride = lang; }

NetworkReachability Platform::internetReachability() {
  if (gReach == 0) return NetworkReachability::NotReachable;
  // The desktop build treats the machine as online unless told otherwise.
  return NetworkReachability::ReachableViaLocalAreaNetwork;
}
void Platform::OverrideReachability(bool reachable) { gReach = reachable ? 1 : 0; }

std::string Platform::DefaultDataPath() {
  const std::string app = name.empty() ? std::string("app") : name;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/" + app;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/" + app;
  return "./" + app + "-data";
}

}  // namespace Engine

namespace Engine {
std::string Platform::EngineVersion() {
  SDL_version v;
  SDL_GetVersion(&v);
  return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}
}  // namespace Engine
