/*
 * Turns images and raw images into textured quads in the local units of their RectTransform.
 * Populate reads the rectangle, the UV range and the tinted colour, then appends quads to the
 * caller's list without clearing it; an Image chooses a plain, nine-part or partly filled build by
 * its type. Partial fills cut positions and UVs by the same fraction, so the picture is uncovered
 * rather than squeezed. The quads carry plain texture pointers, so the texture has to outlive the
 * list.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

namespace {

// `uv` holds two corners, (x, y) bottom-left and (z, w) top-right, not a corner and a size. A null
// texture is passed on as it is.
void AddRectQuad(std::vector<UiQuad>& out, const Rect& r, const Vec4& uv, const Color& c, const Texture* tex) {
  UiQuad q;
  q.pos[0] = {r.x, r.y}, q.pos[1] = {r.x, r.y + r.height}, q.pos[2] = {r.x + r.width, r.y + r.height},
  q.pos[3] = {r.x + r.width, r.y};
  q.uv[0] = {uv.x, uv.y}, q.uv[1] = {uv.x, uv.w}, q.uv[2] = {uv.z, uv.w}, q.uv[3] = {uv.z, uv.y};
  q.color = c;
  q.texture = tex;
  out.push_back(q);
}

// With y pointing up, clockwise takes the bottom (0, -1) to the left (-1, 0).
Vec2 Rotate90(const Vec2& d, bool clockwise) { return clockwise ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x}; }

}  // namespace

// Called for its side effect: it adds the RectTransform when the object has none.
void Graphic::Awake() { GetRectTransform(gameObject()); }

RectTransform& Graphic::rectTransform() const { return GetRectTransform(gameObject()); }

// ---------------------------------------------------------------------------------------------

void Image::SetFillAmount(float v) { fillAmount_ = std::clamp(v, 0.0f, 1.0f); }

// Anchors that span the parent would add its size to sizeDelta, so the maximum is first collapsed
// onto the minimum. A 200x100 pixel sprite at 50 pixels per unit gets k = 2 and becomes 400x200.
void Image::SetNativeSize() {
  if (!sprite) return;
  Vec4 px = sprite->pixelRect();
  float k = sprite->pixelsPerUnit > 0 ? 100.0f / sprite->pixelsPerUnit : 1;
  auto& rt = rectTransform();
  rt.SetAnchorMax(rt.anchorMin());
  rt.SetSizeDelta({px.z * k, px.w * k});
}

void Image::Populate(std::vector<UiQuad>& out) {
  Rect r = rectTransform().rect();
  const Texture* tex = sprite && sprite->texture ? sprite->texture.get() : nullptr;
  Vec4 uv = sprite ? sprite->uvRect() : Vec4{0, 0, 1, 1};
  Color c = drawColor();
  // Sliced images skip this and fill the whole rectangle.
  if (preserveAspect && sprite && type != ImageType::Sliced) {
    // Fit the sprite inside the rectangle, keeping the pivot where it is.
    Vec4 px = sprite->pixelRect();
    // Guards the divisions below; an empty sprite or rectangle keeps its size.
    if (px.z > 0 && px.w > 0 && r.width > 0 && r.height > 0) {
      float spriteAspect = px.z / px.w, rectAspect = r.width / r.height;
      Vec2 pivot = rectTransform().pivot();
      if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
      } else {
        // A square sprite in a 200x100 rectangle becomes 100 wide. With pivot.x 0.5, x moves from
        // -100 to -50, so local 0 is still the middle.
        float w = r.height * spriteAspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
      }
    }
  }
  switch (type) {
    case ImageType::Simple:
      AddRectQuad(out, r, uv, c, tex);
      break;
    case ImageType::Sliced:
      AddSliced(out, r, c, tex);
      break;
    case ImageType::Filled:
      AddFilled(out, r, uv, c, tex);
      break;
  }
}

// Cuts the rectangle into a 3x3 grid: corners keep their border size, edges stretch along one axis
// and the middle along both. Without a sprite or a border there is nothing to cut, and one quad is
// enough.
void Image::AddSliced(std::vector<UiQuad>& out, const Rect& r, const Color& c, const Texture* tex) const {
  Vec4 uv = sprite ? sprite->uvRect() : Vec4{0, 0, 1, 1};
  if (!sprite || sprite->border == Vec4{0, 0, 0, 0}) {
    AddRectQuad(out, r, uv, c, tex);
    return;
  }
  Vec4 px = sprite->pixelRect();
  float k = sprite->pixelsPerUnit > 0 ? 100.0f / sprite->pixelsPerUnit : 1;
  Vec4 b = sprite->border * k;  // left, bottom, right, top in local units
  // Borders wider than the rectangle shrink together, as a too-small button still looks whole.
  float sx = b.x + b.z > r.width && b.x + b.z > 0 ? r.width / (b.x + b.z) : 1;
  // Each axis shrinks on its own. Borders of 30 and 30 in a height of 40 scale by 2/3 to 20 each,
  // which closes up the middle row.
  float sy = b.y + b.w > r.height && b.y + b.w > 0 ? r.height / (b.y + b.w) : 1;
  float xs[4] = {r.x, r.x + b.x * sx, r.x + r.width - b.z * sx, r.x + r.width};
  float ys[4] = {r.y, r.y + b.y * sy, r.y + r.height - b.w * sy, r.y + r.height};
  // UV units per sprite pixel, zero for an empty sprite to avoid dividing by zero.
  float du = px.z > 0 ? (uv.z - uv.x) / px.z : 0, dv = px.w > 0 ? (uv.w - uv.y) / px.w : 0;
  // UV cuts use the border in sprite pixels, without k or the shrink factors, so a shrunken border
  // still shows its whole strip of the texture.
  const Vec4& bp = sprite->border;
  float us[4] = {uv.x, uv.x + bp.x * du, uv.z - bp.z * du, uv.z};
  float vs[4] = {uv.y, uv.y + bp.y * dv, uv.w - bp.w * dv, uv.w};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      // A side without a border gives a cell of no size, which needs no quad.
      if (cell.width <= 0 || cell.height <= 0) continue;
      AddRectQuad(out, cell, {us[i], vs[j], us[i + 1], vs[j + 1]}, c, tex);
    }
}

void Image::AddFilled(std::vector<UiQuad>& out, const Rect& r, const Vec4& uv, const Color& c,
                      const Texture* tex) const {
  float f = fillAmount_;
  if (f <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    Rect q = r;
    Vec4 u = uv;
    // For the straight fills, any other value counts as Left or Bottom.
    bool fromEnd = fillOrigin == 1;  // Right, or Top
    if (fillMethod == FillMethod::Horizontal) {
      // At f = 0.25 and a width of 200 the quad is 50 wide; from the right it starts at r.x + 150
      // and takes the last quarter of the UV range.
      float w = r.width * f, du = (uv.z - uv.x) * f;
      if (fromEnd) q.x = r.x + r.width - w, u.x = uv.z - du;
      else u.z = uv.x + du;
      q.width = w;
    } else {
      float h = r.height * f, dv = (uv.w - uv.y) * f;
      if (fromEnd) q.y = r.y + r.height - h, u.y = uv.w - dv;
      else u.w = uv.y + dv;
      q.height = h;
    }
    AddRectQuad(out, q, u, c, tex);
    return;
  }
  // Radial: the sweep starts on the axis of the origin side and crosses the four quadrants in
  // turn; in each, the filled part is the fan from the centre over the edges the sweep passed.
  Vec2 center = r.center(), half{r.width * 0.5f, r.height * 0.5f};
  // The fan is built in a square from -1 to 1 and scaled by the half sizes, the same way for
  // positions and UVs.
  Vec2 uvCenter{(uv.x + uv.z) * 0.5f, (uv.y + uv.w) * 0.5f}, uvHalf{(uv.z - uv.x) * 0.5f, (uv.w - uv.y) * 0.5f};
  static const Vec2 kStart[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // Bottom, Right, Top, Left
  Vec2 d1 = kStart[std::clamp(fillOrigin, 0, 3)];
  // Counted in quadrants: a fill of 0.625 gives 2.5, so two full quadrants and a third with t =
  // 0.5.
  float total = f * 4;
  for (int quadrant = 0; quadrant < 4; ++quadrant, d1 = Rotate90(d1, fillClockwise)) {
    float t = std::clamp(total - float(quadrant), 0.0f, 1.0f);
    if (t <= 0) break;
    Vec2 d2 = Rotate90(d1, fillClockwise);
    Vec2 pts[4];
    pts[0] = {0, 0};
    pts[1] = d1;
    if (t >= 1) {
      pts[2] = d1 + d2, pts[3] = d2;
    } else {
      // The angle is measured in the unit square, so in an oblong rectangle the edge still meets
      // the corner at half a quadrant.
      float phi = t * 0.5f * Math::kPi;
      if (phi <= 0.25f * Math::kPi) {
        // Up to 45 degrees the edge cuts the side through d1, and a triangle is enough. At t = 1/3
        // the angle is 30 degrees and the cut lies 0.577 of the way to the corner.
        pts[2] = pts[3] = d1 + std::tan(phi) * d2;
      } else {
        pts[2] = d1 + d2;
        // Past the corner the cut runs back along the side through d2. At t = 2/3, 30 degrees
        // remain, so it lies 0.577 from d2 towards the corner.
        pts[3] = d2 + std::tan(0.5f * Math::kPi - phi) * d1;
      }
    }
    UiQuad q;
    for (int k = 0; k < 4; ++k) {
      // Corners follow the sweep, so a counter-clockwise fill winds its quads the opposite way
      // from AddRectQuad.
      q.pos[k] = center + pts[k] * half;
      q.uv[k] = uvCenter + pts[k] * uvHalf;
    }
    q.color = c;
    q.texture = tex;
    out.push_back(q);
  }
}

// The tint is left out, so a copy made during a press does not keep the press colour. fillAmount_
// is already clamped and is copied directly.
Component* Image::CloneTo(Object& target) const {
  auto& c = target.AddComponent<Image>();
  c.color = color, c.raycastTarget = raycastTarget, c.sprite = sprite, c.type = type;
  c.fillMethod = fillMethod, c.fillOrigin = fillOrigin, c.fillClockwise = fillClockwise;
  c.preserveAspect = preserveAspect, c.fillAmount_ = fillAmount_;
  return &c;
}

// ---------------------------------------------------------------------------------------------

void RawImage::SetNativeSize() {
  // The owned texture wins over the borrowed one, as in Populate.
  const Texture* tex = texture ? texture.get() : textureRef;
  if (!tex) return;
  auto& rt = rectTransform();
  rt.SetAnchorMax(rt.anchorMin());
  // Sized to the part shown: a 512 pixel wide texture with a UV width of 0.5 gives 256.
  rt.SetSizeDelta({float(tex->width()) * uvRect.z, float(tex->height()) * uvRect.w});
}

void RawImage::Populate(std::vector<UiQuad>& out) {
  const Texture* tex = texture ? texture.get() : textureRef;
  // uvRect is a corner and a size, while AddRectQuad wants two corners.
  AddRectQuad(out, rectTransform().rect(), {uvRect.x, uvRect.y, uvRect.x + uvRect.z, uvRect.y + uvRect.w}, drawColor(),
              tex);
}

RectTransform& RectMask::rectTransform() const { return GetRectTransform(gameObject()); }

}  // namespace Engine::UI
