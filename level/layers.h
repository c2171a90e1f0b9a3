#pragma once
// The physics layers of a level and which of them touch. Everything that builds a level
// (templates, the loader, tests, tools) takes its layers from here.
#include <cstdint>

namespace Engine {
class PhysicsWorld;
}

namespace Bayline::Layers {

constexpr int Default = 0;
/// Drawable ground: the colliders of the ground pieces. A line can only be drawn over these.
constexpr int Ground = 8;
/// A car's body (rigid body and body collider on the car's root).
constexpr int Car = 9;
/// A car's touch target (a trigger on a child of the car): pointer rays only, no contacts.
constexpr int CarTouch = 10;
/// Parking spots; never pushes a car.
constexpr int Goal = 11;
/// Movable blocks.
constexpr int Block = 12;
/// Pole slots (triggers) and the raised bollards.
constexpr int Pole = 13;
/// Start markers: pointer rays only.
constexpr int StartLine = 14;
/// Coin and key triggers.
constexpr int Item = 15;
/// Solid scenery that is not drawable ground (kerbs, walls). Cars bump into it, never crash.
constexpr int Wall = 16;

constexpr uint32_t Bit(int layer) { return 1u << unsigned(layer); }

/// What the owner's drawableLayerMask is in every shipped level.
constexpr uint32_t kDrawableLayerMask = Bit(Ground);
/// Layers a pointer ray should see to find cars and start markers.
constexpr uint32_t kPointerLayerMask = Bit(CarTouch) | Bit(StartLine) | Bit(Ground);

/// Sets the layer pairs that collide: cars touch ground, walls, cars, blocks, poles and items;
/// blocks touch ground, walls, blocks and poles; touch targets and start markers touch nothing;
/// goals touch nothing (the level also ignores each goal against each car).
void SetupCollisionMatrix(Engine::PhysicsWorld& world);

}  // namespace Bayline::Layers
