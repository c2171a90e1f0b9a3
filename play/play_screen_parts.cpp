/*
 * Supplies the building blocks that the play screen's widgets share. Text and Remote reach into
 * the running Core and cope with its absence, so widgets can be built without one. The build
 * helpers create child objects under the given parent and return pointers to the components that
 * the caller wires up or changes later.
 */
#include "play/play_screen_parts.h"

#include "core/coin_counter.h"
#include "core/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "looks/reward_icons.h"
#include "presentation/localization_manager.h"

namespace Bayline::PlayScreen {

using Engine::Object;
using Engine::RectTransform;
using Engine::Vec2;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;

const RemoteSettings* Remote() { return Core::instance ? Core::instance->remoteSettings.get() : nullptr; }

std::string Text(const char* key, const char* fallback) {
  if (Core* core = Core::instance; core && core->localizationManager) {
    // An empty answer and the key itself both count as a missing text and give the fallback.
    std::string t = core->localizationManager->GetText(key);
    if (!t.empty() && t != key) return t;
  }
  return fallback;
}

std::string Format(std::string format, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string token = "{" + std::to_string(i) + "}";
    // The search goes on behind the inserted text, so an argument that contains its own token
    // cannot loop forever. "({0}/{1})" with 3 and 5 becomes "(3/5)".
    for (size_t at = format.find(token); at != std::string::npos; at = format.find(token, at + args[i].size()))
      format.replace(at, token.size(), args[i]);
  }
  return format;
}

Engine::UI::TextDef Label(std::string text, int size, const Engine::Color& color) {
  return {.text = std::move(text), .size = size, .color = color, .font = Localization::LanguageFont(), .wrap = false};
}

void PanelShadow(Engine::Transform* parent, Vec2 size, float alpha) {
  Build::Image(parent, "Shadow", {.position = {0, -14}, .size = size + Vec2{70, 70}},
               {.color = {0, 0, 0, alpha}, .sprite = Shapes::Shadow(36)});
}

RoundButtonParts RoundButton(Object* root, const Engine::Color& faceColor, Engine::SpritePtr icon,
                             const std::string& caption, float size) {
  // The shadow is made before the face so that it draws below. The face alone is set to take taps,
  // and icon and caption are its children, so they follow it.
  Build::Image(&root->transform(), "Shadow", {.position = {0, -10}, .size = {size * 1.3f, size * 1.3f}},
               {.color = {0, 0, 0, 0.45f}, .sprite = Shapes::SoftCircle()});
  auto& faceImage = Build::Image(&root->transform(), "Face", {.size = {size, size}},
                                 {.color = faceColor, .sprite = Shapes::RoundedRect(size * 0.3f), .raycastTarget = true});
  Object* face = &faceImage.gameObject();
  auto& button = Build::AddButton(*face, faceImage);
  auto& iconImage = Build::Image(&face->transform(), "Icon", {.position = {0, size * 0.1f}, .size = {size * 0.55f, size * 0.55f}},
                                 {.sprite = std::move(icon)});
  auto& text = Build::Text(&face->transform(), "Text", {.anchor = {0.5f, 0}, .position = {0, size * 0.16f}, .size = {size, size * 0.25f}},
                           Label(caption, int(size * 0.18f)));
  return {root, &faceImage, &iconImage, &text, &button};
}

CoinFlyAnimation* BuildCoinFlight(Engine::Transform* parent, const char* name, int coins) {
  Object* fly = Build::Node(parent, name, Engine::UI::UiRect::Fill());
  auto& anim = fly->AddComponent<CoinFlyAnimation>();
  anim._flyCoinsRoot = &Engine::GetRectTransform(*fly);
  // The coins are made once and wait inactive.
  anim._flyCoinStartRange = {260, 200};
  for (int i = 0; i < coins; ++i) {
    auto& coin = Build::Image(&fly->transform(), "FlyCoin", {.size = {84, 84}}, {.sprite = Rewards::Icons::Coin()});
    anim._flyCoins.push_back(&coin);
    coin.gameObject().SetActive(false);
  }
  return &anim;
}

}  // namespace Bayline::PlayScreen
