/*
 * Reads typed settings out of a user's test group names and fills those groups from the system
 * service. GetTestGroupOption cuts the option text from a group name, and the typed getters turn
 * it into a value or fall back to the default.
 */
#include "services/remote_config_base.h"

#include <algorithm>

#include "engine/core.h"
#include "services/system_service.h"
#include "services/text_number.h"

namespace Quillon {

float RemoteConfigBase::GetFloatFromOption(std::string_view option, float min, float max, float defaultValue) {
  if (option.empty()) return defaultValue;
  auto v = TextNumber::ParseFloat(option);
  if (!v) return defaultValue;
  // Only a parsed value is clamped; the default is returned as given, even outside the range.
  // `min` must not exceed `max`.
  return std::clamp(*v, min, max);
}

int RemoteConfigBase::GetIntFromOption(std::string_view option, int min, int max, int defaultValue) {
  if (option.empty()) return defaultValue;
  auto v = TextNumber::ParseInt(option);
  if (!v) return defaultValue;
  return std::clamp(*v, min, max);
}

bool RemoteConfigBase::GetBoolFromOption(std::string_view option, bool defaultValue) {
  if (option == "on") return true;
  if (option == "off") return false;
  return defaultValue;
}

std::string RemoteConfigBase::GetTestGroupOption(std::string_view name, const TestGroupUser* user,
                                                 const std::map<std::string, int, std::less<>>& tests) {
  auto it = tests.find(name);
  if (it == tests.end() || !user) return {};
  auto group = user->GetTestGroup(it->second);
  if (!group) return {};
  // For the test "speed", the group "speed_fast" gives "fast". A group of another test gives an
  // empty text, which the typed getters answer with their default.
  std::string prefix = std::string(name) + "_";
  if (group->size() < prefix.size() || group->compare(0, prefix.size(), prefix) != 0) return {};
  return group->substr(prefix.size());
}

void RemoteConfigBase::AssignTestGroup(HyperCasual::SystemService* systemService, TestGroupUser* user,
                                       int testGroupCount) {
  Engine::Log::Info("AssignTestGroup called.");
  if (!user) return;
  user->SetTestGroupCount(testGroupCount);
  // Groups are numbered from 1. Without a service each one is set to no value.
  for (int i = 1; i <= testGroupCount; ++i)
    user->SetTestGroup(i, systemService ? systemService->GetTestGroupRawValue(i) : std::nullopt);
}

void RemoteConfigBase::FixTestGroup(HyperCasual::SystemService* systemService, TestGroupUser* user,
                                    int testGroupCount) {
  // Groups already assigned stay as they are, and Load is not run again.
  if (!user || user->testGroupAssigned()) return;
  AssignTestGroup(systemService, user, testGroupCount);
  Load();
}

}  // namespace Quillon
