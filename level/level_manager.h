#pragma once
// Turns a progress index into a live level of the player's bundle.
//
// Entries whose template cannot be loaded are skipped: the manager remembers how many it has
// skipped (`_errorOffset`) and adds that to every index asked for afterwards, so the player
// never sees a gap.
#include <functional>
#include <memory>
#include <string>

#include "level/level_bundle.h"

namespace Engine {
class Transform;
}

namespace Bayline {

class Level;

class LevelManager {
 public:
  /// Consecutive failed templates after which instantiation gives up (a bundle with more
  /// entries tries each of them once first, so a single loadable one is always found).
  static constexpr int kMaxConsecutiveFailures = 16;

  /// Throws LevelBundleError when even the default bundle cannot be used.
  LevelManager(const std::string& bundleName, const std::string& defaultLevelBundleName);

  /// A live level under `root`; skips entries that fail to load. Throws LevelBundleError with
  /// the bundle's critical message when no entry can be loaded at all.
  Level* InstantiateLevel(Engine::Transform* root, int indexInBundle);
  /// The level of entry indexInBundle + _errorOffset, or nullptr when its template fails.
  Level* TryInstantiateLevel(Engine::Transform* root, int indexInBundle);

  LevelBundle& levelBundle() { return *_levelBundle; }
  const LevelBundle& levelBundle() const { return *_levelBundle; }
  int backgroundSwitchInterval() const { return _levelBundle->backgroundSwitchInterval(); }
  int errorOffset() const { return _errorOffset; }

  /// Where the analytics error of a skipped template goes; the play screen points it at the
  /// analytics reporter. By default the message is only logged.
  std::function<void(const std::string&)> reportError;

 private:
  std::unique_ptr<LevelBundle> _levelBundle;
  int _errorOffset = 0;
};

}  // namespace Bayline
