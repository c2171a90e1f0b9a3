#pragma once
// The marks painted on parking spots, drawn in code: one picture per style and car colour,
// named "ParkingMarks/<Style>_<Colour>" ("ParkingMarks/Star_Blue"). The catalogue's parking
// skins refer to them by name.
#include <string>
#include <vector>

#include "engine/render.h"

namespace Bayline::ParkingMarks {

/// Pixels along each side of a mark.
inline constexpr int kSize = 128;
/// World size the sprites are authored for: a mark about 1.4 units across on a 2 x 3 spot.
inline constexpr float kPixelsPerUnit = kSize / 1.4f;

/// Every style, in the order they were designed ("Ring", "Star", ...).
std::vector<std::string> StyleNames();
/// The four sprite names of a style, in GameColor order (Red, Blue, Green, Yellow).
std::vector<std::string> SpriteNames(const std::string& style);
/// The sprite of that name, drawn on first use and shared afterwards; nullptr and a log line
/// for a name that is not a mark.
Engine::SpritePtr Get(const std::string& name);
/// Whether a mark has that name, without painting it; false and the same log line as Get for a
/// name that is not a mark.
bool Exists(const std::string& name);

}  // namespace Bayline::ParkingMarks
