/*
 * Keeps a polyline and the ribbon mesh built from it, and connects that mesh to the object's
 * filter and renderer. New positions are stored and then passed through UpdateMesh, which creates
 * the mesh if needed, binds the components and runs the generator. Binding is repeated at several
 * entry points, so components added later are still picked up.
 */
#include "level/path_renderer.h"

#include <string>

#include "engine/core.h"

namespace Bayline {

void PathRenderer::TryInitialize() {
  // UpdateMesh calls back into this method, so _mesh must be set before the rebuild below; this
  // check then ends the recursion.
  if (_mesh) return;
  _mesh = std::make_shared<Engine::Mesh>();
  _mesh->name = "PathRendererMesh";
  _mesh->dynamic = true;
  BindRenderer();
  if (_positions.size() > 1) UpdateMesh();
}

void PathRenderer::BindRenderer() {
  if (!_meshFilter) _meshFilter = gameObject().GetComponent<Engine::MeshFilter>();
  if (!_meshRenderer) _meshRenderer = gameObject().GetComponent<Engine::MeshRenderer>();
  if (_meshFilter && _mesh && _meshFilter->mesh != _mesh) _meshFilter->mesh = _mesh;
  if (_meshRenderer && !_materialInstance) _materialInstance = _meshRenderer->material();
}

const Engine::MaterialPtr& PathRenderer::material() {
  BindRenderer();
  return _materialInstance;
}

void PathRenderer::OnEnable() {
  BindRenderer();
  if (_meshRenderer) _meshRenderer->SetEnabled(true);
}

// Mesh and positions stay untouched, so enabling again shows the same line without a rebuild.
void PathRenderer::OnDisable() {
  if (_meshRenderer) _meshRenderer->SetEnabled(false);
}

void PathRenderer::SetPositions(std::span<const Engine::Vec3> points) {
  lastUpdateTime = Engine::Time::time;
  if (points.size() < 2)
    Engine::Log::Warning("PathRenderer.SetPositions: a ribbon needs 2 points, got " +
                         std::to_string(points.size()));
  Engine::ReserveGrowing(_positions, points.size());
  _positions.assign(points.begin(), points.end());
  UpdateMesh();
}

void PathRenderer::ClearPositions() {
  if (_mesh) _mesh->Clear();
}

void PathRenderer::UpdateMesh() {
  TryInitialize();
  BindRenderer();
  // Copied on every rebuild, so a changed field shows from the next one, and values written
  // straight into the generator's settings are overwritten.
  PathMeshSettings& s = generator_.settings;
  s.width = _width;
  s.vPerMeter = _vPerMeter;
  s.vBegin = _vBegin;
  s.uBegin = _uBegin;
  s.uEnd = _uEnd;
  s.normalBend = _normalBend;
  s.endRoundingDivision = _endRoundingDivision;
  s.looped = _looped;
  s.randomVBegin = _randomVBegin;
  // Fewer than 2 points leave the mesh empty rather than half-built.
  generator_.Build(*_mesh, _positions);
}

Engine::Component* PathRenderer::CloneTo(Engine::Object& target) const {
  // The copy finds its own renderer and filter; the template's belong to the template.
  auto& c = target.AddComponent<PathRenderer>();
  // Only the look is copied: the stored positions and lastUpdateTime stay behind.
  c._width = _width;
  c._vPerMeter = _vPerMeter;
  c._vBegin = _vBegin;
  c._uBegin = _uBegin;
  c._uEnd = _uEnd;
  c._normalBend = _normalBend;
  c._endRoundingDivision = _endRoundingDivision;
  c._looped = _looped;
  c._randomVBegin = _randomVBegin;
  return &c;
}

}  // namespace Bayline
