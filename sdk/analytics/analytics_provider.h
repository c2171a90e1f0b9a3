#pragma once
// The analytics service the game reports to. A phone build binds the vendor's SDK here; the
// desktop build keeps everything on the machine (LocalAnalyticsProvider).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Sdk {

/// Result of the service's dependency check, named as the vendor names them.
enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdaterequired,
  UnavailableOther,
};
const char* DependencyStatusName(DependencyStatus status);
/// "Available", "UnavailableOther", ...; UnavailableOther for anything unknown.
DependencyStatus ParseDependencyStatus(const std::string& name);

struct AnalyticsParameter {
  std::string name;
  std::variant<int64_t, double, std::string> value;
};

class AnalyticsProvider {
 public:
  virtual ~AnalyticsProvider() = default;
  /// Starts the dependency check; `done` runs later on the main thread.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
  virtual void LogEvent(const std::string& name) = 0;
  virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
};

struct LocalAnalyticsSettings {
  std::string fileName = "analytics.jsonl";  // in the data folder
  DependencyStatus dependencyStatus = DependencyStatus::Available;
  int dependencyCheckFrames = 1;  // frames until the check reports back
  /// Past this size the file is renamed with ".1" (replacing an older one) and a new one begun.
  int64_t maxFileBytes = 4 << 20;
};

/// Appends every event and user property as one JSON line to a file in the data folder.
/// Nothing leaves the machine. Each line carries the frame number, the wall-clock time (UTC)
/// and the id of the launch that wrote it, so lines of one run read together and in order.
class LocalAnalyticsProvider : public AnalyticsProvider {
 public:
  explicit LocalAnalyticsProvider(LocalAnalyticsSettings settings = {}, std::string dataFolder = {});
  /// Settings from the "analytics" section of Config/services (defaults when missing).
  static std::shared_ptr<LocalAnalyticsProvider> FromConfig();

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;

  const std::string& path() const { return path_; }

 private:
  void Append(const std::string& line);
  LocalAnalyticsSettings settings_;
  std::string path_;
  bool writeFailed_ = false;
  int64_t size_ = -1;  // the file's size as last seen; -1: not looked at yet
};

}  // namespace Sdk
