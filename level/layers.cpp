#include "level/layers.h"

#include "engine/physics.h"

namespace Bayline::Layers {

void SetupCollisionMatrix(Engine::PhysicsWorld& world) {
  const int ours[] = {Ground, Car, CarTouch, Goal, Block, Pole, StartLine, Item, Wall};
  // Our layers start apart from every layer, then the pairs the puzzle needs are switched on.
  for (int a : ours)
    for (int b = 0; b < Engine::PhysicsWorld::kLayerCount; ++b) world.SetLayerCollision(a, b, false);
  auto on = [&world](int a, int b) { world.SetLayerCollision(a, b, true); };
  on(Car, Ground);
  on(Car, Wall);
  on(Car, Car);
  on(Car, Block);
  on(Car, Pole);
  on(Car, Item);
  on(Car, Default);
  on(Block, Ground);
  on(Block, Wall);
  on(Block, Block);
  on(Block, Pole);
  on(Block, Default);
}

}  // namespace Bayline::Layers
