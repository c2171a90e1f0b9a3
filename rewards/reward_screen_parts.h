#pragma once
// Small pieces the reward screens share: localised labels in the language's font, a canvas of
// their own in front of the core camera, and the tint of faded widgets.
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {
class Canvas;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Bayline::Rewards {

/// The text of `key` in the player's language, or `fallback` when there is no table (tools).
std::string LocalText(const char* key, const char* fallback);
/// A centred label showing `key`'s text in the language's font.
Engine::UI::Text& AddLocalLabel(Engine::Object& o, const char* key, const char* fallback, int fontSize,
                                const Engine::Color& color);
/// A plain label (figures) in the language's font.
Engine::UI::Text& AddFigureLabel(Engine::Object& o, const std::string& text, int fontSize, const Engine::Color& color);
/// A canvas object for a screen: scaled from 1080 x 1920, drawn at `sortingOrder`.
Engine::Canvas& MakeScreenCanvas(Engine::Object& o, int sortingOrder);

}  // namespace Bayline::Rewards
