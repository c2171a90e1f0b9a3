/*
 * Gathers screen quads for a flush and works out the order to draw them in. Adding only appends;
 * sorting builds a list of indices and leaves the quads where they are, so the list must be asked
 * for again after quads are added or removed.
 */
#include "engine/render/quad_batch.h"

#include <algorithm>

namespace Engine {

void QuadBatch::Add(const ScreenQuad& q) { quads_.push_back(q); }

void QuadBatch::AddRect(const Vec2& min, const Vec2& max, const Color& color, const Texture* texture,
                        const Vec4& uvRect, int order) {
  ScreenQuad q;
  q.pos[0] = {min.x, min.y};
  q.pos[1] = {min.x, max.y};
  q.pos[2] = {max.x, max.y};
  q.pos[3] = {max.x, min.y};
  q.uv[0] = {uvRect.x, uvRect.y};
  q.uv[1] = {uvRect.x, uvRect.w};
  q.uv[2] = {uvRect.z, uvRect.w};
  q.uv[3] = {uvRect.z, uvRect.y};
  q.color = color;
  q.texture = texture;
  q.order = order;
  quads_.push_back(q);
}

void QuadBatch::Clear() { quads_.clear(); }

std::vector<uint32_t>& QuadBatch::sortedIndices() {
  order_.resize(quads_.size());
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // std::sort with the index as the last key keeps insertion order without stable_sort's buffer.
  std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
    // Quads with orders 1, 0, 1 give the indices 1, 0, 2.
    if (quads_[a].order != quads_[b].order) return quads_[a].order < quads_[b].order;
    return a < b;
  });
  return order_;
}

}  // namespace Engine
