#pragma once
// The scene files of the reward and skin screens, registered with the app's scene list so the
// play scene's scene stack can load them by name.
namespace Engine {
class SceneFiles;
}

namespace Bayline {

/// Registers every reward and skin screen's scene file. Called when the play scene is built.
void RegisterRewardScenes(Engine::SceneFiles& scenes);

}  // namespace Bayline
