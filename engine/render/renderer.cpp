/*
 * Draws meshes, sprites, one light's shadow map and overlay quads through OpenGL, and can skip
 * window frames whose inputs did not change. For each camera, in depth order, it binds a target,
 * collects and sorts visible items, fills the shadow map, clears, draws instanced batches and
 * flushes that camera's quads; the screen's own quads come last. Meshes are mirrored in a GPU
 * cache keyed by address and refreshed by version. Blend, cull, depth and program state is
 * remembered between calls, so changes must go through the setters or be followed by a cache
 * reset.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_texture.h"
#include "engine/render/screenshot.h"

namespace Engine {
namespace {

// ---------------------------------------------------------------------------------------------
// Shaders. One program draws every 3D material; uMode picks unlit, lit, or lit with shadows,
// which keeps program switches out of the frame and the shader count at three.

const char* kSceneVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUvST;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform vec4 uTexST;
uniform float uNormalBias;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 wp = m * vec4(aPos, 1.0);
  vec3 n = normalize(transpose(inverse(mat3(m))) * aNormal);
  vNormal = n;
  vec2 uv = aUv * iUvST.xy + iUvST.zw;
  vUv = uv * uTexST.xy + uTexST.zw;
  vColor = aColor * iColor;
  vShadow = uShadowMatrix * vec4(wp.xyz + n * uNormalBias, 1.0);
  gl_Position = uViewProj * wp;
}
)";

// The shadow factor dims only the light's share, never the ambient part: with strength 0.6 a fully
// shadowed point keeps 0.4 of the direct light. Points turned away from the light or outside the
// map skip the lookup and count as unshadowed. Soft mode averages four lookups, each 0.75 texel
// off the centre in x and y.
const char* kSceneFs = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
uniform sampler2D uMainTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform int uMode;          // 0 unlit, 1 lit, 2 lit with shadows, 3 lit with soft shadows
uniform vec3 uLightDir;     // the direction the light travels
uniform vec3 uLightColor;   // colour times intensity
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
out vec4 fragColor;
void main() {
  vec4 albedo = texture(uMainTex, vUv) * uColor * vColor;
  if (uMode == 0) { fragColor = albedo; return; }
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  float lit = 1.0;
  if (uMode >= 2 && ndl > 0.0) {
    vec3 c = vShadow.xyz / vShadow.w;
    if (c.x > 0.0 && c.x < 1.0 && c.y > 0.0 && c.y < 1.0 && c.z < 1.0) {
      float s;
      if (uMode == 3) {
        vec2 o = uShadowTexel * 0.75;
        s = 0.25 * (texture(uShadowMap, vec3(c.xy + vec2(-o.x, -o.y), c.z)) +
                    texture(uShadowMap, vec3(c.xy + vec2( o.x, -o.y), c.z)) +
                    texture(uShadowMap, vec3(c.xy + vec2(-o.x,  o.y), c.z)) +
                    texture(uShadowMap, vec3(c.xy + vec2( o.x,  o.y), c.z)));
      } else {
        s = texture(uShadowMap, c);
      }
      lit = mix(1.0, s, uShadowStrength);
    }
  }
  fragColor = vec4(albedo.rgb * (uAmbient + uLightColor * (ndl * lit)), albedo.a);
}
)";

// Uses the same attribute locations as the scene shader, so one vertex array per mesh and one
// BindInstances serve both passes.
const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

// Writes nothing itself; the depth test stores the fragment's depth, which is all the shadow map
// needs.
const char* kDepthFs = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Turns target pixels into clip space: on a target 800 wide, x = 0 maps to -1, 400 to 0 and 800 to
// 1.
const char* kQuadVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uTargetSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kQuadFs = R"(#version 300 es
precision mediump float;
uniform sampler2D uMainTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = texture(uMainTex, vUv) * vColor; }
)";

// A failed compile is logged and the shader name is still returned, so the link in Link fails too
// and logs its own message.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Log::Error(std::string("Renderer: shader compile failed: ") + log);
  }
  return s;
}

GLuint Link(const char* vs, const char* fs) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    Log::Error(std::string("Renderer: program link failed: ") + log);
  }
  // The program is linked by now; GL keeps a deleted shader alive until the program it is attached
  // to goes as well.
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// ---------------------------------------------------------------------------------------------

struct Vertex {
  float pos[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};
// The attribute pointers use this size as their stride: 12 + 12 + 8 + 4 bytes, with no padding.
static_assert(sizeof(Vertex) == 36);

// Fed to the shaders as attributes 4 to 9: four matrix columns, the tint, then uv scale (xy) and
// offset (zw). BindInstances relies on this layout, 64 + 16 + 16 bytes.
struct Instance {
  Mat4 model;
  Vec4 color;
  Vec4 uvST;
};
static_assert(sizeof(Instance) == 96);

struct QuadVertex {
  float pos[2];
  float uv[2];
  uint8_t color[4];
};

// Adding a half rounds to the nearest step: 0.5 becomes 128. Values outside 0..1 are clamped
// first, so an overbright colour stores 255 instead of wrapping round.
uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

struct GpuMesh {
  // Weak, so the cache never keeps a mesh alive, yet can tell that it died or that another mesh
  // now sits at its address.
  std::weak_ptr<Mesh> owner;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  // Allocated capacity, not bytes in use: a dynamic mesh may fill only part of it.
  size_t vboBytes = 0, iboBytes = 0;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // first index, index count per sub-mesh
  // Bounding sphere in mesh space, moved into world space for culling.
  Vec3 center{0};
  float radius = 0;
  bool dynamic = false;
  // The frame in which Upload was last asked for this mesh; SweepMeshes goes by it.
  uint64_t lastFrame = 0;
};

// A point p is on the inner side when dot(n, p) + d is zero or more.
struct Plane {
  Vec3 n;
  float d;
};

// A point is inside the clip volume when -w <= x, y, z <= w, so adding each of the first three
// matrix rows to the fourth, or subtracting it, gives one plane. Dividing by the normal's length
// makes d a world distance, which SphereVisible needs to compare with a radius; a zero normal is
// divided by 1 instead.
void ExtractPlanes(const Mat4& m, std::array<Plane, 6>& out) {
  // glm stores columns first, so a row is collected across the four columns.
  auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    float l = glm::length(Vec3(p[i]));
    out[size_t(i)] = {Vec3(p[i]) / (l > 0 ? l : 1), p[i].w / (l > 0 ? l : 1)};
  }
}

// Rejects a sphere only when it lies wholly behind one plane. One just outside a corner of the
// volume can still pass, which costs a needless draw but never loses a visible object.
bool SphereVisible(const std::array<Plane, 6>& planes, const Vec3& c, float r) {
  for (auto& p : planes)
    if (glm::dot(p.n, c) + p.d < -r) return false;
  return true;
}

// Length of the longest axis column: a model scaled by (1, 3, 2) gives 3, so its bounding sphere
// grows with the widest axis.
float MaxScale(const Mat4& m) {
  return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                             glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

struct OverlayEntry {
  int id;
  int order;
  Renderer::OverlayPass pass;
};
// Lives outside the renderer, so passes can be added before one exists and stay registered after
// Release.
std::vector<OverlayEntry>& Overlays() {
  static std::vector<OverlayEntry> v;
  return v;
}
int nextOverlayId = 1;

// Owns the single renderer: Acquire fills it, Release empties it.
std::unique_ptr<Renderer>& Instance_() {
  static std::unique_ptr<Renderer> r;
  return r;
}

}  // namespace

// =============================================================================================

struct Renderer::Impl {
  // Programs and their uniforms.
  GLuint scene = 0, depth = 0, quad = 0;
  struct {
    GLint viewProj, shadowMatrix, texST, normalBias, mainTex, shadowMap, color, mode, lightDir, lightColor,
        ambient, shadowStrength, shadowTexel;
  } su{};
  GLint depthViewProj = -1, quadTarget = -1, quadTex = -1;

  GLuint instanceVbo = 0;
  size_t instanceBytes = 0;
  GLuint quadVao = 0, quadVbo = 0, quadIbo = 0;
  size_t quadVboBytes = 0;
  size_t quadCapacity = 0;  // quads the index buffer covers

  // Shadow map.
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 0;
  // World size of one shadow texel, set by RenderShadows and read by DrawItems for the normal
  // offset.
  float shadowTexelWorld = 0;

  // Render-scale intermediate target.
  std::unique_ptr<RenderTexture> scaled;

  // Draw items hold pointers to these records while more meshes are added; that works because
  // unordered_map does not move its elements when it grows. Erasing does end a pointer, so records
  // are swept only after drawing.
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // One unit quad shared by every sprite; the sprite's matrix, tint and uv scale travel in the
  // instance data, so sprites with the same material and texture can share a draw.
  std::shared_ptr<Mesh> spriteQuad;
  MaterialPtr spriteMaterial;

  // Per-frame scratch, reused so a steady frame allocates nothing.
  struct DrawItem {
    GpuMesh* mesh;
    uint32_t range;
    const Material* mat;
    const Texture* tex;
    int queue;
    int sortingOrder;
    // Depth along the camera's forward axis, not the straight-line distance.
    float distance;
    bool receive;
    uint32_t seq;
    Instance inst;
  };
  // Holds the camera's visible items; RenderShadows appends its casters behind them for a while
  // and cuts them off again.
  std::vector<DrawItem> items;
  // Indices into items in drawing order, so the large items themselves are not moved by the sort.
  std::vector<uint32_t> order;
  std::vector<Instance> instances;
  std::vector<Camera*> cameras;
  std::vector<Vertex> vertexScratch;
  std::vector<uint32_t> indexScratch;
  std::vector<QuadVertex> quadScratch;
  QuadBatch overlayQuads;

  RenderStats stats;
  uint64_t frame = 0;

  // Cached GL state.
  int blend = -1, cull = -1, depthTest = -1, depthWrite = -1;
  GLuint boundProgram = 0;

  Impl() { Init(); }
  ~Impl() { Free(); }

  void Init();
  void Free();
  void UseProgram(GLuint p) {
    if (boundProgram != p) glUseProgram(p), boundProgram = p;
  }
  // Alpha mode mixes colour by the source alpha but adds up coverage in the target's own alpha.
  // The remaining case adds light to the colour and leaves the target's alpha untouched.
  void SetBlend(BlendMode m) {
    if (blend == int(m)) return;
    blend = int(m);
    if (m == BlendMode::Opaque) {
      glDisable(GL_BLEND);
    } else {
      glEnable(GL_BLEND);
      if (m == BlendMode::Alpha)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      else
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    }
  }
  void SetCull(CullMode m) {
    if (cull == int(m)) return;
    cull = int(m);
    if (m == CullMode::Off) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(m == CullMode::Back ? GL_BACK : GL_FRONT);
    }
  }
  void SetDepth(bool test, bool write) {
    if (depthTest != int(test)) {
      depthTest = int(test);
      if (test)
        glEnable(GL_DEPTH_TEST);
      else
        glDisable(GL_DEPTH_TEST);
    }
    if (depthWrite != int(write)) {
      depthWrite = int(write);
      glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
  }
  // -1 matches no mode and 0 no linked program, so the next call of each setter reaches GL. Needed
  // before a frame, as other code may have changed the state since the last one.
  void ResetStateCache() { blend = cull = depthTest = depthWrite = -1, boundProgram = 0; }

  GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
  void UploadInstances();
  void BindInstances(size_t first);
  bool EnsureShadowMap();

  bool BindTarget(const Camera& cam, RenderTexture* screenTarget, Vec2& size);
  /// `overlays`: the camera's overlay quads, already made (else the passes run now).
  void DrawCamera(Camera& cam, RenderTexture* screenTarget, bool runOverlays, QuadBatch* overlays = nullptr);
  void Collect(Camera& cam, const Mat4& viewProj, const Vec3& camPos, const Vec3& camFwd);
  bool RenderShadows(Camera& cam, Light& light, Mat4& shadowMatrix);
  void DrawItems(const Mat4& viewProj, const Mat4& shadowMatrix, bool shadows, Light* light);
  void FlushQuads(QuadBatch& batch, const Vec2& targetSize);
  void RunOverlays(const Camera* cam, const Vec2& targetSize, QuadBatch* made = nullptr);
  void DrawFrame(RenderTexture* screenTarget, bool overlaysMade);
  void SweepMeshes();
  // Forgets the records of meshes that are gone (and of meshes not drawn for a long while).
  // Every drawing path calls it, so a run that only ever draws thumbnails or screenshots keeps
  // no more records than one that draws a window.
  void SweepAfterDraw() {
    // Sweeps every 120 draws, or straight after this one when RenderCamera has asked for it.
    if (++drawsSinceSweep >= 120 || deadMeshesMayExist) {
      SweepMeshes();
      drawsSinceSweep = 0;
      deadMeshesMayExist = false;
    }
  }
  int drawsSinceSweep = 0;
  bool deadMeshesMayExist = false;

  // The draw decision (RenderFrameIfChanged): everything a frame's pixels depend on, written as
  // words, compared with what the last drawn frame was made of.
  std::vector<uint32_t> signature, drawnSignature;
  // False forces the next RenderFrameIfChanged to draw, whatever the signatures say.
  bool haveDrawnSignature = false;
  std::vector<QuadBatch> cameraOverlays;  // the overlay quads of each camera, computed once
  QuadBatch screenOverlay;
  void Put(uint32_t w) { signature.push_back(w); }
  void Put(int v) { Put(uint32_t(v)); }
  void Put(bool v) { Put(uint32_t(v)); }
  // Stores the exact bits, so the smallest change counts as a change. A NaN with the same bits
  // equals itself, where a float comparison would never match and would redraw every frame.
  void Put(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    Put(w);
  }
  // Both halves are kept, so versions and addresses that differ only in the upper 32 bits still
  // differ.
  void Put(uint64_t v) { Put(uint32_t(v)), Put(uint32_t(v >> 32)); }
  // Object pointers of other types land here and not in the bool overload, because C++ ranks the
  // conversion to void* above the one to bool.
  void Put(const void* p) { Put(uint64_t(reinterpret_cast<uintptr_t>(p))); }
  void Put(const Vec2& v) { Put(v.x), Put(v.y); }
  void Put(const Vec4& v) { Put(v.x), Put(v.y), Put(v.z), Put(v.w); }
  void Put(const Color& c) { Put(c.r), Put(c.g), Put(c.b), Put(c.a); }
  void Put(const Mat4& m) {
    for (int c = 0; c < 4; ++c) Put(Vec4(m[c]));
  }
  void PutTexture(const Texture* t);
  void PutMaterial(const Material* m);
  void PutQuads(QuadBatch& batch);
  void BuildSignature();
  void GatherCameras();
  uint64_t windowFramesDrawn = 0;
};

// Needs a current GL context. Programs, the instance buffer and the quad buffers are made here;
// the shadow map and the reduced-size target wait for their first use.
void Renderer::Impl::Init() {
  scene = Link(kSceneVs, kSceneFs);
  su.viewProj = glGetUniformLocation(scene, "uViewProj");
  su.shadowMatrix = glGetUniformLocation(scene, "uShadowMatrix");
  su.texST = glGetUniformLocation(scene, "uTexST");
  su.normalBias = glGetUniformLocation(scene, "uNormalBias");
  su.mainTex = glGetUniformLocation(scene, "uMainTex");
  su.shadowMap = glGetUniformLocation(scene, "uShadowMap");
  su.color = glGetUniformLocation(scene, "uColor");
  su.mode = glGetUniformLocation(scene, "uMode");
  su.lightDir = glGetUniformLocation(scene, "uLightDir");
  su.lightColor = glGetUniformLocation(scene, "uLightColor");
  su.ambient = glGetUniformLocation(scene, "uAmbient");
  su.shadowStrength = glGetUniformLocation(scene, "uShadowStrength");
  su.shadowTexel = glGetUniformLocation(scene, "uShadowTexel");
  // glUniform1i writes to the program in use, so the program is bound before its samplers are set.
  glUseProgram(scene);
  // Texture unit 0 is for colour and unit 1 for the shadow map. Samplers of different types may
  // not share a unit in a draw, even in a mode that never reads the shadow map.
  glUniform1i(su.mainTex, 0);
  glUniform1i(su.shadowMap, 1);

  depth = Link(kDepthVs, kDepthFs);
  depthViewProj = glGetUniformLocation(depth, "uViewProj");
  quad = Link(kQuadVs, kQuadFs);
  quadTarget = glGetUniformLocation(quad, "uTargetSize");
  quadTex = glGetUniformLocation(quad, "uMainTex");
  glUseProgram(quad);
  glUniform1i(quadTex, 0);
  // Leaves no program bound, which agrees with boundProgram starting at 0.
  glUseProgram(0);

  glGenBuffers(1, &instanceVbo);
  glGenVertexArrays(1, &quadVao);
  glGenBuffers(1, &quadVbo);
  glGenBuffers(1, &quadIbo);
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, pos));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, uv));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QuadVertex), (void*)offsetof(QuadVertex, color));
  // The index buffer binding is recorded in the vertex array, so it is made while quadVao is
  // bound; FlushQuads then only has to bind quadVao.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
  glBindVertexArray(0);

  // Front faces wind clockwise as seen in the game's left-handed frame; camera space keeps that
  // handedness and the projection does not mirror, so they are clockwise on screen too.
  glFrontFace(GL_CW);

  spriteQuad = std::make_shared<Mesh>();
  spriteQuad->name = "SpriteQuad";
  spriteQuad->vertices = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
  // No colours are given, so Upload fills in white and the instance tint alone colours a sprite.
  spriteQuad->normals.assign(4, Vec3(0, 0, -1));
  spriteQuad->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  spriteQuad->triangles() = {0, 1, 2, 0, 2, 3};
  // Stands in when a sprite renderer has no material of its own.
  spriteMaterial = Material::Create(Shader::Sprite, "Sprites-Default");
}

// Without a context there is nothing to call GL with, so the names are left alone.
void Renderer::Impl::Free() {
  if (!Gpu::HasContext()) return;
  for (auto& [k, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  meshes.clear();
  glDeleteProgram(scene);
  glDeleteProgram(depth);
  glDeleteProgram(quad);
  glDeleteBuffers(1, &instanceVbo);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteBuffers(1, &quadVbo);
  glDeleteBuffers(1, &quadIbo);
  // These two are made lazily and may still be 0.
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  if (shadowTex) glDeleteTextures(1, &shadowTex);
  scaled.reset();
}

// Returns the GPU record of a mesh, filling its buffers when its version has moved on since the
// last upload. Callers bind the record's vertex array themselves, as this leaves none bound after
// an upload.
GpuMesh* Renderer::Impl::Upload(const std::shared_ptr<Mesh>& meshPtr) {
  const Mesh* mesh = meshPtr.get();
  auto it = meshes.find(mesh);
  if (it == meshes.end()) {
    it = meshes.emplace(mesh, GpuMesh{}).first;
  } else if (it->second.owner.owner_before(meshPtr) || meshPtr.owner_before(it->second.owner)) {
    // A new mesh at the address of a dead one: start over.
    it->second.owner.reset();
    it->second.version = 0;
  }
  GpuMesh& g = it->second;
  // Stamped even when nothing is uploaded, so a mesh that is still in use does not age out of the
  // cache.
  g.lastFrame = frame;
  // The vertex array is checked too, so a new record is filled even if the mesh's version equals
  // the record's initial 0.
  if (g.version == mesh->version() && g.vao) return &g;
  g.owner = meshPtr;
  g.version = mesh->version();
  g.dynamic = mesh->dynamic;

  size_t n = mesh->vertices.size();
  // An optional array counts only when it has one entry per vertex. Otherwise the default stands
  // in (normal up, uv 0, white), so a short array is never read past its end.
  bool hasN = mesh->normals.size() == n, hasUv = mesh->uv.size() == n, hasC = mesh->colors.size() == n;
  vertexScratch.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Vertex& v = vertexScratch[i];
    const Vec3& p = mesh->vertices[i];
    v.pos[0] = p.x, v.pos[1] = p.y, v.pos[2] = p.z;
    Vec3 nn = hasN ? mesh->normals[i] : Vec3(0, 1, 0);
    v.normal[0] = nn.x, v.normal[1] = nn.y, v.normal[2] = nn.z;
    Vec2 uv = hasUv ? mesh->uv[i] : Vec2(0);
    v.uv[0] = uv.x, v.uv[1] = uv.y;
    Color c = hasC ? mesh->colors[i] : Color{1, 1, 1, 1};
    v.color[0] = ToByte(c.r), v.color[1] = ToByte(c.g), v.color[2] = ToByte(c.b), v.color[3] = ToByte(c.a);
  }
  // Triangles that name a missing vertex are dropped here rather than handed to the GPU.
  indexScratch.clear();
  // One range per sub-mesh, even an empty one, so that a range's index is also the sub-mesh's
  // index when Collect picks its material.
  g.ranges.resize(mesh->subMeshes.size());
  for (size_t s = 0; s < mesh->subMeshes.size(); ++s) {
    const auto& sub = mesh->subMeshes[s];
    uint32_t first = uint32_t(indexScratch.size());
    // Written as i + 2 < size so that an empty list gives no underflow and leftovers are ignored:
    // 7 indices yield two triangles.
    for (size_t i = 0; i + 2 < sub.size(); i += 3)
      if (sub[i] < n && sub[i + 1] < n && sub[i + 2] < n) {
        indexScratch.push_back(sub[i]);
        indexScratch.push_back(sub[i + 1]);
        indexScratch.push_back(sub[i + 2]);
      }
    // The index lists lie one behind the other in a single buffer: sub-meshes of 6 and 12 valid
    // indices give (0, 6) and (6, 12).
    g.ranges[s] = {first, uint32_t(indexScratch.size()) - first};
  }
  auto [lo, hi] = mesh->Bounds();
  g.center = (lo + hi) * 0.5f;
  // Half the diagonal of the bounds: a 2 x 2 x 2 box has a radius of about 1.73.
  g.radius = glm::length(hi - lo) * 0.5f;

  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (void*)offsetof(Vertex, color));
    // Attributes 4 to 9 advance once per instance. Their pointers are not set here, since
    // BindInstances moves them for every batch.
    for (GLuint a = 4; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  } else {
    // The index buffer binding belongs to the vertex array, so this also makes g.ibo the target of
    // the index upload below.
    glBindVertexArray(g.vao);
  }
  GLenum usage = g.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  size_t vb = n * sizeof(Vertex), ib = indexScratch.size() * sizeof(uint32_t);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  // Often-updated meshes keep their buffer and orphan it while the size fits, so the driver can
  // hand out fresh storage without stalling on the previous frame's draw.
  if (g.dynamic && vb <= g.vboBytes && g.vboBytes > 0) {
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vboBytes), nullptr, usage);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), vertexScratch.data());
  } else {
    // A dynamic mesh gets half as much again as spare room: 1000 bytes allocate 1500, and later
    // uploads up to 1500 reuse that size. Static meshes get exactly what they need.
    size_t cap = g.dynamic ? std::max(vb, vb + vb / 2) : vb;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cap), nullptr, usage);
    if (vb) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), vertexScratch.data());
    g.vboBytes = cap;
  }
  // Vertices and indices keep separate capacities, so either one can outgrow its buffer without
  // the other being enlarged.
  if (g.dynamic && ib <= g.iboBytes && g.iboBytes > 0) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.iboBytes), nullptr, usage);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), indexScratch.data());
  } else {
    size_t cap = g.dynamic ? std::max(ib, ib + ib / 2) : ib;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(cap), nullptr, usage);
    if (ib) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), indexScratch.data());
    g.iboBytes = cap;
  }
  // Unbound so that a later index buffer binding cannot end up in this mesh's vertex array.
  glBindVertexArray(0);
  return &g;
}

void Renderer::Impl::SweepMeshes() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    // A live mesh unused for more than 600 frames loses its record as well; Upload makes a new one
    // if the mesh turns up again. The subtraction cannot wrap, because lastFrame is copied from
    // frame, which only grows.
    if (it->second.owner.expired() || frame - it->second.lastFrame > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      // erase returns the next element, which is why the loop header does not advance the
      // iterator.
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::Impl::UploadInstances() {
  size_t bytes = instances.size() * sizeof(Instance);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // Grows to at least double: with 960 bytes allocated, a need of 1056 gives 1920.
  if (bytes > instanceBytes) instanceBytes = std::max(bytes, instanceBytes * 2);
  // Passing null drops the old contents, so the driver can give new storage while earlier draws
  // still read the former. This matters because the shadow pass and each camera refill the same
  // buffer within a frame.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceBytes), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances.data());
}

// OpenGL ES 3.0 has no draw call with a first instance, so the pointers are moved instead: first =
// 3 starts at byte 288. The mesh's vertex array must be bound before the call, since that is where
// the pointers are stored.
void Renderer::Impl::BindInstances(size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  size_t base = first * sizeof(Instance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + c * sizeof(Vec4)));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offsetof(Instance, color)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), (void*)(base + offsetof(Instance, uvST)));
}

bool Renderer::Impl::EnsureShadowMap() {
  int size = std::clamp(RenderSettings::shadowMapSize, 64, 4096);
  // The usual path: nothing is rebuilt while the clamped size setting stays the same.
  if (shadowFbo && shadowSize == size) return true;
  if (!shadowTex) glGenTextures(1, &shadowTex);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns the outcome of the depth test, not the depth: 1 where the
  // point is no farther from the light than the stored caster, 0 where it is in shadow.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  GLenum none = GL_NONE;
  // There is no colour attachment, so colour drawing and reading are both switched off.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  shadowSize = size;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("Renderer: shadow map framebuffer incomplete; shadows are off");
    return false;
  }
  return true;
}

// Picks the target in order of precedence: the camera's own texture, the caller's target, the
// reduced-size texture when render scale is on, then the window. size receives the target's pixel
// size; false means the camera cannot be drawn.
bool Renderer::Impl::BindTarget(const Camera& cam, RenderTexture* screenTarget, Vec2& size) {
  if (cam.targetTexture) {
    if (!cam.targetTexture->BindForDrawing()) return false;
    size = {float(cam.targetTexture->width()), float(cam.targetTexture->height())};
    return true;
  }
  if (screenTarget) {
    if (!screenTarget->BindForDrawing()) return false;
    size = {float(screenTarget->width()), float(screenTarget->height())};
    return true;
  }
  Vec2 screen = Camera::screenSize;
  if (RenderSettings::Scaled()) {
    Vec2 reduced = RenderSettings::ScaledSize(screen);
    int w = int(reduced.x), h = int(reduced.y);
    if (!scaled) scaled = std::make_unique<RenderTexture>(w, h, 24);
    if (scaled->width() != w || scaled->height() != h) scaled->SetSize(w, h);
    if (!scaled->BindForDrawing()) return false;
    size = {float(w), float(h)};
    return true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  size = screen;
  return true;
}

// Fills items with one entry per visible, non-empty sub-mesh and order with their drawing order.
// Renderers of kinds other than sprite and mesh are passed over.
void Renderer::Impl::Collect(Camera& cam, const Mat4& viewProj, const Vec3& camPos, const Vec3& camFwd) {
  std::array<Plane, 6> planes;
  ExtractPlanes(viewProj, planes);
  items.clear();
  uint32_t seq = 0;
  for (RendererComponent* r : RendererComponent::all()) {
    if (!r->isActiveAndEnabled()) continue;
    Object& obj = r->gameObject();
    // The mask keeps the shift within 0..31, as shifting a 32-bit value by 32 or more is
    // undefined.
    if (!(cam.cullingMask & (1u << (obj.layer() & 31)))) continue;
    std::shared_ptr<Mesh> mesh;
    Mat4 model = obj.transform().localToWorldMatrix();
    Vec4 tint{1, 1, 1, 1}, uvST{1, 1, 0, 0};
    const Texture* overrideTex = nullptr;
    const Material* fallback = nullptr;
    if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
      if (!sr->sprite || !sr->sprite->texture) continue;
      mesh = spriteQuad;
      model = model * sr->QuadMatrix();
      tint = sr->color.vec();
      Vec4 uv = sr->sprite->uvRect();
      // Scale and offset that carry the unit quad's uv into the sprite's part of the texture: a
      // uvRect of (0.25, 0, 0.5, 1) gives (0.25, 1, 0.25, 0).
      uvST = {uv.z - uv.x, uv.w - uv.y, uv.x, uv.y};
      // A sprite's own picture wins over its material's main texture.
      overrideTex = sr->sprite->texture.get();
      fallback = spriteMaterial.get();
    } else if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      MeshFilter* f = mr->filter();
      if (!f || !f->mesh || f->mesh->vertices.empty()) continue;
      mesh = f->mesh;
    } else {
      continue;
    }
    // Comes before culling because the bounding sphere is read from the record, so a mesh is
    // uploaded even when it turns out to be off screen.
    GpuMesh* g = Upload(mesh);
    Vec3 wc = Vec3(model * Vec4(g->center, 1));
    float wr = g->radius * MaxScale(model);
    if (!SphereVisible(planes, wc, wr)) continue;
    float dist = glm::dot(wc - camPos, camFwd);
    size_t subs = g->ranges.size();
    for (size_t s = 0; s < subs; ++s) {
      if (g->ranges[s].second == 0) continue;
      const Material* mat = nullptr;
      // With fewer materials than sub-meshes the last one is repeated: 2 materials on 4 sub-meshes
      // give 0, 1, 1, 1.
      if (!r->sharedMaterials.empty())
        mat = r->sharedMaterials[std::min(s, r->sharedMaterials.size() - 1)].get();
      if (!mat) mat = fallback;
      // A mesh part with no material is not drawn; only sprites have a fallback.
      if (!mat) continue;
      const Texture* tex = overrideTex ? overrideTex : mat->mainTexture.get();
      DrawItem it;
      it.mesh = g;
      it.range = uint32_t(s);
      it.mat = mat;
      it.tex = tex;
      it.queue = mat->effectiveQueue();
      it.sortingOrder = r->sortingOrder;
      it.distance = dist;
      it.receive = r->receiveShadows && mat->receiveShadows;
      // Collection order, the last sort key: std::sort is not stable, and without it equal items
      // could swap places between frames and flicker.
      it.seq = seq++;
      it.inst = {model, tint, uvST};
      items.push_back(it);
    }
  }
  order.resize(items.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](uint32_t ia, uint32_t ib) {
    const DrawItem& a = items[ia];
    const DrawItem& b = items[ib];
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    // From queue 2500 up, order matters for the picture, so distance decides; below that the depth
    // test sorts out overlaps and the order can serve batching.
    if (a.queue >= 2500) {
      // Transparent: back to front.
      if (a.distance != b.distance) return a.distance > b.distance;
    } else {
      // Opaque: group what can share one draw.
      if (a.mat != b.mat) return a.mat < b.mat;
      // The order of addresses has no meaning; it just brings equal textures, meshes and so on
      // side by side, which lets DrawItems merge them.
      if (a.tex != b.tex) return a.tex < b.tex;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.range != b.range) return a.range < b.range;
      if (a.receive != b.receive) return a.receive < b.receive;
    }
    return a.seq < b.seq;
  });
}

// Draws the casters' depth as seen from the light and hands back the matrix that takes world
// positions into the map. Runs after Collect, whose items tell whether a shadow could be seen at
// all. On false the matrix is unchanged and the caller draws without shadows.
bool Renderer::Impl::RenderShadows(Camera& cam, Light& light, Mat4& shadowMatrix) {
  if (light.shadows == LightShadows::None || RenderSettings::shadowDistance <= 0) return false;
  // Any lit item that receives shadows?
  bool any = false;
  for (auto& it : items)
    if (it.mat->shader == Shader::Lit && it.receive) {
      any = true;
      break;
    }
  if (!any) return false;
  if (!EnsureShadowMap()) return false;

  // Fit a sphere around the part of the view frustum within the shadow distance, so the map
  // covers what the camera sees without depending on the camera's rotation (no swimming).
  float nearD = cam.nearClipPlane, farD = std::min(cam.farClipPlane, RenderSettings::shadowDistance);
  // Happens when the shadow distance ends before the near plane: no visible point could then
  // receive a shadow.
  if (farD <= nearD) return false;
  Mat4 camToWorld = Math::TRS(cam.transform().position(), cam.transform().rotation(), Vec3(1));
  Vec3 center{0};
  std::array<Vec3, 8> corners;
  float aspect = cam.aspect();
  // The bits of i choose the corner: bit 0 right, bit 1 top, bit 2 far. So i = 5 is the far bottom
  // right one.
  for (int i = 0; i < 8; ++i) {
    float d = (i & 4) ? farD : nearD;
    // Half height of the view at depth d: a 60 degree view at 10 units gives about 5.77, while an
    // orthographic view keeps the same height at all depths.
    float hy = cam.orthographic ? cam.orthographicSize : d * std::tan(cam.fieldOfView * 0.5f * Math::Deg2Rad);
    float hx = hy * aspect;
    Vec3 local{(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, d};
    corners[size_t(i)] = Vec3(camToWorld * Vec4(local, 1));
    center += corners[size_t(i)];
  }
  center /= 8.0f;
  float radius = 0;
  for (auto& c : corners) radius = std::max(radius, glm::length(c - center));
  // Rounded up to a sixteenth, 10.01 to 10.0625, so that tiny float differences between frames do
  // not alter the texel size and make the edges crawl.
  radius = std::ceil(radius * 16.0f) / 16.0f;

  Vec3 dir = glm::normalize(light.direction());
  // A light shining almost straight up or down is nearly parallel to +y, which would leave the
  // rotation ill defined, so +z serves as the up vector then.
  Quat rot = Math::LookRotation(dir, std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
  // Snap the centre to whole shadow texels in light space so edges stay put as the camera moves.
  Quat inv = glm::inverse(rot);
  Vec3 lc = inv * center;
  // The map spans the sphere's diameter: a radius of 20 on a 1024 map makes a texel about 0.039
  // units wide.
  float texel = 2 * radius / float(shadowSize);
  shadowTexelWorld = texel;
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  center = rot * lc;
  const float kCasterReach = 60.0f;  // casters up to this far behind the slice, towards the light
  // The eye sits 60 units in front of the sphere's near side, so in light depth the sphere runs
  // from 60 to 2 * radius + 60, which is exactly where the projection ends.
  Vec3 eye = center - dir * (radius + kCasterReach);
  Mat4 lightView = glm::inverse(Math::TRS(eye, rot, Vec3(1)));
  Mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, 2 * radius + kCasterReach);
  Mat4 lightVP = lightProj * lightView;
  // Moves clip coordinates from -1..1 to the 0..1 used for texture lookups and stored depth: -1
  // becomes 0, 0 becomes 0.5. The scale applies first, then the shift.
  Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  shadowMatrix = bias * lightVP;

  std::array<Plane, 6> planes;
  ExtractPlanes(lightVP, planes);
  // Casters: every opaque item that casts, including those the camera does not see.
  instances.clear();
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  // glClear obeys the scissor rectangle; a leftover one would leave old depth in part of the map.
  glDisable(GL_SCISSOR_TEST);
  // Depth writes have to be on before the clear, or glClear leaves the depth buffer as it is.
  SetDepth(true, true);
  glClear(GL_DEPTH_BUFFER_BIT);
  SetBlend(BlendMode::Opaque);
  // Both sides of a surface cast, so open meshes such as a single plane throw a shadow whichever
  // way they face.
  SetCull(CullMode::Off);
  // Pushes the stored depth slightly away from the light, so that lit surfaces do not shadow
  // themselves through rounding.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 4.0f);
  UseProgram(depth);
  glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, glm::value_ptr(lightVP));

  // Walk every renderer again, since culled-by-camera objects may still cast into view.
  struct Caster {
    GpuMesh* mesh;
    uint32_t range;
  };
  // Casters go behind the camera's items. order refers only to indices below this mark, so it
  // stays valid for DrawItems.
  size_t firstItem = items.size();
  for (RendererComponent* r : RendererComponent::all()) {
    if (!r->castShadows || !r->isActiveAndEnabled()) continue;
    Object& obj = r->gameObject();
    uint32_t bit = 1u << (obj.layer() & 31);
    // The layer must be in both masks: objects hidden from this camera cast no shadow in its view.
    if (!(cam.cullingMask & bit) || !(light.cullingMask & bit)) continue;
    auto* mr = dynamic_cast<MeshRenderer*>(r);
    // Only mesh renderers cast; sprites are left out.
    if (!mr) continue;
    MeshFilter* f = mr->filter();
    if (!f || !f->mesh || f->mesh->vertices.empty()) continue;
    GpuMesh* g = Upload(f->mesh);
    const Mat4& model = obj.transform().localToWorldMatrix();
    Vec3 wc = Vec3(model * Vec4(g->center, 1));
    // Tested against the light's volume, not the camera's view.
    if (!SphereVisible(planes, wc, g->radius * MaxScale(model))) continue;
    for (size_t s = 0; s < g->ranges.size(); ++s) {
      if (g->ranges[s].second == 0) continue;
      const Material* mat =
          r->sharedMaterials.empty() ? nullptr : r->sharedMaterials[std::min(s, r->sharedMaterials.size() - 1)].get();
      if (!mat || mat->transparent()) continue;
      // Zeroed, then given just what the depth pass and its sort read; queue, distance and the
      // rest stay 0.
      DrawItem it{};
      it.mesh = g;
      it.range = uint32_t(s);
      it.mat = mat;
      it.inst.model = model;
      items.push_back(it);
    }
  }
  // Sort the casters by mesh (they share one program and no material state).
  std::sort(items.begin() + long(firstItem), items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.range < b.range;
  });
  for (size_t i = firstItem; i < items.size(); ++i) instances.push_back(items[i].inst);
  UploadInstances();
  for (size_t i = firstItem; i < items.size();) {
    size_t j = i + 1;
    while (j < items.size() && items[j].mesh == items[i].mesh && items[j].range == items[i].range) ++j;
    GpuMesh* g = items[i].mesh;
    glBindVertexArray(g->vao);
    // instances holds casters alone, so the camera items in front are subtracted: with firstItem =
    // 10, item 12 is instance 2.
    BindInstances(i - firstItem);
    auto [first, count] = g->ranges[items[i].range];
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, (void*)(size_t(first) * 4), GLsizei(j - i));
    ++stats.drawCalls;
    ++stats.shadowDrawCalls;
    i = j;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  // Takes the casters off again, so DrawItems sees the items that Collect left.
  items.resize(firstItem);
  return true;
}

// Draws the collected items in sorted order, merging neighbours that differ only in their instance
// data. Instances are uploaded in that same order, so a run from i to j is one contiguous stretch
// of the buffer.
void Renderer::Impl::DrawItems(const Mat4& viewProj, const Mat4& shadowMatrix, bool shadows, Light* light) {
  instances.clear();
  for (uint32_t idx : order) instances.push_back(items[idx].inst);
  UploadInstances();

  UseProgram(scene);
  glUniformMatrix4fv(su.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(su.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
  Vec3 amb = Vec3(RenderSettings::ambientLight.r, RenderSettings::ambientLight.g, RenderSettings::ambientLight.b) *
             RenderSettings::ambientIntensity;
  glUniform3f(su.ambient, amb.x, amb.y, amb.z);
  // Without a light these values add nothing, and lit materials show the ambient colour only.
  Vec3 ldir{0, -1, 0}, lcol{0, 0, 0};
  float strength = 0;
  if (light) {
    ldir = glm::normalize(light->direction());
    lcol = Vec3(light->color.r, light->color.g, light->color.b) * light->intensity;
    strength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
  }
  glUniform3f(su.lightDir, ldir.x, ldir.y, ldir.z);
  glUniform3f(su.lightColor, lcol.x, lcol.y, lcol.z);
  glUniform1f(su.shadowStrength, strength);
  float texelWorld = 0;
  if (shadows && shadowSize > 0) {
    glUniform2f(su.shadowTexel, 1.0f / float(shadowSize), 1.0f / float(shadowSize));
    // One texel of the map in world units: the normal offset that keeps lit faces from
    // shadowing themselves.
    texelWorld = shadowTexelWorld;
  }
  // World units along the normal: a texel of 0.04 and a shadowBias of 0.05 give 0.06 + 0.005 =
  // 0.065.
  glUniform1f(su.normalBias, texelWorld * 1.5f + (light ? light->shadowBias * 0.1f : 0));
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
  // Unit 0 is made active again, because the loop below binds its colour textures to whichever
  // unit is active.
  glActiveTexture(GL_TEXTURE0);
  bool softShadows = light && light->shadows == LightShadows::Soft;

  const Material* boundMat = nullptr;
  // A pointer that equals no real texture and not null either, so the first item binds its texture
  // even when it has none. It is compared, never read.
  const Texture* boundTex = reinterpret_cast<const Texture*>(1);
  int boundMode = -1;
  size_t n = order.size();
  for (size_t i = 0; i < n;) {
    const DrawItem& a = items[order[i]];
    size_t j = i + 1;
    while (j < n) {
      const DrawItem& b = items[order[j]];
      // Only direct neighbours merge, so transparent items keep their back to front order. receive
      // is part of the test because it selects the shader mode for the whole draw.
      if (b.mat != a.mat || b.tex != a.tex || b.mesh != a.mesh || b.range != a.range || b.receive != a.receive ||
          b.sortingOrder != a.sortingOrder || b.queue != a.queue)
        break;
      ++j;
    }
    const Material& m = *a.mat;
    // Colour, uv transform and GL state are sent once for each run of items with the same
    // material.
    if (boundMat != &m) {
      glUniform4f(su.color, m.color.r, m.color.g, m.color.b, m.color.a);
      glUniform4f(su.texST, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x, m.mainTextureOffset.y);
      SetBlend(m.blend);
      SetCull(m.cull);
      SetDepth(m.depthTest, m.depthWrite);
      boundMat = &m;
    }
    // 0 for unlit and sprite materials, 1 for lit ones without shadows, 2 for hard and 3 for soft
    // shadows. An item that receives no shadows falls back to 1 even while others use the map.
    int mode = m.shader != Shader::Lit ? 0 : (shadows && a.receive) ? (softShadows ? 3 : 2) : 1;
    if (mode != boundMode) {
      glUniform1i(su.mode, mode);
      boundMode = mode;
    }
    if (a.tex != boundTex) {
      GLuint name = a.tex ? a.tex->GpuName() : 0;
      // No texture, or one without a GPU name, draws as white, which leaves the material and
      // vertex colours unchanged.
      if (!name) name = Texture::White()->GpuName();
      glBindTexture(GL_TEXTURE_2D, name);
      boundTex = a.tex;
    }
    glBindVertexArray(a.mesh->vao);
    BindInstances(i);
    auto [first, count] = a.mesh->ranges[a.range];
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, (void*)(size_t(first) * 4), GLsizei(j - i));
    ++stats.drawCalls;
    stats.objects += int(j - i);
    // A box of 36 indices drawn 5 times counts as 60 triangles.
    stats.triangles += int64_t(count / 3) * int64_t(j - i);
    i = j;
  }
  glBindVertexArray(0);
}

// Sorts the batch, writes its quads as vertices in drawing order, and draws runs that share
// texture and clipping. Quad positions are in units of targetSize, which need not equal the
// viewport's pixel size. The batch is empty afterwards.
void Renderer::Impl::FlushQuads(QuadBatch& batch, const Vec2& targetSize) {
  if (batch.empty()) return;
  auto& idx = batch.sortedIndices();
  auto& quads = batch.quads();
  size_t count = quads.size();
  // The index pattern is the same for every batch, so it is written once and rebuilt only when
  // more quads arrive than ever before, at least doubling each time.
  if (count > quadCapacity) {
    quadCapacity = std::max(count, quadCapacity * 2);
    indexScratch.resize(quadCapacity * 6);
    for (uint32_t q = 0; q < quadCapacity; ++q) {
      uint32_t* p = &indexScratch[q * 6];
      // Two triangles over four corners: quad 1 uses 4, 5, 6, 4, 6, 7.
      p[0] = q * 4, p[1] = q * 4 + 1, p[2] = q * 4 + 2, p[3] = q * 4, p[4] = q * 4 + 2, p[5] = q * 4 + 3;
    }
    // Binding quadVao also binds quadIbo, the buffer the next call fills.
    glBindVertexArray(quadVao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch.size() * 4), indexScratch.data(), GL_STATIC_DRAW);
  }
  // Vertices go out already sorted, so the quad at place k owns vertices 4k to 4k + 3 and a run of
  // quads is a run of indices.
  quadScratch.resize(count * 4);
  for (size_t k = 0; k < count; ++k) {
    const ScreenQuad& q = quads[idx[k]];
    uint8_t c[4] = {ToByte(q.color.r), ToByte(q.color.g), ToByte(q.color.b), ToByte(q.color.a)};
    for (int v = 0; v < 4; ++v) {
      QuadVertex& qv = quadScratch[k * 4 + size_t(v)];
      qv.pos[0] = q.pos[v].x, qv.pos[1] = q.pos[v].y;
      qv.uv[0] = q.uv[v].x, qv.uv[1] = q.uv[v].y;
      std::memcpy(qv.color, c, 4);
    }
  }
  glBindVertexArray(quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
  size_t bytes = quadScratch.size() * sizeof(QuadVertex);
  if (bytes > quadVboBytes) quadVboBytes = std::max(bytes, quadVboBytes * 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quadVboBytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), quadScratch.data());

  UseProgram(quad);
  glUniform2f(quadTarget, targetSize.x, targetSize.y);
  SetBlend(BlendMode::Alpha);
  SetCull(CullMode::Off);
  // Depth is neither tested nor written, so later quads simply paint over earlier ones.
  SetDepth(false, false);
  glActiveTexture(GL_TEXTURE0);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  // Clip rectangles come in target units while glScissor wants framebuffer pixels: a viewport 960
  // wide for a target size of 1920 gives 0.5.
  float sx = targetSize.x > 0 ? float(vp[2]) / targetSize.x : 1, sy = targetSize.y > 0 ? float(vp[3]) / targetSize.y : 1;
  bool scissorOn = false;
  for (size_t k = 0; k < count;) {
    const ScreenQuad& a = quads[idx[k]];
    size_t e = k + 1;
    while (e < count) {
      const ScreenQuad& b = quads[idx[e]];
      // The rectangles are compared only when clipping is on, so whatever an unclipped quad holds
      // there does not split a run.
      if (b.texture != a.texture || b.clip != a.clip || (a.clip && b.clipRect != a.clipRect)) break;
      ++e;
    }
    if (a.clip) {
      if (!scissorOn) glEnable(GL_SCISSOR_TEST), scissorOn = true;
      // glScissor ignores the viewport, so the viewport's origin is added. The corner is rounded
      // down and the size up, and a negative size becomes 0, since GL rejects negative ones.
      glScissor(vp[0] + GLint(std::floor(a.clipRect.x * sx)), vp[1] + GLint(std::floor(a.clipRect.y * sy)),
                GLsizei(std::max(0.0f, std::ceil(a.clipRect.z * sx))), GLsizei(std::max(0.0f, std::ceil(a.clipRect.w * sy))));
    } else if (scissorOn) {
      glDisable(GL_SCISSOR_TEST), scissorOn = false;
    }
    GLuint name = a.texture ? a.texture->GpuName() : 0;
    if (!name) name = Texture::White()->GpuName();
    glBindTexture(GL_TEXTURE_2D, name);
    // Six 4-byte indices a quad: a run starting at quad 10 begins at byte 240.
    glDrawElements(GL_TRIANGLES, GLsizei((e - k) * 6), GL_UNSIGNED_INT, (void*)(k * 6 * 4));
    ++stats.quadDrawCalls;
    k = e;
  }
  // Leaves the scissor test off, so that it cannot cut the next clear or draw.
  if (scissorOn) glDisable(GL_SCISSOR_TEST);
  stats.quads += int(count);
  glBindVertexArray(0);
  batch.Clear();
}

// With `made` given, the passes are not run again: the quads drawn are the very ones the signature
// was built from.
void Renderer::Impl::RunOverlays(const Camera* cam, const Vec2& targetSize, QuadBatch* made) {
  if (made) {
    FlushQuads(*made, targetSize);
    return;
  }
  if (Overlays().empty()) return;
  overlayQuads.Clear();
  for (auto& o : Overlays()) o.pass(cam, overlayQuads);
  FlushQuads(overlayQuads, targetSize);
}

// Draws one camera from target to overlays. Collect has to come before RenderShadows, which looks
// for shadow receivers among its items, and the clear comes after it, once the camera's own target
// is bound again.
void Renderer::Impl::DrawCamera(Camera& cam, RenderTexture* screenTarget, bool runOverlays, QuadBatch* overlays) {
  Vec2 size;
  if (!BindTarget(cam, screenTarget, size)) return;
  ++stats.cameras;
  const Vec4 place = cam.viewportOnTarget();
  // The camera's place is given in fractions of the target. Its size is rounded to at least one
  // pixel and then cut at the target's edge: half of 801 pixels starts at 400 and is 401 wide. A
  // camera lying wholly outside draws nothing.
  GLint vx = GLint(std::floor(place.x * size.x)), vy = GLint(std::floor(place.y * size.y));
  GLsizei vw = std::max(1, GLsizei(std::lround(place.z * size.x))),
          vh = std::max(1, GLsizei(std::lround(place.w * size.y)));
  vw = std::min<GLsizei>(vw, GLsizei(size.x) - vx);
  vh = std::min<GLsizei>(vh, GLsizei(size.y) - vy);
  if (vw <= 0 || vh <= 0) return;

  Mat4 view = cam.worldToCameraMatrix();
  Mat4 proj = cam.projectionMatrix();
  Mat4 viewProj = proj * view;
  Vec3 camPos = cam.transform().position(), camFwd = cam.transform().forward();
  Collect(cam, viewProj, camPos, camFwd);

  Light* light = Light::Main();
  if (light && !(light->cullingMask)) light = nullptr;
  Mat4 shadowMatrix(1);
  bool shadows = light && RenderShadows(cam, *light, shadowMatrix);

  // Shadows may have bound their own framebuffer: bind the camera's target again.
  if (shadows) BindTarget(cam, screenTarget, size);
  glViewport(vx, vy, vw, vh);
  // glClear ignores the viewport but obeys the scissor, so a camera covering part of the target
  // clears just its own part.
  bool partial = vx != 0 || vy != 0 || vw != GLsizei(size.x) || vh != GLsizei(size.y);
  if (partial) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
  }
  if (cam.clearFlags == CameraClearFlags::SolidColor) {
    const Color& c = cam.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    // The first argument repeats the current depth test setting, so only the write mask changes.
    SetDepth(depthTest == 1, true);  // clearing depth needs the depth mask on
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cam.clearFlags == CameraClearFlags::Depth) {
    SetDepth(depthTest == 1, true);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  if (partial) glDisable(GL_SCISSOR_TEST);

  DrawItems(viewProj, shadowMatrix, shadows, light);
  if (runOverlays) RunOverlays(&cam, cam.pixelSize(), overlays);
}


void Renderer::Impl::PutTexture(const Texture* t) {
  Put(t);
  if (!t) return;
  // The version catches new pixels in a texture whose address has stayed the same.
  Put(t->version());
  Put(t->width()), Put(t->height());
  Put(int(t->filterMode)), Put(int(t->wrapMode)), Put(t->mipmaps);
}

void Renderer::Impl::PutMaterial(const Material* m) {
  Put(m);
  if (!m) return;
  Put(int(m->shader)), Put(m->color);
  PutTexture(m->mainTexture.get());
  Put(m->mainTextureScale), Put(m->mainTextureOffset);
  Put(int(m->blend)), Put(int(m->cull)), Put(m->depthWrite), Put(m->depthTest), Put(m->receiveShadows);
  Put(m->renderQueue);
}

void Renderer::Impl::PutQuads(QuadBatch& batch) {
  // The count goes first, so quads of one batch cannot be mistaken for those of the next when
  // lists change length.
  Put(uint32_t(batch.size()));
  for (const ScreenQuad& q : batch.quads()) {
    for (const Vec2& p : q.pos) Put(p);
    for (const Vec2& uv : q.uv) Put(uv);
    Put(q.color);
    PutTexture(q.texture);
    Put(q.order), Put(q.clip);
    // The flag written just before tells whether four more words follow, which keeps the word
    // stream unambiguous.
    if (q.clip) Put(q.clipRect);
  }
}

// Everything the window's picture is made of: the screen, the light and the render settings,
// each camera that draws, every active renderer (its place, mesh version, sprite and materials,
// textures by version), and the overlay quads, which are computed here once and drawn from
// these same batches. Two equal signatures draw equal pixels; a change anywhere (a tween, a
// routine, an animator, particles, physics, a text, an uploaded texture, a resize) changes it.
void Renderer::Impl::BuildSignature() {
  signature.clear();
  Put(Camera::screenSize);
  Put(RenderSettings::ambientLight), Put(RenderSettings::ambientIntensity), Put(RenderSettings::shadowDistance);
  Put(RenderSettings::shadowMapSize), Put(RenderSettings::renderScale);
  if (Light* l = Light::Main()) {
    Put(l), Put(l->color), Put(l->intensity), Put(int(l->shadows)), Put(l->shadowStrength), Put(l->shadowBias);
    Put(l->cullingMask), Put(l->transform().localToWorldMatrix());
  } else {
    // Takes the place of the light's address, which is never null in the other branch.
    Put(0u);
  }
  Put(uint32_t(cameras.size()));
  for (Camera* c : cameras) {
    Put(c), Put(c->orthographic), Put(c->fieldOfView), Put(c->orthographicSize), Put(c->nearClipPlane);
    Put(c->farClipPlane), Put(int(c->clearFlags)), Put(c->backgroundColor), Put(c->cullingMask), Put(c->depth);
    Put(static_cast<const void*>(c->targetTexture)), Put(c->pixelSize());
    Put(Vec4(c->viewportX, c->viewportY, c->viewportW, c->viewportH));
    Put(c->transform().localToWorldMatrix());
  }
  for (RendererComponent* r : RendererComponent::all()) {
    if (!r->isActiveAndEnabled()) continue;
    Object& obj = r->gameObject();
    Put(r), Put(obj.layer()), Put(r->sortingOrder), Put(r->castShadows), Put(r->receiveShadows);
    Put(obj.transform().localToWorldMatrix());
    if (auto* sr = dynamic_cast<SpriteRenderer*>(r)) {
      Put(sr->color), Put(sr->flipX), Put(sr->flipY), Put(sr->size);
      const Sprite* sp = sr->sprite.get();
      Put(sp);
      if (sp) {
        PutTexture(sp->texture.get());
        Put(sp->rect), Put(sp->pivot), Put(sp->pixelsPerUnit), Put(sp->border);
      }
    } else if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      MeshFilter* f = mr->filter();
      const Mesh* mesh = f ? f->mesh.get() : nullptr;
      Put(mesh);
      // Vertices are not written one by one: a mesh edited in place is noticed by its version, so
      // code that edits one must call MarkChanged.
      if (mesh) Put(mesh->version()), Put(uint32_t(mesh->vertices.size()));
    }
    Put(uint32_t(r->sharedMaterials.size()));
    for (const MaterialPtr& m : r->sharedMaterials) PutMaterial(m.get());
  }
  // The overlays of each camera, then of the screen, as the frame would draw them.
  if (cameraOverlays.size() < cameras.size()) cameraOverlays.resize(cameras.size());
  // Batch i belongs to cameras[i], and DrawFrame pairs them the same way, so the camera list must
  // not change between the two. Spare batches are kept for their storage.
  for (size_t i = 0; i < cameras.size(); ++i) {
    QuadBatch& batch = cameraOverlays[i];
    batch.Clear();
    for (auto& o : Overlays()) o.pass(cameras[i], batch);
    PutQuads(batch);
  }
  screenOverlay.Clear();
  for (auto& o : Overlays()) o.pass(nullptr, screenOverlay);
  PutQuads(screenOverlay);
}

// =============================================================================================

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying impl_ needs the complete Impl type.
Renderer::~Renderer() = default;

// Null until Acquire has made a renderer, and again after Release.
Renderer* Renderer::current() { return Instance_().get(); }

// Hands out the existing renderer while a context is present; otherwise it first asks the window
// for one and returns null when that fails.
Renderer* Renderer::Acquire() {
  auto& r = Instance_();
  if (r && Gpu::HasContext()) return r.get();
  if (!Gpu::HasContext() && !Window::EnsureGraphicsContext()) return nullptr;
  r.reset(new Renderer());
  return r.get();
}

// Call it while the context still exists, or Free returns without deleting the GL objects.
void Renderer::Release() { Instance_().reset(); }

const RenderStats& Renderer::stats() const { return impl_->stats; }

std::string Renderer::GlVersion() {
  if (!Gpu::HasContext()) return {};
  const GLubyte* v = glGetString(GL_VERSION);
  return v ? reinterpret_cast<const char*>(v) : "";
}

int Renderer::AddOverlayPass(OverlayPass pass, int order) {
  auto& v = Overlays();
  int id = nextOverlayId++;
  // Finds the first entry with a higher order, so a pass goes after those with an equal one:
  // adding 5 to 0, 5, 9 puts it between 5 and 9.
  auto pos = std::upper_bound(v.begin(), v.end(), order, [](int o, const OverlayEntry& e) { return o < e.order; });
  v.insert(pos, OverlayEntry{id, order, std::move(pass)});
  return id;
}

void Renderer::RemoveOverlayPass(int id) {
  auto& v = Overlays();
  // An unknown id removes nothing.
  v.erase(std::remove_if(v.begin(), v.end(), [id](const OverlayEntry& e) { return e.id == id; }), v.end());
}

void Renderer::Impl::GatherCameras() {
  cameras.clear();
  for (Camera* c : Camera::all())
    if (c->isActiveAndEnabled()) cameras.push_back(c);
  // Increasing depth; equal depths keep creation order (an insertion sort: few cameras, and
  // unlike stable_sort it needs no buffer).
  for (size_t i = 1; i < cameras.size(); ++i)
    for (size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j) std::swap(cameras[j], cameras[j - 1]);
}

// Draws every gathered camera and then the screen's overlays. GatherCameras must have run first,
// and with overlaysMade BuildSignature too, as it fills the batches used here.
void Renderer::Impl::DrawFrame(RenderTexture* screenTarget, bool overlaysMade) {
  stats = {};
  ++frame;
  ResetStateCache();
  // Clear the whole screen first so areas no camera covers are black, not stale.
  Vec2 screenSize = Camera::screenSize;
  if (screenTarget) {
    screenTarget->BindForDrawing();
    screenSize = {float(screenTarget->width()), float(screenTarget->height())};
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, GLsizei(screenSize.x), GLsizei(screenSize.y));
  // Set directly, as the state cache was just reset; the depth clear needs writes enabled.
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (size_t i = 0; i < cameras.size(); ++i)
    DrawCamera(*cameras[i], screenTarget, true, overlaysMade ? &cameraOverlays[i] : nullptr);

  bool usedScale = !screenTarget && scaled && RenderSettings::Scaled();
  if (usedScale) {
    // Stretch the reduced-resolution 3D image over the window, then draw the UI at full size.
    scaled->BindForDrawing();
    // BindForDrawing bound the reduced image for both reading and drawing; this moves only the
    // drawing side to the window and leaves the image as the source of the blit.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only the screen area: the bars keep the black of the clear above.
    const Vec4 a = Camera::screenArea;
    const float sw = float(scaled->width()), sh = float(scaled->height());
    // The same fractions are applied to both sizes: with x 0.125 and width 0.75, columns 80 to 560
    // of a 640 wide image fill 160 to 1120 of a 1280 wide window.
    glBlitFramebuffer(GLint(a.x * sw), GLint(a.y * sh), GLint((a.x + a.z) * sw), GLint((a.y + a.w) * sh),
                      GLint(a.x * screenSize.x), GLint(a.y * screenSize.y), GLint((a.x + a.z) * screenSize.x),
                      GLint((a.y + a.w) * screenSize.y), GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  if (screenTarget)
    screenTarget->BindForDrawing();
  else
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, GLsizei(screenSize.x), GLsizei(screenSize.y));
  RunOverlays(nullptr, Camera::screenSize, overlaysMade ? &screenOverlay : nullptr);
  // Comes last, since the draw items above still pointed into the records it may erase.
  SweepAfterDraw();
}

void Renderer::RenderFrame(RenderTexture* screenTarget) {
  Impl& d = *impl_;
  d.GatherCameras();
  d.DrawFrame(screenTarget, false);
  // The window's picture is no longer the one the draw decision knows.
  if (!screenTarget) d.haveDrawnSignature = false;
}

bool Renderer::RenderFrameIfChanged() {
  Impl& d = *impl_;
  d.GatherCameras();
  d.BuildSignature();
  // The first call draws in any case, because no signature has been recorded yet.
  if (d.haveDrawnSignature && d.signature == d.drawnSignature) return false;
  d.DrawFrame(nullptr, true);
  // Swapping keeps the storage of both vectors; BuildSignature empties the older one before using
  // it again.
  std::swap(d.signature, d.drawnSignature);
  d.haveDrawnSignature = true;
  ++d.windowFramesDrawn;
  return true;
}

void Renderer::Invalidate() {
  if (Renderer* r = current()) r->impl_->haveDrawnSignature = false;
}

uint64_t Renderer::windowFramesDrawn() const { return impl_->windowFramesDrawn; }

// Draws a single camera with its overlays, outside the normal frame. The cameras list is not
// touched and the screen-wide overlays are not drawn.
void Renderer::RenderCamera(Camera& camera, RenderTexture* screenTarget) {
  Impl& d = *impl_;
  d.stats = {};
  ++d.frame;
  d.ResetStateCache();
  d.DrawCamera(camera, screenTarget, true);
  // What it drew may be on screen (a picture shown in the UI): the next window frame draws.
  d.haveDrawnSignature = false;
  // A single camera is drawn now and then (a thumbnail at the end of a level), often just after
  // the previous level's meshes went: look for dead records every time.
  d.deadMeshesMayExist = true;
  d.SweepAfterDraw();
}

// =============================================================================================

Image CaptureScreen() {
  Renderer* r = Renderer::Acquire();
  if (!r) {
    Log::Error("Screenshot: no graphics context; nothing captured");
    return {};
  }
  // At least one pixel each way, even if the screen size is still 0.
  int w = std::max(1, int(Camera::screenSize.x)), h = std::max(1, int(Camera::screenSize.y));
  RenderTexture target(w, h, 24);
  // Draws the whole frame again into an off-screen target. With a target given, the reduced render
  // scale is not used, so the picture has full resolution, and the window's signature stays valid.
  r->RenderFrame(&target);
  Image img = target.ReadImage();
  // Later drawing outside the renderer then goes to the window, and not to the target that is
  // destroyed on return.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return img;
}

bool SaveScreenshot(const std::string& path) {
  Image img = CaptureScreen();
  // Covers the case without a graphics context, where CaptureScreen has already logged the reason.
  if (img.empty()) return false;
  if (!img.SavePNG(path)) return false;
  Log::Info("Screenshot: wrote " + std::to_string(img.width) + "x" + std::to_string(img.height) + " to \"" + path + "\"");
  return true;
}

}  // namespace Engine
