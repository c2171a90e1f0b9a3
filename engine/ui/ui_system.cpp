#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/app.h"
#include "engine/input/event_system.h"
#include "engine/render/camera.h"
#include "engine/render/quad_batch.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace Engine {

using namespace UI;

namespace {

std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> v;
  return v;
}

// How a canvas maps local points of its elements to the pixels it is drawn in.
struct Projection {
  const Camera* camera = nullptr;
  Mat4 viewProj{1.0f};
  Vec2 size{0};

  explicit Projection(const Canvas& c) : camera(c.eventCamera()) {
    if (camera) {
      viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
      size = camera->pixelSize();
    }
  }
  // False when the point lies behind the camera.
  bool Map(const Mat4& m, const Vec2& p, Vec2& out) const {
    Vec4 w = m * Vec4(p.x, p.y, 0, 1);
    if (!camera) {
      out = {w.x, w.y};
      return true;
    }
    Vec4 c = viewProj * w;
    if (c.w <= 1e-6f) return false;
    out = {(c.x / c.w * 0.5f + 0.5f) * size.x, (c.y / c.w * 0.5f + 0.5f) * size.y};
    return true;
  }
  // Screen pixels per local unit of an element (the larger of its two axes).
  float PixelScale(const Mat4& m) const {
    Vec2 o, x, y;
    if (!Map(m, {0, 0}, o) || !Map(m, {1, 0}, x) || !Map(m, {0, 1}, y)) return 1;
    return std::max(glm::length(x - o), glm::length(y - o));
  }
  // The screen bounding box of a rectangle in an element's local units (x, y, w, h).
  Vec4 Bounds(const Mat4& m, const Rect& r) const {
    Vec2 lo{1e30f}, hi{-1e30f};
    Vec2 corners[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (auto& c : corners) {
      Vec2 s;
      if (!Map(m, c, s)) return {0, 0, 0, 0};
      lo = glm::min(lo, s), hi = glm::max(hi, s);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
};

Vec4 Intersect(const Vec4& a, const Vec4& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

struct DrawContext {
  QuadBatch& batch;
  Projection proj;
  int order;
  std::vector<UiQuad>& scratch;
};

void DrawNode(Object& o, float alpha, bool clip, Vec4 clipRect, DrawContext& ctx) {
  if (!o.activeSelf()) return;
  RectMask* mask = nullptr;
  bool hideGraphic = false;
  for (auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(comp.get())) alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    if (auto* m = dynamic_cast<RectMask*>(comp.get())) {
      mask = m;
      if (auto* mm = dynamic_cast<Mask*>(m)) hideGraphic = !mm->showMaskGraphic;
    }
  }
  if (clip && (clipRect.z <= 0 || clipRect.w <= 0)) return;  // wholly clipped away
  const Mat4& m = o.transform().localToWorldMatrix();
  if (alpha > 0 && !hideGraphic) {
    for (auto& comp : o.components()) {
      auto* g = dynamic_cast<Graphic*>(comp.get());
      if (!g || !g->enabled()) continue;
      if (auto* t = dynamic_cast<Text*>(g)) t->rasterScale = ctx.proj.PixelScale(m);
      ctx.scratch.clear();
      g->Populate(ctx.scratch);
      for (const UiQuad& q : ctx.scratch) {
        ScreenQuad s;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) ok = ctx.proj.Map(m, q.pos[k], s.pos[k]);
        if (!ok) continue;
        for (int k = 0; k < 4; ++k) s.uv[k] = q.uv[k];
        s.color = q.color;
        s.color.a *= alpha;
        if (s.color.a <= 0) continue;
        s.texture = q.texture;
        s.order = ctx.order;
        s.clip = clip;
        s.clipRect = clipRect;
        ctx.batch.Add(s);
      }
    }
  }
  if (mask) {
    Vec4 r = ctx.proj.Bounds(m, mask->rectTransform().rect());
    clipRect = clip ? Intersect(clipRect, r) : r;
    clip = true;
  }
  for (auto& child : o.children()) DrawNode(*child, alpha, clip, clipRect, ctx);
}

struct HitContext {
  const Canvas& canvas;
  Vec2 screen;
  const Camera* camera;
  Object* hit = nullptr;
};

bool LocalPoint(Object& o, const HitContext& ctx, Vec2& local) {
  auto* rt = o.GetComponent<RectTransform>();
  return rt && UiScreenToLocal(*rt, ctx.screen, ctx.camera, local);
}

void HitNode(Object& o, bool blocks, HitContext& ctx) {
  if (!o.activeSelf()) return;
  RectMask* mask = nullptr;
  for (auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(comp.get())) blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    if (auto* m = dynamic_cast<RectMask*>(comp.get())) mask = m;
  }
  Vec2 local;
  bool haveLocal = false, localOk = false;
  if (blocks)
    for (auto& comp : o.components()) {
      auto* g = dynamic_cast<Graphic*>(comp.get());
      if (!g || !g->enabled() || !g->raycastTarget) continue;
      if (!haveLocal) localOk = LocalPoint(o, ctx, local), haveLocal = true;
      if (localOk && g->rectTransform().rect().Contains(local) && g->HitTest(local)) {
        ctx.hit = &o;  // later siblings draw on top, so the last hit wins
        break;
      }
    }
  if (mask) {
    Vec2 ml;
    if (!UiScreenToLocal(mask->rectTransform(), ctx.screen, ctx.camera, ml) ||
        !mask->rectTransform().rect().Contains(ml))
      return;  // what the mask hides cannot be touched
  }
  for (auto& child : o.children()) HitNode(*child, blocks, ctx);
}

}  // namespace

void UiSystem::Register(Canvas* c) {
  auto& r = Registry();
  if (std::find(r.begin(), r.end(), c) == r.end()) r.push_back(c);
  Install();
}

void UiSystem::Unregister(Canvas* c) {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), c), r.end());
}

std::vector<Canvas*> UiSystem::DrawOrder(bool includeAll, const Camera* camera) {
  std::vector<Canvas*> out;
  DrawOrderInto(includeAll, camera, out);
  return out;
}

void UiSystem::DrawOrderInto(bool includeAll, const Camera* camera, std::vector<Canvas*>& out) {
  out.clear();
  for (Canvas* c : Registry())
    if (c->isActiveAndEnabled() && c->isRootCanvas() && (includeAll || c->eventCamera() == camera)) out.push_back(c);
  // Camera canvases draw with their camera (in camera depth order), overlays over everything;
  // within that, by sorting order, then the farther plane first, then creation.
  auto key = [](const Canvas* c) {
    const Camera* cam = c->eventCamera();
    return std::make_tuple(cam ? 0 : 1, cam ? cam->depth : 0.0f, c->sortingOrder, cam ? -c->planeDistance : 0.0f,
                           c->order_);
  };
  // An insertion sort: stable, and unlike std::stable_sort it needs no buffer for the handful
  // of canvases a frame has.
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && key(out[j]) < key(out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

// Lays out every visible label before anything is drawn: a label that adds glyphs may grow its
// font's atlas, and texture coordinates taken against the old size by labels drawn earlier in
// the same frame would read the wrong part of the grown atlas.
static void LayoutTexts(Object& o, const Projection& proj) {
  if (!o.activeSelf()) return;
  for (auto& comp : o.components())
    if (auto* t = dynamic_cast<Text*>(comp.get()); t && t->enabled()) {
      t->rasterScale = proj.PixelScale(o.transform().localToWorldMatrix());
      t->Layout(t->rasterScale);
    }
  for (auto& child : o.children()) LayoutTexts(*child, proj);
}

void UiSystem::Draw(const Camera* camera, QuadBatch& quads) {
  static std::vector<UiQuad> scratch;
  static std::vector<Canvas*> canvases;  // kept between frames: a frame's pass allocates nothing
  DrawOrderInto(false, camera, canvases);
  for (Canvas* c : canvases) {
    c->UpdateLayout();
    LayoutTexts(c->gameObject(), Projection(*c));
  }
  for (Canvas* c : canvases) {
    c->UpdateLayout();
    DrawContext ctx{quads, Projection(*c), c->sortingOrder, scratch};
    DrawNode(c->gameObject(), 1, false, {0, 0, 0, 0}, ctx);
  }
}

Object* UiSystem::Raycast(const Vec2& screen) {
  static std::vector<Canvas*> order;  // kept between calls: every pointer event asks
  DrawOrderInto(true, nullptr, order);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Canvas* c = *it;
    c->UpdateLayout();
    HitContext ctx{*c, screen, c->eventCamera()};
    HitNode(c->gameObject(), true, ctx);
    if (ctx.hit) return ctx.hit;
  }
  return nullptr;
}

void UiSystem::Install() {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    // After the other overlays (sprites drawn as overlays, debug quads): the UI is on top.
    Renderer::AddOverlayPass([](const Camera* cam, QuadBatch& q) { UiSystem::Draw(cam, q); }, 100);
  }
  if (App* app = App::current()) app->events().SetUiRaycaster([](const Vec2& p) { return UiSystem::Raycast(p); });
}

}  // namespace Engine
