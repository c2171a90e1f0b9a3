#pragma once
// Checks a level template the way a player would find it: every goal colour has a car, every
// car stands on drawable ground, and drawing the hint lines clears it. Used by
// `bayline levels validate` and the tests.
#include <string>
#include <vector>

#include "engine/core.h"
#include "level/level_template.h"

namespace Bayline {

class LevelHost;

struct LevelValidation {
  /// Frames a level may take to be cleared by its hint lines (at 60 frames a second).
  static constexpr int kMaxFrames = 60 * 40;

  /// The static checks only. Empty when they pass, else the first problem.
  static std::string CheckTemplate(const LevelTemplate& levelTemplate);
  /// Static checks, the framing check, then a headless run in a fresh app that draws the hint
  /// lines. Empty when the level was cleared, else what went wrong. `frames` receives the
  /// frames it took. A `challenge` level is framed with the challenge offer too.
  static std::string Validate(const LevelTemplate& levelTemplate, const std::string& name, int* frames = nullptr,
                              bool challenge = false);

  /// The screen shapes the framing is checked at (width over height).
  struct Aspect {
    const char* name;
    Engine::Vec2 pixels;
  };
  static const std::vector<Aspect>& Aspects();

  /// Frames the level of `host` (prepared) as the play screen does at each aspect, projects the
  /// corners of every car and goal and points along every hint line, and reports the first
  /// that falls under a play-screen control or off the screen (naming the level, aspect,
  /// object and control). With `challenge`, also with the challenge offer showing. Empty when
  /// all are clear. The host's framing is left as it was for the screen's own size.
  static std::string CheckFraming(LevelHost& host, const LevelTemplate& levelTemplate, const std::string& name,
                                  bool challenge);
};

}  // namespace Bayline
