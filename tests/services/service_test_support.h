#pragma once
// Shared helpers of the service tests: a log recorder, a scratch data folder and an in-memory
// player record.
#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "sdk/analytics/analytics_provider.h"
#include "services/remote_settings.h"

namespace ServiceTest {

struct LogRecorder {
  struct Line {
    Engine::LogLevel level;
    std::string message;
  };
  std::vector<Line> lines;
  int id;
  LogRecorder() {
    id = Engine::Log::AddListener(
        [this](Engine::LogLevel level, const std::string& m, const std::string&) { lines.push_back({level, m}); });
  }
  ~LogRecorder() { Engine::Log::RemoveListener(id); }
  bool Contains(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.message.find(text) != std::string::npos; });
  }
  int Count(Engine::LogLevel level) const {
    return int(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.level == level; }));
  }
  std::string Find(const std::string& text) const {
    for (auto& l : lines)
      if (l.message.find(text) != std::string::npos) return l.message;
    return {};
  }
};

/// A fresh folder under the system's temporary folder, removed afterwards.
struct ScratchDir {
  std::string path;
  explicit ScratchDir(const std::string& name) {
    // ctest runs tests in parallel processes: the pid keeps their folders apart.
    path = (std::filesystem::temp_directory_path() /
            ("bayline-services-" + name + "-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
};

/// The player record's test groups and surprise counter, as the remote settings see them.
struct FakeUser : Bayline::RemoteSettingsUser {
  std::optional<std::vector<std::string>> groups;
  int surpriseCount = 0;
  bool testGroupAssigned() const override { return groups && !groups->empty(); }
  std::optional<std::string> GetTestGroup(int index) const override {
    if (!groups || index < 1 || index > int(groups->size())) return std::nullopt;
    return (*groups)[size_t(index - 1)];
  }
  void SetTestGroupCount(int count) override { groups = std::vector<std::string>(size_t(std::max(0, count))); }
  void SetTestGroup(int index, const std::optional<std::string>& value) override {
    if (!groups || index < 1 || index > int(groups->size())) return;
    (*groups)[size_t(index - 1)] = value.value_or("");
  }
  void AddSurpriseRewardCount(int value) override { surpriseCount += value; }
  /// Six slots with `text` in slot `slot` (1-based).
  static FakeUser WithSlot(int slot, const std::string& text) {
    FakeUser u;
    u.groups = std::vector<std::string>(6);
    (*u.groups)[size_t(slot - 1)] = text;
    return u;
  }
};

/// Records what reaches the analytics service; the dependency check answers when told.
struct RecordingProvider : Sdk::AnalyticsProvider {
  struct Sent {
    std::string name;
    std::vector<Sdk::AnalyticsParameter> params;
  };
  std::vector<Sent> events;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<std::string> order;  // "event:name" / "property:name", in arrival order
  std::function<void(Sdk::DependencyStatus)> pending;
  bool throwOnCheck = false;

  void CheckAndFixDependenciesAsync(std::function<void(Sdk::DependencyStatus)> done) override {
    if (throwOnCheck) throw std::runtime_error("no service");
    pending = std::move(done);
  }
  void LogEvent(const std::string& name) override { LogEvent(name, {}); }
  void LogEvent(const std::string& name, const std::vector<Sdk::AnalyticsParameter>& p) override {
    events.push_back({name, p});
    order.push_back("event:" + name);
  }
  void SetUserProperty(const std::string& name, const std::string& value) override {
    properties.emplace_back(name, value);
    order.push_back("property:" + name);
  }
  void Answer(Sdk::DependencyStatus s) {
    auto fn = std::move(pending);
    pending = nullptr;
    fn(s);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e.name);
    return out;
  }
};

}  // namespace ServiceTest
