/*
 * Keeps a list of coloured hint lines on the ground plane: AddLine drops each point's height, and
 * GetLine hands out a copy.
 */
#include "level/hint.h"

namespace Bayline {

Hint::Line Hint::GetLine(int index) const {
  if (index < 0 || index >= int(_lines.size())) return {};
  return _lines[size_t(index)];
}

void Hint::AddLine(const Engine::Color& color, const std::vector<Engine::Vec3>& points) {
  Line line;
  line.color = color;
  line.points.reserve(points.size());
  for (const auto& p : points) line.points.emplace_back(p.x, p.z);
  _lines.push_back(std::move(line));
}

}  // namespace Bayline
