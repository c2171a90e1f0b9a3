#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core.h"
#include "engine/platform.h"
#include "sdk/analytics/analytics_provider.h"

namespace Sdk {

namespace {
constexpr const char* kStatusNames[] = {
    "Available",           "UnavailableDisabled", "UnavailableInvalid",        "UnavailableMissing",
    "UnavailablePermission", "UnavailableUpdating", "UnavailableUpdaterequired", "UnavailableOther",
};

// Reports after `frames` more frames; each hop goes through the main-thread queue, which is
// where a real SDK's continuation lands too.
void ReportLater(int frames, std::function<void(DependencyStatus)> done, DependencyStatus status) {
  Engine::App* app = Engine::App::current();
  if (!app || frames <= 0) {
    done(status);
    return;
  }
  app->PostToMainThread([frames, done = std::move(done), status]() mutable {
    ReportLater(frames - 1, std::move(done), status);
  });
}
}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
  int i = int(status);
  if (i < 0 || i >= int(std::size(kStatusNames))) return "UnavailableOther";
  return kStatusNames[i];
}

DependencyStatus ParseDependencyStatus(const std::string& name) {
  for (int i = 0; i < int(std::size(kStatusNames)); ++i)
    if (name == kStatusNames[i]) return DependencyStatus(i);
  return DependencyStatus::UnavailableOther;
}

LocalAnalyticsProvider::LocalAnalyticsProvider(LocalAnalyticsSettings settings, std::string dataFolder)
    : settings_(std::move(settings)) {
  if (dataFolder.empty()) dataFolder = Engine::Platform::dataPath;
  // A file name from the configuration must stay inside the data folder.
  if (settings_.fileName.empty() || settings_.fileName.find('/') != std::string::npos ||
      settings_.fileName.find("..") != std::string::npos) {
    Engine::Log::Warning("LocalAnalyticsProvider: unusable file name \"" + settings_.fileName +
                         "\", using analytics.jsonl");
    settings_.fileName = "analytics.jsonl";
  }
  path_ = dataFolder.empty() ? settings_.fileName : dataFolder + "/" + settings_.fileName;
}

std::shared_ptr<LocalAnalyticsProvider> LocalAnalyticsProvider::FromConfig() {
  LocalAnalyticsSettings s;
  if (Engine::Resources::Exists("Config/services")) {
    if (auto j = Engine::Resources::LoadJson("Config/services"); j && j->is_object()) {
      auto a = j->find("analytics");
      if (a != j->end() && a->is_object()) {
        if (auto f = a->find("file"); f != a->end() && f->is_string()) s.fileName = f->get<std::string>();
        if (auto d = a->find("dependencyStatus"); d != a->end() && d->is_string())
          s.dependencyStatus = ParseDependencyStatus(d->get<std::string>());
        if (auto n = a->find("dependencyCheckFrames"); n != a->end() && n->is_number_integer())
          s.dependencyCheckFrames = int(std::clamp<int64_t>(n->get<int64_t>(), 0, 600));
      }
    }
  }
  return std::make_shared<LocalAnalyticsProvider>(s);
}

void LocalAnalyticsProvider::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  if (!done) return;
  ReportLater(settings_.dependencyCheckFrames, std::move(done), settings_.dependencyStatus);
}

void LocalAnalyticsProvider::LogEvent(const std::string& name) { LogEvent(name, {}); }

namespace {
/// An id for this launch, drawn when the first line is written.
const std::string& LaunchId() {
  static Engine::RunValue<std::string> id;
  if (id.value.empty()) {
    std::random_device entropy;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%08x%08x", unsigned(entropy()), unsigned(entropy()));
    id.value = buf;
  }
  return id.value;
}

/// Now, UTC, to the millisecond: "2024-03-05T18:30:00.123Z".
std::string WallClock() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(buf + n, sizeof buf - n, ".%03dZ",
                int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000));
  return buf;
}

void Stamp(nlohmann::ordered_json& line) {
  line["frame"] = Engine::Time::frameCount;
  line["time"] = WallClock();
  line["launch"] = LaunchId();
}
}  // namespace

void LocalAnalyticsProvider::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
  nlohmann::ordered_json line;
  Stamp(line);
  line["event"] = name;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (auto& p : parameters) std::visit([&](auto& v) { params[p.name] = v; }, p.value);
  line["params"] = std::move(params);
  Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void LocalAnalyticsProvider::SetUserProperty(const std::string& name, const std::string& value) {
  nlohmann::ordered_json line;
  Stamp(line);
  line["user_property"] = name;
  line["value"] = value;
  Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// An append-only log: each line goes out in one write and is flushed, so a crash can at most
// leave a torn last line, which readers skip. Rewriting the whole file per event (as the saves
// do) would cost time growing with the file.
void LocalAnalyticsProvider::Append(const std::string& line) {
  // A long run must not fill the disk: one old file is kept beside the current one.
  if (size_ < 0) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path_, ec);
    size_ = ec ? 0 : int64_t(size);
  }
  if (size_ > 0 && size_ + int64_t(line.size()) + 1 > settings_.maxFileBytes) {
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);
    if (ec) Engine::Log::Warning("LocalAnalyticsProvider: cannot rotate " + path_ + ": " + ec.message());
    size_ = 0;
  }
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  if (!f) {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos) Engine::AtomicFile::MakeDirs(path_.substr(0, slash));
    f = std::fopen(path_.c_str(), "ab");
  }
  bool ok = f != nullptr;
  if (f) {
    std::string out = line + "\n";
    ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
  }
  if (ok) size_ += int64_t(line.size()) + 1;
  if (!ok && !writeFailed_) Engine::Log::Error("LocalAnalyticsProvider: cannot write " + path_);
  writeFailed_ = !ok;
}

}  // namespace Sdk
