#pragma once
// Base of the game's tunable settings: option parsers and the copy of the hub's A/B groups
// into the player record.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Quillon {

namespace HyperCasual {
class SystemService;
}

/// The part of the player record that keeps the A/B test groups, by 1-based slot.
class TestGroupUser {
 public:
  virtual ~TestGroupUser() = default;
  /// True when the record holds a non-empty group array.
  virtual bool testGroupAssigned() const = 0;
  /// None when the array is absent or `index` is outside 1..length.
  virtual std::optional<std::string> GetTestGroup(int index) const = 0;
  /// Replaces the array by `count` unset entries.
  virtual void SetTestGroupCount(int count) = 0;
  /// Stores `value` (none as the empty string) at 1 <= index <= length; else nothing.
  virtual void SetTestGroup(int index, const std::optional<std::string>& value) = 0;
};

class RemoteConfigBase {
 public:
  virtual ~RemoteConfigBase() = default;
  /// Recomputes every setting from the player's test groups.
  virtual void Load() = 0;

  /// An empty option, or one that does not read as a number, gives `defaultValue` as it is
  /// (not clamped); a number read is clamped to [min, max].
  static float GetFloatFromOption(std::string_view option, float min, float max, float defaultValue);
  static int GetIntFromOption(std::string_view option, int min, int max, int defaultValue);
  /// Exactly "on" or "off"; anything else (including "On") keeps `defaultValue`.
  static bool GetBoolFromOption(std::string_view option, bool defaultValue);

 protected:
  /// The option of test `name`: the player's group string in the test's slot, after
  /// `name` + "_"; the empty string when the test is unknown or the slot belongs to another.
  static std::string GetTestGroupOption(std::string_view name, const TestGroupUser* user,
                                        const std::map<std::string, int, std::less<>>& tests);
  static void AssignTestGroup(HyperCasual::SystemService* systemService, TestGroupUser* user, int testGroupCount);
  /// Copies the groups once per installation, then reloads.
  void FixTestGroup(HyperCasual::SystemService* systemService, TestGroupUser* user, int testGroupCount);
};

}  // namespace Quillon
