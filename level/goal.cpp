/*
 * Gives a parking spot its mark, fill colour and arrival effect, and counts the cars that reach
 * it. Init builds the effect, then resets the spot through Format and colours it; OnArrived shows
 * the effect until the next Format hides it. _autoColored decides whether a change of the player's
 * skin reaches the mark.
 */
#include "level/goal.h"

#include "engine/tween.h"
#include "level/part_looks.h"

namespace Bayline {

namespace {
constexpr float kFillPopDuration = 0.35f;
}

void Goal::Init() {
  const int index = int(_color);
  if (_defaultMarks.empty()) _defaultMarks = PartLooks::GoalMarks();
  if (_arrivedRoot) {
    // Removed at once, so a repeated Init does not leave two effects under the same root.
    if (Engine::Object* old = _arrivedEffect.get()) Engine::DestroyImmediate(old);
    // A short list or an empty entry falls through to the effect built in code.
    const Engine::Object* prefab =
        index >= 0 && index < int(_arrivedEffectPrefabs.size()) ? _arrivedEffectPrefabs[size_t(index)] : nullptr;
    Engine::Object* effect = prefab ? Engine::Instantiate(*prefab, &_arrivedRoot->transform())
                                    : PartLooks::BuildGoalArrivedEffect(_color, &_arrivedRoot->transform());
    _arrivedEffect = effect;
  }
  Format();
  SetColorByUser();
}

void Goal::Format() {
  if (_arrivedRoot) _arrivedRoot->SetActive(false);
  arrivedCount_ = 0;
}

void Goal::SetColorByUser() {
  _autoColored = false;
  SetColor(userParkingSkin ? userParkingSkin() : nullptr);
  const Engine::Color c = GameColorExtension::GetColor(_color);
  SetFillColor(c.r, c.g, c.b, c.a);
}

void Goal::SetColor(const std::vector<Engine::SpritePtr>* sprites) {
  if (!_mark) return;
  const int index = int(_color);
  // One missing sprite rejects the whole set, so a skin is never worn in part.
  bool complete = sprites && sprites->size() == 4;
  if (complete)
    for (const auto& s : *sprites) complete = complete && s != nullptr;
  // A bulldozer spot has no skin sprite (skins hold the four parking colours).
  if (complete && index >= 0 && index < 4) {
    _mark->sprite = (*sprites)[size_t(index)];
    return;
  }
  // A colour without a built-in mark leaves the present sprite in place.
  if (index >= 0 && index < int(_defaultMarks.size())) _mark->sprite = _defaultMarks[size_t(index)];
}

void Goal::SetFillColor(float r, float g, float b, float a) {
  if (!_fillMaterial) return;
  if (!_fillMaterialCopied) {
    // The spot's own copy, so recolouring one spot never touches the authored material or
    // another spot built from it.
    _fillMaterialCopied = _fillMaterial->Clone(_fillMaterial->name + "(Clone)");
    if (_fill) _fill->SetSharedMaterial(_fillMaterialCopied);
  }
  _fillMaterialCopied->color = Engine::Color(r, g, b, a);
}

void Goal::UpdateParkingSkin() {
  if (!_autoColored) SetColor(userParkingSkin ? userParkingSkin() : nullptr);
}

void Goal::SetAutoColor(const Engine::SpritePtr& sprite) {
  // Set so that UpdateParkingSkin passes this spot by.
  _autoColored = true;
  if (_mark) _mark->sprite = sprite ? sprite : PartLooks::AutoGoalMark();
  SetFillColor(0.8f, 0.8f, 0.8f, 1);
}

void Goal::OnArrived(Car&) {
  ++arrivedCount_;
  if (_arrivedRoot) _arrivedRoot->SetActive(true);
  if (!_fill) return;
  Engine::Transform& t = _fill->transform();
  // A second car can arrive within the 0.35 seconds; without the kill, two tweens would write the
  // same scale. The pop starts from zero and overshoots full size before settling.
  Engine::Tween::Kill(&t);
  t.SetLocalScale(Engine::Vec3(0));
  Engine::Tween::Scale(t, 1.0f, kFillPopDuration).SetEase(Engine::Ease::OutBack);
}

}  // namespace Bayline
