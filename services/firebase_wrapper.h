#pragma once
// The analytics wrapper: an in-memory event queue held until the analytics service has passed
// its dependency check and the user properties are known, and a read-only table of
// remote-config values loaded from a local cache file.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sdk {
class AnalyticsProvider;
enum class DependencyStatus;
}  // namespace Sdk

namespace Quillon {

class FileWriter;

class FirebaseWrapper {
 public:
  enum class EventType { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
  /// The player's consent to sending analytics. While it is pending or refused, events and user
  /// properties stay in the queue on the device; granted (or not needed) they are sent.
  enum class Consent { NotRequired, Pending, Granted, Denied };
  /// Events kept at most while they may not be sent; older ones are dropped first.
  static constexpr size_t kMaxHeldEvents = 2000;

  /// Strings longer than this many characters are cut before they are queued.
  static constexpr size_t kMaxStringLength = 99;
  static constexpr const char* kCacheFileName = "quillon_firebase_manager_cache.json";

  struct Param {
    enum class Type { LevelName = 0, Index = 1, Custom = 2 };
    enum class ValueType { Int = 0, Float = 1, String = 2 };

    Param(std::string customName, int64_t value);
    Param(std::string customName, int value) : Param(std::move(customName), int64_t(value)) {}
    Param(std::string customName, double value);
    Param(std::string customName, std::string value);
    Param(std::string customName, const char* value) : Param(std::move(customName), std::string(value ? value : "")) {}
    Param(Type type, int64_t value);
    Param(Type type, int value) : Param(type, int64_t(value)) {}
    Param(Type type, double value);
    Param(Type type, std::string value);

    /// "level_name", "index" or the custom name.
    std::string Name() const;

    Type type = Type::Custom;
    ValueType valueType = ValueType::Int;
    std::string customName;
    std::string stringValue;
    int64_t intValue = 0;
    double floatValue = 0;
  };

  struct Event {
    EventType type = EventType::Custom;
    std::string customName;
    std::vector<Param> parameters;
  };

  struct UserProperty {
    bool Sent = false;
    std::vector<std::pair<std::string, std::string>> pairs;
  };

  struct ConfigDataItem {
    std::string key;
    std::string stringValue;
  };
  struct ConfigData {
    bool overrideEnabled = false;
    std::vector<ConfigDataItem> items;
  };

  /// An empty path means the default cache in the data folder. Without a provider, the one
  /// from the configuration (the local provider) is used once Initialize runs.
  FirebaseWrapper(FileWriter* fileWriter, std::string remoteConfigCachePath,
                  std::shared_ptr<Sdk::AnalyticsProvider> provider = nullptr);
  ~FirebaseWrapper();
  FirebaseWrapper(const FirebaseWrapper&) = delete;
  FirebaseWrapper& operator=(const FirebaseWrapper&) = delete;

  void Initialize(bool fetchForced, bool isInChina);

  void AddEvent(EventType eventType, std::vector<Param> parameters = {});
  void AddEvent(const std::string& customEventName, std::vector<Param> parameters = {});
  void AddErrorEvent(const std::string& message);
  void SetUserProperty(std::vector<std::pair<std::string, std::string>> pairs);
  /// Sets the consent state; one that allows sending sends what waits in the queue.
  void SetConsent(Consent consent);
  Consent consent() const { return consent_; }
  bool SendingAllowed() const { return consent_ == Consent::NotRequired || consent_ == Consent::Granted; }

  bool GetConfig(const std::string& key, bool& value) const;
  bool GetConfig(const std::string& key, int& value) const;
  bool GetConfig(const std::string& key, float& value) const;
  bool GetConfig(const std::string& key, std::string& value) const;
  bool GetConfigBool(const std::string& key, bool defaultValue) const;
  int GetConfigInt(const std::string& key, int defaultValue) const;
  float GetConfigFloat(const std::string& key, float defaultValue) const;
  std::string GetConfigString(const std::string& key, const std::string& defaultValue) const;

  /// Writes the table to the cache path, through the file writer when there is one (false
  /// only when a direct write failed). No caller in the game.
  bool SaveCache() const;
  void DeleteCache() const;
  static void DeleteCache(const std::string& path);
  static void DeleteCacheDefaultPath();
  static std::string DefaultCachePath();

  /// Parses a cache file's text; nullopt (and `error`) when it is not a valid table.
  static std::optional<ConfigData> ParseConfigData(const std::string& text, std::string* error = nullptr);

  bool AnalyticsInitializing() const { return analyticsInitializing_; }
  bool RemoteConfigInitializing() const { return remoteConfigInitializing_; }
  bool AnalyticsReady() const { return analyticsReady_; }
  bool RemoteConfigReady() const { return remoteConfigReady_; }
  bool fetchForced() const { return fetchForced_; }
  const std::string& remoteConfigCachePath() const { return remoteConfigCachePath_; }
  size_t queuedEventCount() const { return eventQueue_.size(); }
  const std::map<std::string, ConfigDataItem>& config() const { return config_; }
  FileWriter* fileWriter() const { return fileWriter_; }

  /// Never invoked in this build: the table only comes from the cache.
  std::function<void()> OnRemoteConfigFetched;

 private:
  void LoadCache();
  void DumpRemoteConfig(const std::vector<ConfigDataItem>& items) const;
  void GiveUp();
  void OnDependencyCheck(Sdk::DependencyStatus status);
  void TrySendFirebase();
  void Send(const Event& e);
  void Enqueue(Event e);
  const ConfigDataItem* Find(const std::string& key) const;

  FileWriter* fileWriter_;
  std::shared_ptr<Sdk::AnalyticsProvider> provider_;
  std::shared_ptr<bool> alive_;
  std::string remoteConfigCachePath_;
  std::map<std::string, ConfigDataItem> config_;
  std::deque<Event> eventQueue_;
  std::optional<UserProperty> userProperty_;
  bool analyticsInitializing_ = false;
  bool remoteConfigInitializing_ = false;
  bool analyticsReady_ = false;
  bool remoteConfigReady_ = false;
  bool fetchForced_ = false;
  Consent consent_ = Consent::NotRequired;
  bool droppedHeldEvents_ = false;
};

}  // namespace Quillon
