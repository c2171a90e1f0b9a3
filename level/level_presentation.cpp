/*
 * Runs the completion banner, tints groups of graphics and switches star sprites, skipping
 * animators, images and targets that are null.
 */
#include "level/level_presentation.h"

#include "engine/ui.h"
#include "presentation/se.h"

namespace Bayline {

void LevelCompleteAnimation::PlayStart(float speed) {
  // The callback leaves the member before it runs, so a second PlayStart finds nothing to paint.
  if (auto paint = std::move(_paint)) {
    _paint = nullptr;
    paint();
  }
  if (_animator) {
    _animator->speed = speed;
    _animator->Play("Start");
  }
  Sound::Play(Sound::Se::LevelComplete);
}

void LevelCompleteAnimation::PlayEnd(float speed) {
  if (!_animator) return;
  _animator->speed = speed;
  _animator->Play("End");
}

void ColorSetter::SetColor(const Engine::Color& color) {
  for (Engine::UI::Graphic* g : _targets)
    if (g) g->color = color;
}

void Star::Show(bool on) {
  if (!_image) return;
  _image->SetEnabled(true);
  const Engine::SpritePtr& sprite = on ? _onSprite : _offSprite;
  // Resizing only on a change keeps a size set elsewhere when the same state is shown again.
  if (_image->sprite != sprite) {
    _image->sprite = sprite;
    _image->SetNativeSize();
  }
}

void Star::Hide() {
  if (_image) _image->SetEnabled(false);
}

}  // namespace Bayline
