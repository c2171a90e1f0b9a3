#pragma once
// Small building blocks shared by the skin, point and surprise screens: a canvas on the core
// camera, rounded panels and the big friendly buttons, and a few painted
// icons (lock, tick, arrow, cross, gift box).
#include <functional>
#include <string>

#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace Engine {
class Canvas;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline::Rewards::Kit {

/// A canvas object scaled from the 1080 x 1920 reference. It is placed on the core camera by
/// AttachToCoreCamera (at the screen's creation, once the core exists).
Engine::Canvas& MakeCanvas(const char* name, Engine::Transform* parent, int sortingOrder);
/// Puts `canvas` in front of the core camera, `planeOffset` beyond its near plane.
void AttachToCoreCamera(Engine::Canvas& canvas, float planeOffset);

/// The text of a key in the player's language (the key itself when there is no localisation).
std::string Text(const std::string& key);

/// A rounded panel: its colour, corner radius and whether a flat shadow lies under it.
struct PanelDef {
  Engine::Color color{1, 1, 1, 1};
  float radius = 40;
  bool shadow = true;
};
/// A rounded panel with a flat shadow under it: a node holding "Shadow" and "Face" (the image,
/// which takes touches so nothing under the panel is pressed).
Engine::Object* Panel(Engine::Transform* parent, const std::string& name, const Engine::UI::UiRect& rect,
                      const PanelDef& def);

/// A big friendly button: its face colour and an optional label in the language's font.
struct ButtonDef {
  Engine::Color color{1, 1, 1, 1};
  std::string text;
  int textSize = 48;
  /// The icon of a round button.
  Engine::SpritePtr icon;
};
/// A pill-shaped button with a label; `onClick` runs on every click.
Engine::UI::Button& PillButton(Engine::Transform* parent, const std::string& name, const Engine::UI::UiRect& rect,
                               const ButtonDef& def, std::function<void()> onClick);
/// A round button with an icon; the rectangle's width is its diameter.
Engine::UI::Button& RoundButton(Engine::Transform* parent, const std::string& name, const Engine::UI::UiRect& rect,
                                const ButtonDef& def, std::function<void()> onClick);

/// The face image of a button made by PillButton or RoundButton.
Engine::UI::Image* FaceOf(Engine::UI::Button& button);

/// The screen point at the centre of a widget (where a finger taps it).
Engine::Vec2 ScreenCenter(const Engine::Object& widget);

// Painted icons, white unless said otherwise (tint them through the image colour).
Engine::SpritePtr LockIcon();
Engine::SpritePtr TickIcon();
Engine::SpritePtr ArrowIcon();  // pointing right
Engine::SpritePtr CrossIcon();
Engine::SpritePtr ListIcon();   // a grid of level tiles
Engine::SpritePtr PlayIcon();   // the triangle of the watch-ad buttons
Engine::SpritePtr GiftIcon();   // a wrapped box with a bow, in colour
Engine::SpritePtr ChestIcon();  // a treasure chest with gold bands and a lock, in colour

}  // namespace Bayline::Rewards::Kit
