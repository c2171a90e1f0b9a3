#pragma once
// Screen-space textured quads, for the UI pass. Quads are sorted by `order` (ties keep the
// order they were added in), then consecutive quads with the same texture and clip rectangle
// are drawn in one call.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

class Texture;

struct ScreenQuad {
  /// Corners in target pixels, origin bottom-left: bottom-left, top-left, top-right, bottom-right.
  Vec2 pos[4];
  Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Color color{1, 1, 1, 1};
  const Texture* texture = nullptr;  // null: white
  int order = 0;
  /// Clip rectangle in target pixels (x, y, width, height); only used when `clip` is set.
  bool clip = false;
  Vec4 clipRect{0, 0, 0, 0};
};

class QuadBatch {
 public:
  void Add(const ScreenQuad& q);
  /// An axis-aligned rectangle; uvRect is (min u, min v, max u, max v).
  void AddRect(const Vec2& min, const Vec2& max, const Color& color, const Texture* texture = nullptr,
               const Vec4& uvRect = {0, 0, 1, 1}, int order = 0);
  size_t size() const { return quads_.size(); }
  bool empty() const { return quads_.empty(); }
  void Clear();

  // Internal: read by the renderer when it flushes.
  std::vector<ScreenQuad>& quads() { return quads_; }
  std::vector<uint32_t>& sortedIndices();

 private:
  std::vector<ScreenQuad> quads_;
  std::vector<uint32_t> order_;
};

}  // namespace Engine
