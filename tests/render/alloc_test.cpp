// A steady frame allocates nothing: counted through the global operator new of this test
// executable (the GL driver's own C allocations are not ours and are not counted).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/app.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every form that pairs with the delete above must allocate with malloc too, or a sanitizer's
// own nothrow and array forms would be freed here (libLLVM inside the GL driver uses them).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {
using namespace Engine;

TEST(RenderAllocationTest, SteadyFrameAllocatesNothing) {
  App app;
  Renderer* r = Renderer::Acquire();
  ASSERT_NE(r, nullptr);
  RenderTexture target(128, 128);
  Object* camObj = Object::Create("Camera");
  auto& cam = camObj->AddComponent<Camera>();
  cam.targetTexture = &target;
  camObj->transform().SetPosition({0, 8, -8});
  camObj->transform().LookAt({0, 0, 0});
  Object::Create("Sun")->AddComponent<Light>().transform().SetEulerAngles({50, 30, 0});
  auto box = Primitives::Box();
  auto lit = Material::Create(Shader::Lit, "Car", {1, 0, 0, 1});
  for (int i = 0; i < 8; ++i) {
    Object* o = Object::Create("Car");
    o->AddComponent<MeshFilter>().mesh = box;
    o->AddComponent<MeshRenderer>().SetSharedMaterial(lit);
    o->transform().SetPosition({float(i) - 4, 0.5f, 0});
  }
  auto ribbon = Primitives::Quad({1, 4});
  ribbon->dynamic = true;
  Object* line = Object::Create("Ribbon");
  line->AddComponent<MeshFilter>().mesh = ribbon;
  auto& lr = line->AddComponent<MeshRenderer>();
  lr.SetSharedMaterial(Material::Create(Shader::Unlit, "Line", {0, 1, 0, 0.5f}));
  lr.sharedMaterial()->blend = BlendMode::Alpha;
  Object* s = Object::Create("Sprite");
  auto& sr = s->AddComponent<SpriteRenderer>();
  sr.sprite = Sprite::Create(Texture::Solid({1, 1, 1, 1}));
  int id = Renderer::AddOverlayPass([](const Camera*, QuadBatch& q) {
    for (int i = 0; i < 20; ++i) q.AddRect({float(i), 0}, {float(i) + 10, 10}, {1, 1, 1, 1}, nullptr, {0, 0, 1, 1}, i % 3);
  });

  for (int i = 0; i < 3; ++i) r->RenderFrame();  // warm caches and scratch storage
  counting = true;
  for (int i = 0; i < 5; ++i) {
    // The ribbon changes every frame, as a line being drawn does.
    ribbon->vertices[0].x = -0.5f - 0.01f * float(i);
    ribbon->MarkChanged();
    camObj->transform().SetPosition({0.1f * float(i), 8, -8});
    r->RenderFrame();
  }
  counting = false;
  Renderer::RemoveOverlayPass(id);
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_GT(r->stats().objects, 9);
}

}  // namespace
