#pragma once
// The flat ribbon a drawn route is shown with: constant width, mitred corners, round caps.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core.h"

namespace Engine {
class Mesh;
}

namespace Bayline {

/// Look of a ribbon, as authored on the route-line template.
struct PathMeshSettings {
  float width = 0.5f;          // world units
  float vPerMeter = 1.0f;      // texture v per world unit along the line
  float vBegin = 0.0f;         // v at the first point (unless randomVBegin)
  float uBegin = 0.0f;         // u on the left edge
  float uEnd = 1.0f;           // u on the right edge
  float normalBend = 0.0f;     // how far edge normals lean outward (0: straight up)
  int endRoundingDivision = 8; // triangles per round cap; caps only from 2 on
  bool looped = false;         // closed line, no caps
  bool randomVBegin = false;   // start v at a random value in [0, 1]
};

/// Builds ribbon meshes. Keeps no per-line state besides its random source, so one
/// generator can serve many lines; the output lists are cleared and refilled, so their
/// storage is reused from one rebuild to the next.
///
/// Only x and z of the points are used: the ribbon lies in the plane y = 0 of its object.
/// Layout for N points: N rows of two vertices (left, right; N + 1 rows when looped), then
/// the start cap and the end cap, each a centre vertex, a side vertex and one vertex per
/// cap triangle.
class PathMeshGenerator {
 public:
  PathMeshSettings settings;

  /// Fills the lists with the ribbon of `points` (at least 2; fewer give empty lists).
  void GenerateMesh(std::vector<Engine::Vec3>& positionsOut, std::vector<Engine::Vec2>& uvOut,
                    std::vector<Engine::Vec3>& normalsOut, std::vector<uint32_t>& indicesOut,
                    std::span<const Engine::Vec3> points);

  /// Rebuilds `mesh` in place (vertices, UV channel 0, normals, sub-mesh 0) and marks it
  /// changed. Reuses the mesh's own storage: no allocation once it has held a line as long.
  void Build(Engine::Mesh& mesh, std::span<const Engine::Vec3> points);

  /// Number of vertices and triangle indices GenerateMesh produces for `pointCount` points.
  size_t VertexCount(size_t pointCount) const;
  size_t IndexCount(size_t pointCount) const;

  /// Seeds the source of randomVBegin (tests and replays want it fixed).
  void SetRandomSeed(uint32_t seed) { randomState_ = seed ? seed : 1u; }

 private:
  bool HasCaps() const { return !settings.looped && settings.endRoundingDivision >= 2; }
  float NextRandom01();
  void RoundEnd(std::vector<Engine::Vec3>& positionsOut, std::vector<Engine::Vec2>& uvOut,
                std::vector<Engine::Vec3>& normalsOut, std::vector<uint32_t>& indicesOut,
                Engine::Vec3 end, Engine::Vec3 previous, float endMeter, bool isBeginning) const;

  uint32_t randomState_ = 0x9E3779B9u;
};

}  // namespace Bayline
