#pragma once
// The game's analytics reporter: one call per game event, each logging a line and queueing
// one event with a fixed parameter list.
#include <string>

namespace Quillon::HyperCasual {
class SystemService;
}

namespace Bayline::Analytics {

class AnalyticsManager {
 public:
  explicit AnalyticsManager(Quillon::HyperCasual::SystemService* systemService) : _systemService(systemService) {}

  /// `playTime` is the player's total play time in seconds; `levelIndex` counted from 1.
  void OnLevelStart(const std::string& levelName, int levelIndex, bool fromLevelSelection, double playTime);
  void OnLevelFirstGoal(const std::string& levelName, int levelIndex, double playTime);
  /// `timeFloat`: the level's own time in seconds; `inputTime`: the part spent drawing.
  void OnLevelEnd(const std::string& levelName, int levelIndex, float timeFloat, int undoCount, float inputTime,
                  bool skipped, double playTime);
  void OnError(const std::string& message);

  /// Play time in milliseconds as sent: saturates at the largest 32-bit integer.
  static int PlayTimeMilliseconds(double playTime);

 private:
  Quillon::HyperCasual::SystemService* _systemService;
};

}  // namespace Bayline::Analytics
