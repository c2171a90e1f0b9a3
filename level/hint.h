#pragma once
// Solution lines as they are authored: the level tools record a solved level's lines into a
// Hint and copy them into the template's hint lines. At run time the level reads its own
// `_hintLines` (Level::ShowHint); this asset is for making levels.
#include <vector>

#include "engine/core.h"

namespace Bayline {

class Hint {
 public:
  struct Line {
    Engine::Color color{1, 1, 1, 1};
    std::vector<Engine::Vec2> points;  // x: level x, y: level z
  };

  /// Hint points counted across every shown line between two coin bursts.
  static constexpr int kBurstSpacing = 10;
  /// Frames between two bursts of the trail.
  static constexpr int kFramesBetweenBursts = 3;
  /// Local height of a hint ribbon: under every drawn line.
  static constexpr float kRibbonHeight = 0.005f;

  std::vector<Line> _lines;

  static Hint Create() { return Hint{}; }
  int lineCount() const { return int(_lines.size()); }
  /// An empty line when `index` is out of range.
  Line GetLine(int index) const;
  /// Keeps the x and z of each point.
  void AddLine(const Engine::Color& color, const std::vector<Engine::Vec3>& points);
};

}  // namespace Bayline
