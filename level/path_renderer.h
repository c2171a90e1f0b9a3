#pragma once
// Scene component that shows a polyline on the ground as a ribbon (a car's drawn route, an
// automatic car's route, a hint line). It rebuilds its mesh whenever its positions change.
#include <span>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"
#include "level/path_mesh.h"

namespace Bayline {

class PathRenderer : public Engine::Component {
 public:
  // Set in the route-line template.
  float _width = 0.5f;
  float _vPerMeter = 1.0f;
  float _vBegin = 0.0f;
  float _uBegin = 0.0f;
  float _uEnd = 1.0f;
  float _normalBend = 0.0f;
  int _endRoundingDivision = 8;
  bool _looped = false;
  bool _randomVBegin = false;
  /// Draws the ribbon; enabled and disabled with this component. Left empty, the mesh
  /// renderer and mesh filter of the same object are used.
  Engine::MeshRenderer* _meshRenderer = nullptr;
  Engine::MeshFilter* _meshFilter = nullptr;

  /// Engine time of the last SetPositions; the level layers its lines by it.
  float lastUpdateTime = 0.0f;

  void Awake() override { TryInitialize(); }
  void OnEnable() override;
  void OnDisable() override;
  Component* CloneTo(Engine::Object& target) const override;

  /// Creates the mesh once; rebuilds it when positions (more than one) are already present.
  void TryInitialize();
  /// Replaces the line (a copy of `points`; at least 2 for a visible ribbon) and rebuilds.
  void SetPositions(std::span<const Engine::Vec3> points);
  const std::vector<Engine::Vec3>& GetPositions() const { return _positions; }
  /// Empties the mesh; the stored positions stay until the next SetPositions.
  void ClearPositions();
  /// Rebuilds the mesh from the stored positions.
  void UpdateMesh();

  /// The ribbon mesh ("PathRendererMesh", flagged dynamic); null before TryInitialize.
  const Engine::MeshPtr& mesh() const { return _mesh; }
  /// The renderer's own material copy (null without a renderer); the level sets its colour.
  const Engine::MaterialPtr& material();
  /// The generator, for seeding its random v start.
  PathMeshGenerator& generator() { return generator_; }

 private:
  // Finds the renderer and filter when they were not set, and hands the mesh to the filter.
  // Done lazily because a copied object gets its components one by one.
  void BindRenderer();

  std::vector<Engine::Vec3> _positions;
  Engine::MeshPtr _mesh;
  Engine::MaterialPtr _materialInstance;
  PathMeshGenerator generator_;
};

}  // namespace Bayline
