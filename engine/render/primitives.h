#pragma once
// Simple meshes built in code: boxes and quads, with normals and UVs.
#include "engine/render/mesh.h"

namespace Engine::Primitives {

/// An axis-aligned box centred on the origin, 24 vertices (flat faces), UVs 0..1 per face.
MeshPtr Box(const Vec3& size = {1, 1, 1}, const Color& color = {1, 1, 1, 1});
/// A quad in the x-y plane centred on the origin, facing -z (towards a camera looking along +z).
MeshPtr Quad(const Vec2& size = {1, 1}, const Color& color = {1, 1, 1, 1});
/// A quad in the x-z plane centred on the origin, facing +y.
MeshPtr Plane(const Vec2& size = {10, 10}, const Color& color = {1, 1, 1, 1});

}  // namespace Engine::Primitives
