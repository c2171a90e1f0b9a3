#pragma once
// Small conveniences used across the screens.
#include "engine/core.h"

namespace Bayline::Extensions {

/// Sets the layer of an object and of every object below it.
inline void ChangeLayerWithChildren(Engine::Object& self, int layer) { self.SetLayerRecursively(layer); }

/// Keeps red, green and blue and replaces alpha.
inline Engine::Color WithAlpha(Engine::Color c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace Bayline::Extensions
