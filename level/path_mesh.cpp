#include "level/path_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/render.h"

namespace Bayline {

using Engine::Vec2;
using Engine::Vec3;

namespace {

// Unit vector from a to b in the ground plane; zero when the points (nearly) coincide.
// `distance` receives their horizontal distance.
inline Vec3 HorizontalDirection(const Vec3& a, const Vec3& b, float& distance) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  distance = std::sqrt(dx * dx + dz * dz);
  if (distance <= 1e-5f) return Vec3(0.0f);
  const float inv = 1.0f / distance;
  return Vec3(dx * inv, 0.0f, dz * inv);
}

Vec3 HorizontalDirection(const Vec3& a, const Vec3& b) {
  float unused;
  return HorizontalDirection(a, b, unused);
}

bool IsZero(const Vec3& v) { return v.x == 0.0f && v.z == 0.0f; }

// Normal leaning outward by `bend` along the horizontal vector (x, z): the unit vector of
// (x * bend, 1, z * bend). Every such vector the ribbon uses has one of two lengths (unit
// for the body, half a width for the caps) or is zero, so callers pass 1 / length for
// their length and the zero case falls back to straight up.
Vec3 TiltedUp(float x, float z, float bend, float invLength) {
  if (x == 0.0f && z == 0.0f) return Vec3(0.0f, 1.0f, 0.0f);
  return Vec3(x * bend * invLength, invLength, z * bend * invLength);
}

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
  Engine::ReserveGrowing(positionsOut, vertexCount);
  Engine::ReserveGrowing(uvOut, vertexCount);
  Engine::ReserveGrowing(normalsOut, vertexCount);
  Engine::ReserveGrowing(indicesOut, IndexCount(count));
  // The body is written through raw pointers: this runs on every drag event over several
  // hundred points, and per-element appends cost more than the geometry itself.
  positionsOut.resize(2 * rows);
  uvOut.resize(2 * rows);
  normalsOut.resize(2 * rows);
  indicesOut.resize(6 * (rows - 1));
  Vec3* pos = positionsOut.data();
  Vec2* uv = uvOut.data();
  Vec3* nrm = normalsOut.data();
  uint32_t* idx = indicesOut.data();

  const float halfWidth = s.width * 0.5f;
  const float invTilt = 1.0f / std::sqrt(1.0f + s.normalBend * s.normalBend);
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
    uv[2 * i] = Vec2(s.uBegin, v);
    uv[2 * i + 1] = Vec2(s.uEnd, v);

    size_t j = count;  // none
    if (i + 1 < count)
      j = i + 1;
    else if (s.looped)
      j = i + 1 - count;

    Vec3 next = prev;
    Vec3 q = p;
    if (j < count) {
      q = points[j];
      float distance;
      next = HorizontalDirection(p, q, distance);
      meter += distance;
      if (IsZero(next)) next = prev;
    }

    // Mitre: keep the edges parallel to both segments, but never further than 1 unit from
    // the centre line, so a hairpin does not throw a spike across the lot. prev and next
    // are unit vectors (or both zero), so |prev + next| = 2 sqrt((1 + prev.next) / 2): the
    // bisector's length gives the mitre's cosine without a second square root.
    const Vec3 b = prev + next;
    const float bLen = std::sqrt(b.x * b.x + b.z * b.z);
    Vec3 n;
    float offset;
    if (bLen > 1e-6f) {
      const float inv = 1.0f / bLen;
      n = Vec3(b.z * inv, 0.0f, -b.x * inv);
      offset = std::clamp(2.0f * halfWidth * inv, 0.0f, 1.0f);
    } else {
      // The line turns straight back: lay the row across the incoming segment.
      n = Vec3(prev.z, 0.0f, -prev.x);
      offset = halfWidth > 0.0f ? 1.0f : 0.0f;
    }

    pos[2 * i] = Vec3(p.x - n.x * offset, 0.0f, p.z - n.z * offset);
    pos[2 * i + 1] = Vec3(p.x + n.x * offset, 0.0f, p.z + n.z * offset);
    nrm[2 * i] = TiltedUp(-n.x, -n.z, s.normalBend, invTilt);
    nrm[2 * i + 1] = TiltedUp(n.x, n.z, s.normalBend, invTilt);

    if (i >= 1) {
      const uint32_t base = uint32_t(2 * i);
      uint32_t* t = idx + 6 * (i - 1);
      t[0] = base - 2;
      t[1] = base;
      t[2] = base - 1;
      t[3] = base - 1;
      t[4] = base;
      t[5] = base + 1;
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
  const float bentEdge = halfWidth * s.normalBend;
  const float invTilt = 1.0f / std::sqrt(1.0f + bentEdge * bentEdge);

  const uint32_t c = uint32_t(positionsOut.size());
  positionsOut.emplace_back(end.x, 0.0f, end.z);
  uvOut.emplace_back(uMid, vEnd);
  normalsOut.emplace_back(0.0f, 1.0f, 0.0f);

  const Vec3 dir = HorizontalDirection(previous, end);
  const Vec3 side(-dir.z * halfWidth, 0.0f, dir.x * halfWidth);
  positionsOut.emplace_back(end.x + side.x, 0.0f, end.z + side.z);
  uvOut.emplace_back(isBeginning ? s.uEnd : s.uBegin, vEnd);
  normalsOut.push_back(TiltedUp(side.x, side.z, s.normalBend, invTilt));

  for (int i = 0; i < division; ++i) {
    const float theta = float(i + 1) * Engine::Math::kPi / float(division);
    const float cs = std::cos(theta), sn = std::sin(theta);
    const Vec3 r(side.x * cs + side.z * sn, 0.0f, side.z * cs - side.x * sn);
    positionsOut.emplace_back(end.x + r.x, 0.0f, end.z + r.z);
    if (isBeginning)
      uvOut.emplace_back(uMid + uHalf * cs, vEnd - vReach * sn);
    else
      uvOut.emplace_back(uMid - uHalf * cs, vEnd + vReach * sn);
    normalsOut.push_back(TiltedUp(r.x, r.z, s.normalBend, invTilt));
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
