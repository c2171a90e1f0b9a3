#pragma once
// Checks a level template the way a player would find it: every goal colour has a car, every
// car stands on drawable ground, and drawing the hint lines clears it. Used by
// `bayline levels validate` and the tests.
#include <string>

#include "level/level_template.h"

namespace Bayline {

struct LevelValidation {
  /// Frames a level may take to be cleared by its hint lines (at 60 frames a second).
  static constexpr int kMaxFrames = 60 * 40;

  /// The static checks only. Empty when they pass, else the first problem.
  static std::string CheckTemplate(const LevelTemplate& levelTemplate);
  /// Static checks, then a headless run in a fresh app that draws the hint lines. Empty when
  /// the level was cleared, else what went wrong. `frames` receives the frames it took.
  static std::string Validate(const LevelTemplate& levelTemplate, const std::string& name, int* frames = nullptr);
};

}  // namespace Bayline
