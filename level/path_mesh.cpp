#include "level/path_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.h"

namespace Bayline {

using Engine::Vec2;
using Engine::Vec3;

namespace {

// Unit vector from a to b in the ground plane; zero when the points (nearly) coincide.
Vec3 HorizontalDirection(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len <= 1e-5f) return Vec3(0.0f);
  return Vec3(dx / len, 0.0f, dz / len);
}

float HorizontalDistance(const Vec3& a, const Vec3& b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

bool IsZero(const Vec3& v) { return v.x == 0.0f && v.z == 0.0f; }

Vec3 TiltedUp(float x, float z, float bend) { return glm::normalize(Vec3(x * bend, 1.0f, z * bend)); }

}  // namespace

float PathMeshGenerator::NextRandom01() {
  // xorshift32: cheap, and the ribbon's texture phase needs nothing better.
  uint32_t x = randomState_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  randomState_ = x;
  return float(x >> 8) * (1.0f / 16777215.0f);
}

size_t PathMeshGenerator::VertexCount(size_t pointCount) const {
  if (pointCount < 2) return 0;
  const size_t rows = pointCount + (settings.looped ? 1 : 0);
  const size_t caps = HasCaps() ? 2 * (size_t(settings.endRoundingDivision) + 2) : 0;
  return rows * 2 + caps;
}

size_t PathMeshGenerator::IndexCount(size_t pointCount) const {
  if (pointCount < 2) return 0;
  const size_t rows = pointCount + (settings.looped ? 1 : 0);
  const size_t caps = HasCaps() ? size_t(settings.endRoundingDivision) * 6 : 0;
  return rows * 6 - 6 + caps;
}

void PathMeshGenerator::GenerateMesh(std::vector<Vec3>& positionsOut, std::vector<Vec2>& uvOut,
                                     std::vector<Vec3>& normalsOut, std::vector<uint32_t>& indicesOut,
                                     std::span<const Vec3> points) {
  positionsOut.clear();
  uvOut.clear();
  normalsOut.clear();
  indicesOut.clear();
  const size_t count = points.size();
  if (count < 2) return;

  const PathMeshSettings& s = settings;
  const size_t rows = count + (s.looped ? 1 : 0);
  const size_t vertexCount = VertexCount(count);
  positionsOut.reserve(vertexCount);
  uvOut.reserve(vertexCount);
  normalsOut.reserve(vertexCount);
  indicesOut.reserve(IndexCount(count));

  const float halfWidth = s.width * 0.5f;
  const float vStart = s.randomVBegin ? NextRandom01() : s.vBegin;
  // "meter" is the distance along the line, offset so that meter * vPerMeter starts at
  // vStart. A zero vPerMeter would make that offset infinite; such a ribbon has one v.
  const bool flatV = s.vPerMeter == 0.0f;
  float meter = flatV ? 0.0f : vStart / s.vPerMeter;
  auto vAt = [&](float m) { return flatV ? vStart : m * s.vPerMeter; };

  Vec3 p = points[0];
  Vec3 prev = s.looped ? HorizontalDirection(points[count - 1], points[0])
                       : HorizontalDirection(points[0], points[1]);
  // Repeated points have no direction of their own. Rather than let a zero direction into
  // the mitre (a bulge of sqrt(2) at a repeated point, NaN where two zeros meet), a repeat
  // carries the direction it came in with, and a line that starts on repeats takes the
  // first direction it finds further on.
  for (size_t i = 0; IsZero(prev) && i + 1 < count; ++i) prev = HorizontalDirection(points[i], points[i + 1]);

  for (size_t i = 0; i < rows; ++i) {
    const float v = vAt(meter);
    uvOut.emplace_back(s.uBegin, v);
    uvOut.emplace_back(s.uEnd, v);

    size_t j = count;  // none
    if (i + 1 < count)
      j = i + 1;
    else if (s.looped)
      j = i + 1 - count;

    Vec3 next = prev;
    Vec3 q = p;
    if (j < count) {
      q = points[j];
      next = HorizontalDirection(p, q);
      meter += HorizontalDistance(p, q);
      if (IsZero(next)) next = prev;
    }

    // Mitre: keep the edges parallel to both segments, but never further than 1 unit from
    // the centre line, so a hairpin does not throw a spike across the lot.
    const float cosHalf = std::sqrt(std::max(0.0f, (1.0f + glm::dot(prev, next)) * 0.5f));
    float offset;
    if (cosHalf > 0.0f)
      offset = std::clamp(halfWidth / cosHalf, 0.0f, 1.0f);
    else
      offset = halfWidth > 0.0f ? 1.0f : 0.0f;

    const Vec3 b = prev + next;
    const float bLen = std::sqrt(b.x * b.x + b.z * b.z);
    Vec3 n;
    if (bLen > 1e-6f)
      n = Vec3(b.z / bLen, 0.0f, -b.x / bLen);
    else  // the line turns straight back: lay the row across the incoming segment
      n = Vec3(prev.z, 0.0f, -prev.x);

    positionsOut.emplace_back(p.x - n.x * offset, 0.0f, p.z - n.z * offset);
    positionsOut.emplace_back(p.x + n.x * offset, 0.0f, p.z + n.z * offset);
    normalsOut.push_back(TiltedUp(-n.x, -n.z, s.normalBend));
    normalsOut.push_back(TiltedUp(n.x, n.z, s.normalBend));

    if (i >= 1) {
      const uint32_t base = uint32_t(2 * i);
      indicesOut.insert(indicesOut.end(), {base - 2, base, base - 1, base - 1, base, base + 1});
    }
    p = q;
    prev = next;
  }

  if (HasCaps()) {
    RoundEnd(positionsOut, uvOut, normalsOut, indicesOut, points[0], points[1], 0.0f, true);
    RoundEnd(positionsOut, uvOut, normalsOut, indicesOut, points[count - 1], points[count - 2],
             vAt(meter), false);
  }
}

// The cap's side vertex sits on the body's edge vertex with the same u, so the fan closes
// the ribbon without a seam; the fan sweeps from that side through the outward direction
// to the other side.
void PathMeshGenerator::RoundEnd(std::vector<Vec3>& positionsOut, std::vector<Vec2>& uvOut,
                                 std::vector<Vec3>& normalsOut, std::vector<uint32_t>& indicesOut,
                                 Vec3 end, Vec3 previous, float vEnd, bool isBeginning) const {
  const PathMeshSettings& s = settings;
  const int division = s.endRoundingDivision;
  const float halfWidth = s.width * 0.5f;
  const float uMid = (s.uBegin + s.uEnd) * 0.5f;
  const float uHalf = (s.uEnd - s.uBegin) * 0.5f;
  const float vReach = s.vPerMeter * s.width * 0.5f;

  const uint32_t c = uint32_t(positionsOut.size());
  positionsOut.emplace_back(end.x, 0.0f, end.z);
  uvOut.emplace_back(uMid, vEnd);
  normalsOut.emplace_back(0.0f, 1.0f, 0.0f);

  const Vec3 dir = HorizontalDirection(previous, end);
  const Vec3 side(-dir.z * halfWidth, 0.0f, dir.x * halfWidth);
  positionsOut.emplace_back(end.x + side.x, 0.0f, end.z + side.z);
  uvOut.emplace_back(isBeginning ? s.uEnd : s.uBegin, vEnd);
  normalsOut.push_back(TiltedUp(side.x, side.z, s.normalBend));

  for (int i = 0; i < division; ++i) {
    const float theta = float(i + 1) * Engine::Math::kPi / float(division);
    const float cs = std::cos(theta), sn = std::sin(theta);
    const Vec3 r(side.x * cs + side.z * sn, 0.0f, side.z * cs - side.x * sn);
    positionsOut.emplace_back(end.x + r.x, 0.0f, end.z + r.z);
    if (isBeginning)
      uvOut.emplace_back(uMid + uHalf * cs, vEnd - vReach * sn);
    else
      uvOut.emplace_back(uMid - uHalf * cs, vEnd + vReach * sn);
    normalsOut.push_back(TiltedUp(r.x, r.z, s.normalBend));
    indicesOut.insert(indicesOut.end(), {c, c + uint32_t(i) + 1, c + uint32_t(i) + 2});
  }
}

void PathMeshGenerator::Build(Engine::Mesh& mesh, std::span<const Vec3> points) {
  if (mesh.subMeshCount() < 1) mesh.SetSubMeshCount(1);
  mesh.colors.clear();
  for (int i = 1; i < mesh.subMeshCount(); ++i) mesh.subMeshes[size_t(i)].clear();
  GenerateMesh(mesh.vertices, mesh.uv, mesh.normals, mesh.triangles(), points);
  mesh.MarkChanged();
}

}  // namespace Bayline
