#pragma once
// Screens opened directly from the command line (--screen NAME), on the current player record:
// one row of a table each, so a new screen is one more line.
#include <functional>
#include <string>
#include <vector>

namespace Bayline {
class GameScene;
class GameSceneManager;
}  // namespace Bayline

namespace Bayline::App {

/// What a screen's opener works with. `afterStart` runs once the play scene has started (after
/// the first frame): the screens that open over the play screen open there.
struct ScreenRun {
  GameScene& scene;
  GameSceneManager& manager;
  std::vector<std::function<void()>> afterStart;
};

struct Screen {
  const char* name;
  const char* what;
  /// Called after the play scene is built, before its first frame.
  std::function<void(ScreenRun&)> open;
  /// In a development build, a reward or skin screen is started on its own instead: this scene
  /// file is loaded as the active one, without the play scene, and the screen opens itself with
  /// its sample figures. Null for screens that open over the play screen, and in release builds.
  const char* ownSceneFile = nullptr;
};

/// Every screen --screen can open, in the order --help lists them.
const std::vector<Screen>& Screens();
/// The screen of that name, or null.
const Screen* FindScreen(const std::string& name);
/// "title, login-bonus, ...": the names, for messages.
std::string ScreenNames();

}  // namespace Bayline::App
