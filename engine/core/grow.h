#pragma once
// Storage that is refilled every frame (a line's smoothed points, its ribbon's vertices) grows
// by doubling, as push_back does: reserve(n) alone grows to exactly n, so a list that gets a
// few items longer on every drag event would be reallocated on every one.
#include <algorithm>
#include <vector>

namespace Engine {

/// Makes room for `count` items, at least doubling the capacity when it has to grow.
template <class T>
void ReserveGrowing(std::vector<T>& v, size_t count) {
  if (v.capacity() < count) v.reserve(std::max(count, v.capacity() * 2));
}

}  // namespace Engine
