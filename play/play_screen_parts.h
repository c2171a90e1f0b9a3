#pragma once
// Pieces the play screen's widgets share: its colours, localised texts, the soft panel shadow,
// the round button face and the coin flight into the counter.
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace Engine::UI {
class Button;
class Image;
class Text;
}  // namespace Engine::UI

namespace Bayline {

class CoinFlyAnimation;
class RemoteSettings;

namespace PlayScreen {

inline constexpr Engine::Color kNavy{0.09f, 0.13f, 0.27f, 1};
inline constexpr Engine::Color kPanel{1, 1, 1, 0.97f};
inline constexpr Engine::Color kGold{1, 0.78f, 0.18f, 1};
inline constexpr Engine::Color kTrack{0.85f, 0.88f, 0.93f, 1};
inline constexpr Engine::Color kWhite{1, 1, 1, 1};

const RemoteSettings* Remote();
/// The text of `key` in the player's language, or `fallback` when the table lacks it.
std::string Text(const char* key, const char* fallback);
/// "{0}" and "{1}" filled in, as the text tables and formats of the results screen write them.
std::string Format(std::string format, const std::vector<std::string>& args);

/// A label of the play screen: the language's font, one line that may run past its sides.
Engine::UI::TextDef Label(std::string text, int size, const Engine::Color& color = kWhite);

/// A soft shadow under a centred rounded panel of `size`; made before the panel so it draws below.
void PanelShadow(Engine::Transform* parent, Engine::Vec2 size, float alpha = 0.35f);

/// A round white button face with a coloured plate, its icon and a caption under the icon.
struct RoundButtonParts {
  Engine::Object* root;
  Engine::UI::Image* face;
  Engine::UI::Image* icon;
  Engine::UI::Text* text;
  Engine::UI::Button* button;
};
RoundButtonParts RoundButton(Engine::Object* root, const Engine::Color& faceColor, Engine::SpritePtr icon,
                             const std::string& caption, float size);

/// `coins` coins ready to fly from a point into the coin counter.
CoinFlyAnimation* BuildCoinFlight(Engine::Transform* parent, const char* name, int coins);

}  // namespace PlayScreen
}  // namespace Bayline
