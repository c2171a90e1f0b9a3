#include "engine/ui/ui_build.h"

#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Engine::UI::Build {

Object* Node(const char* name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size) {
  Object* o = Object::Create(name, parent);
  auto& r = GetRectTransform(*o);
  r.SetAnchors(anchor, anchor);
  r.SetAnchoredPosition(position);
  r.SetSizeDelta(size);
  return o;
}

Object* Fill(const char* name, Transform* parent, float inset) {
  Object* o = Object::Create(name, parent);
  auto& r = GetRectTransform(*o);
  r.Stretch();
  r.SetSizeDelta({-2 * inset, -2 * inset});
  return o;
}

Image& AddImage(Object& o, const Color& color, SpritePtr sprite, bool raycastTarget) {
  auto& img = o.AddComponent<Image>();
  img.color = color;
  img.raycastTarget = raycastTarget;
  if (sprite) {
    img.type = sprite->border == Vec4{0, 0, 0, 0} ? ImageType::Simple : ImageType::Sliced;
    img.sprite = std::move(sprite);
  }
  return img;
}

Text& AddLabel(Object& o, const std::string& text, int fontSize, const Color& color, FontPtr font) {
  auto& t = o.AddComponent<Text>();
  if (font) t.SetFont(std::move(font));
  else t.SetFont(Font::Default());
  t.SetText(text);
  t.fontSize = fontSize;
  t.color = color;
  t.alignment = TextAnchor::MiddleCenter;
  // A line taller than its box still shows: fonts with tall line gaps would drop it otherwise.
  t.verticalOverflow = VerticalWrapMode::Overflow;
  t.raycastTarget = false;
  return t;
}

Button& AddButton(Object& o, Image& target) {
  target.raycastTarget = true;
  auto& b = o.AddComponent<Button>();
  b.targetGraphic = &target;
  b.pressedScale = 0.95f;
  return b;
}

}  // namespace Engine::UI::Build
