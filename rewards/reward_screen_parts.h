#pragma once
// Small pieces the reward screens share: localised texts and a canvas of their own.
#include <string>

#include "engine/core.h"

namespace Engine {
class Canvas;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Bayline::Rewards {

/// The text of `key` in the player's language, or `fallback` when there is no table (tools).
std::string LocalText(const char* key, const char* fallback);
/// A canvas object for a screen: scaled from 1080 x 1920, drawn at `sortingOrder`.
Engine::Canvas& MakeScreenCanvas(Engine::Object& o, int sortingOrder);

}  // namespace Bayline::Rewards
