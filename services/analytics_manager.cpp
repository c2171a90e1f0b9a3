/*
 * Turns level and error events into one log line each plus one analytics event. Each handler first
 * normalises its numbers, so the log and the event carry the same values, then logs, then adds the
 * event to the wrapper reached through the system service. Level start and level end finish by
 * notifying the system service itself. A null service or wrapper drops the event but keeps the log
 * line.
 */
#include "services/analytics_manager.h"

#include <cmath>

#include "engine/core.h"
#include "services/firebase_wrapper.h"
#include "services/system_service.h"
#include "services/text_number.h"

namespace Bayline::Analytics {

using Quillon::FirebaseWrapper;
using Param = FirebaseWrapper::Param;
namespace TN = Quillon::TextNumber;

namespace {
// Null when there is no service or when the service has no wrapper, so callers test a single
// pointer.
FirebaseWrapper* Firebase(Quillon::HyperCasual::SystemService* hub) { return hub ? hub->Firebase() : nullptr; }
}  // namespace

// For example 12.5 s gives 12500, while 3,000,000 s would be 3,000,000,000 ms and is held at
// 2147483647.
int AnalyticsManager::PlayTimeMilliseconds(double playTime) { return TN::SaturateInt32(playTime * 1000.0); }

void AnalyticsManager::OnLevelStart(const std::string& levelName, int levelIndex, bool fromLevelSelection,
                                    double playTime) {
  const int ms = PlayTimeMilliseconds(playTime);
  Engine::Log::Info("Firebase LevelStart name:" + levelName + " index:" + std::to_string(levelIndex) +
                    " play_time:" + std::to_string(ms));
  if (auto* fb = Firebase(_systemService))
    fb->AddEvent(FirebaseWrapper::EventType::LevelStart,
                 {Param(Param::Type::LevelName, levelName), Param(Param::Type::Index, levelIndex),
                  Param("from_level_selection", fromLevelSelection ? 1 : 0), Param("play_time", ms)});
  // Outside the wrapper check, so the service hears of the start even when no event could be
  // added.
  if (_systemService) _systemService->OnLevelStart(true);
}

void AnalyticsManager::OnLevelFirstGoal(const std::string& levelName, int levelIndex, double playTime) {
  const int ms = PlayTimeMilliseconds(playTime);
  Engine::Log::Info("Firebase LevelFirstGoal name:" + levelName + " index:" + std::to_string(levelIndex) +
                    " play_time:" + std::to_string(ms));
  if (auto* fb = Firebase(_systemService))
    fb->AddEvent("qn_level_first_goal", {Param(Param::Type::LevelName, levelName),
                                         Param(Param::Type::Index, levelIndex), Param("play_time", ms)});
}

void AnalyticsManager::OnLevelEnd(const std::string& levelName, int levelIndex, float timeFloat, int undoCount,
                                  float inputTime, bool skipped, double playTime) {
  const int ms = PlayTimeMilliseconds(playTime);
  // A level of no measurable length has no drawing share: 0 rather than an undefined number.
  const double share = double(inputTime) / double(timeFloat) * 1000.0;
  // The share is in thousandths: 3 s of drawing in a 12 s level gives 250. A zero level time makes
  // the division infinite or NaN, which isfinite turns into 0 before the conversion to an integer.
  const int inputPermil = std::isfinite(share) ? TN::SaturateInt32(std::nearbyint(share)) : 0;
  // Level time goes out in seconds, unlike play_time, which is in milliseconds.
  const int time = TN::SaturateInt32(timeFloat);
  Engine::Log::Info("Firebase LevelEnd name:" + levelName + " index:" + std::to_string(levelIndex) +
                    " time:" + std::to_string(time) + " undo:" + std::to_string(undoCount) +
                    " inputTime:" + std::to_string(inputPermil) + " skipped:" + TN::Bool(skipped) +
                    " play_time:" + std::to_string(ms));
  if (auto* fb = Firebase(_systemService))
    fb->AddEvent(FirebaseWrapper::EventType::LevelEnd,
                 {Param(Param::Type::LevelName, levelName), Param(Param::Type::Index, levelIndex),
                  Param("skip", skipped ? 1 : 0), Param("time", time), Param("undo", undoCount),
                  Param("input_time_permil", inputPermil), Param("play_time", ms)});
  if (_systemService) _systemService->OnLevelEnd(false);
}

void AnalyticsManager::OnError(const std::string& message) {
  // The log keeps the whole message; the event parameter is cut to the wrapper's string limit.
  Engine::Log::Error("Send Error to Firebase: " + message);
  if (auto* fb = Firebase(_systemService)) fb->AddEvent("qn_error", {Param("arg", message)});
}

}  // namespace Bayline::Analytics
