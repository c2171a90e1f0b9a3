#include "engine/tween/tween.h"
namespace Engine {
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;
void TweenManager::Update(float, float) {}
void TweenManager::FixedUpdate(float) {}
void TweenManager::KillAll() {}
}  // namespace Engine
