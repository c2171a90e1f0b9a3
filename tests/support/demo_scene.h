#pragma once
// A small showcase of the level's look: ground, background and lighting, a drawn route, a few
// cars and parking spots, a coin burst and a label. Used for screenshots of the presentation.
namespace Engine {
class Camera;
class Object;
}  // namespace Engine

namespace Bayline {
class Background;
class CoinGetEffectManager;
}  // namespace Bayline

namespace Bayline::Demo {

struct PresentationScene {
  Engine::Camera* camera = nullptr;
  Engine::Object* rig = nullptr;
  Background* background = nullptr;
  CoinGetEffectManager* coins = nullptr;
  Engine::Object* route = nullptr;  // the red ribbon
};

/// Builds the scene in the active scene file with background `backgroundIndex` (-1: the bonus
/// one). Run a few frames afterwards so the full background picture arrives and the coin burst
/// is in the air.
PresentationScene BuildPresentationScene(int backgroundIndex = 0);

}  // namespace Bayline::Demo
