/*
 * Builds UI objects from plain definition structs. Node creates the object and sets its rectangle,
 * the Add functions attach a component to an existing object and fill it in, and Image and Text
 * chain the two. The returned references are to the live components, so a caller can adjust them
 * further.
 */
#include "engine/ui/ui_build.h"

#include <algorithm>

#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Engine::UI::Build {

Object* Node(Transform* parent, const std::string& name, const UiRect& rect) {
  Object* o = Object::Create(name, parent);
  auto& r = GetRectTransform(*o);
  // Without anchorMax both anchors coincide, so the size delta is the size itself.
  r.SetAnchors(rect.anchor, rect.anchorMax.value_or(rect.anchor));
  r.SetPivot(rect.pivot);
  r.SetAnchoredPosition(rect.position);
  r.SetSizeDelta(rect.size);
  return o;
}

UI::Image& AddImage(Object& o, const ImageDef& def) {
  auto& img = o.AddComponent<UI::Image>();
  img.color = def.color;
  img.raycastTarget = def.raycastTarget;
  if (def.sprite) {
    // An all-zero border means there is nothing to slice.
    img.type = def.sprite->border == Vec4{0, 0, 0, 0} ? ImageType::Simple : ImageType::Sliced;
    img.sprite = def.sprite;
  }
  return img;
}

UI::Text& AddText(Object& o, const TextDef& def) {
  auto& t = o.AddComponent<UI::Text>();
  t.SetFont(def.font ? def.font : Font::Default());
  t.SetText(def.text);
  t.fontSize = def.size;
  t.color = def.color;
  t.alignment = def.alignment;
  t.horizontalOverflow = def.wrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
  // A line taller than its box still shows: fonts with tall line gaps would drop it otherwise.
  t.verticalOverflow = VerticalWrapMode::Overflow;
  t.lineSpacing = def.lineSpacing;
  if (def.bestFit) {
    t.resizeTextForBestFit = true;
    t.resizeTextMaxSize = def.size;
    // Size 30 may shrink to 15, but size 16 stops at 10 rather than 8.
    t.resizeTextMinSize = def.minSize > 0 ? def.minSize : std::max(10, def.size / 2);
  }
  t.raycastTarget = false;
  return t;
}

UI::Image& Image(Transform* parent, const std::string& name, const UiRect& rect, const ImageDef& def) {
  return AddImage(*Node(parent, name, rect), def);
}

UI::Text& Text(Transform* parent, const std::string& name, const UiRect& rect, const TextDef& def) {
  return AddText(*Node(parent, name, rect), def);
}

Button& AddButton(Object& o, UI::Image& target, float pressedScale) {
  // Images ignore touches by default, so the button's face is switched on here.
  target.raycastTarget = true;
  auto& b = o.AddComponent<Button>();
  b.targetGraphic = &target;
  b.pressedScale = pressedScale;
  return b;
}

}  // namespace Engine::UI::Build
