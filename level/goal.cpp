#include "level/goal.h"

#include "engine/tween/tween.h"
#include "level/car.h"

namespace Bayline {

void Goal::Init() {
  if (_arrivedRoot) {
    const size_t i = size_t(_color);
    if (i < _arrivedEffectPrefabs.size() && _arrivedEffectPrefabs[i])
      _arrivedEffect = Engine::Instantiate(*_arrivedEffectPrefabs[i], &_arrivedRoot->transform());
  }
  Format();
  SetColorByUser();
}

void Goal::Format() {
  arrivedCount_ = 0;
  if (_arrivedRoot) _arrivedRoot->SetActive(false);
}

void Goal::SetColorByUser() {
  // The player's parking skin picks the mark; until the skins exist the built-in mark is used.
  if (_mark && size_t(_color) < _defaultMarks.size()) _mark->sprite = _defaultMarks[size_t(_color)];
  const Engine::Color c = GameColorExtension::GetColor(_color);
  SetFillColor(c.r, c.g, c.b, c.a);
}

void Goal::SetFillColor(float r, float g, float b, float a) {
  if (!_fillMaterial || !_fill) return;
  if (!_fillMaterialCopied) {
    _fillMaterialCopied = _fillMaterial->Clone(_fillMaterial->name + "(Clone)");
    _fill->SetSharedMaterial(_fillMaterialCopied);
  }
  _fillMaterialCopied->color = {r, g, b, a};
}

void Goal::SetAutoColor(const Engine::SpritePtr& sprite) {
  if (_mark) _mark->sprite = sprite;
  SetFillColor(0.8f, 0.8f, 0.8f, 1);
}

void Goal::OnArrived(Car&) {
  ++arrivedCount_;
  if (_arrivedRoot) _arrivedRoot->SetActive(true);
  if (_fill) {
    Engine::Transform& t = _fill->transform();
    Engine::Tween::Kill(&t);
    t.SetLocalScale({0, 0, 0});
    Engine::Tween::Scale(t, 1.0f, 0.35f).SetEase(Engine::Ease::OutBack);
  }
}

}  // namespace Bayline
