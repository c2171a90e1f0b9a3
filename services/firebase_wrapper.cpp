/*
 * Queues analytics events and serves typed lookups from a table of cached settings. The
 * constructor loads the cache and marks analytics as initializing, so events added before
 * Initialize are kept. Initialize starts the provider's dependency check, whose result either
 * opens the queue or turns later events away. Sending needs three things: a passed check, user
 * properties and a provider; each step that can supply a missing one calls TrySendFirebase again.
 * Lookups read the string table and convert on each call.
 */
#include "services/firebase_wrapper.h"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "data/file_writer.h"
#include "data/json_fields.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "sdk/analytics/analytics_provider.h"
#include "services/text_number.h"

namespace Quillon {

namespace TN = TextNumber;

namespace {
// Limits a value to 99 UTF-16 units, not bytes. UTF-8 uses at least one byte per unit, so a short
// byte size settles the matter at once. A longer one does not: 60 two-byte characters take 120
// bytes but only 60 units, so the count has to be left to CutUtf16.
std::string Cut(std::string s) {
  if (s.size() <= FirebaseWrapper::kMaxStringLength) return s;  // fast path: 99 bytes are at most 99 units
  return TN::CutUtf16(s, FirebaseWrapper::kMaxStringLength);
}
}  // namespace

// ---- parameters ------------------------------------------------------------------------------

FirebaseWrapper::Param::Param(std::string name, int64_t value)
    : type(Type::Custom), valueType(ValueType::Int), customName(std::move(name)), intValue(value) {}
FirebaseWrapper::Param::Param(std::string name, double value)
    : type(Type::Custom), valueType(ValueType::Float), customName(std::move(name)), floatValue(value) {}
// The value is cut here, at construction, so the queue holds the shortened text. The parameter
// name is stored as given.
FirebaseWrapper::Param::Param(std::string name, std::string value)
    : type(Type::Custom), valueType(ValueType::String), customName(std::move(name)), stringValue(Cut(std::move(value))) {}
FirebaseWrapper::Param::Param(Type t, int64_t value) : type(t), valueType(ValueType::Int), intValue(value) {}
FirebaseWrapper::Param::Param(Type t, double value) : type(t), valueType(ValueType::Float), floatValue(value) {}
FirebaseWrapper::Param::Param(Type t, std::string value)
    : type(t), valueType(ValueType::String), stringValue(Cut(std::move(value))) {}

std::string FirebaseWrapper::Param::Name() const {
  switch (type) {
    case Type::LevelName: return "level_name";
    case Type::Index: return "index";
    case Type::Custom: return customName;
  }
  // Reached when type holds a number outside the enum.
  return customName;
}

// ---- construction and the cache ---------------------------------------------------------------

std::string FirebaseWrapper::DefaultCachePath() {
  const std::string& dir = Engine::Platform::dataPath;
  return dir.empty() ? std::string(kCacheFileName) : dir + "/" + kCacheFileName;
}

// Both initializing flags are raised before LoadCache, because a successful load lowers the
// remote-config one again. The analytics flag stays up until Initialize settles it, which is what
// lets early events into the queue.
FirebaseWrapper::FirebaseWrapper(FileWriter* fileWriter, std::string remoteConfigCachePath,
                                 std::shared_ptr<Sdk::AnalyticsProvider> provider)
    : fileWriter_(fileWriter), provider_(std::move(provider)), alive_(std::make_shared<bool>(true)) {
  remoteConfigCachePath_ = remoteConfigCachePath.empty() ? DefaultCachePath() : std::move(remoteConfigCachePath);
  analyticsInitializing_ = true;
  remoteConfigInitializing_ = true;
  Engine::Log::Info("FirebaseManager() time=" + TN::Format(Engine::Time::realtimeSinceStartup));
  LoadCache();
}

// Marks the object as gone for a dependency callback that may still arrive; the callback holds a
// weak reference to this flag and does nothing once it is false or released.
FirebaseWrapper::~FirebaseWrapper() { *alive_ = false; }

namespace {
// A few dozen remote keys in practice; the cache is refused past these.
constexpr Engine::BoundedJson::Limits kCacheLimits{
    .maxBytes = 1u << 20, .maxDepth = 4, .maxValues = 20000, .maxEntries = 4096, .maxStringBytes = 64 * 1024};
}  // namespace

// Gives back a complete table or nothing: data is returned after the last item has been read, and
// a FieldError on the way discards what was collected. An absent "items" gives an empty table,
// which counts as a success.
std::optional<FirebaseWrapper::ConfigData> FirebaseWrapper::ParseConfigData(const std::string& text,
                                                                            std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ConfigData> {
    if (error) *error = why;
    return std::nullopt;
  };
  nlohmann::json j;
  std::string why;
  if (!Engine::BoundedJson::Parse(text, kCacheLimits, j, &why)) return fail("the cache " + why);
  if (!j.is_object()) return fail("the cache is not a JSON object");
  // Strict: the cache is written whole by SaveCache, so one bad field means the file is not ours.
  using Bayline::Data::JsonFields::Mode;
  using Bayline::Data::JsonFields::Reader;
  try {
    Reader<nlohmann::json> f(j, Mode::Strict);
    ConfigData data;
    f.Read("overrideEnabled", data.overrideEnabled);
    if (const auto* items = f.Array("items", {kCacheLimits.maxEntries})) {
      for (size_t i = 0; i < items->size(); ++i) {
        // The index goes into the name so that an error points at the entry, for example
        // "items[2]" for the third one.
        std::string name = "items[" + std::to_string(i) + "]";
        if (!(*items)[i].is_object()) f.Problem(name, "is not an object");
        Reader<nlohmann::json> e = f.At((*items)[i], name);
        ConfigDataItem item;
        // An entry needs a key because the table is indexed by it. A missing stringValue is
        // accepted and stays empty.
        if (!e.Read("key", item.key)) e.Problem(e.Name("key"), "is missing");
        e.Read("stringValue", item.stringValue);
        data.items.push_back(std::move(item));
      }
    }
    return data;
  } catch (const Bayline::Data::JsonFields::FieldError& e) {
    return fail(e.what());
  }
}

// Replaces the table only after the whole text has parsed, so a failed load leaves config_ as it
// was. On failure the remote-config flags are also left alone, and Initialize or the dependency
// check deals with them later.
void FirebaseWrapper::LoadCache() {
  const std::string& path = remoteConfigCachePath_;
  bool tooLarge = false;
  auto text = Engine::AtomicFile::ReadAll(path, kCacheLimits.maxBytes, &tooLarge);
  if (!text) {
    // Three causes are told apart: too large and unreadable are logged as exceptions, while an
    // absent file gets a mere warning.
    if (tooLarge)
      Engine::Log::Exception("FirebaseManager.LoadCache: " + path + " is larger than " +
                             std::to_string(kCacheLimits.maxBytes) + " bytes; refused unread");
    else if (Engine::AtomicFile::Exists(path))
      Engine::Log::Exception("FirebaseManager.LoadCache: cannot read " + path);
    else
      Engine::Log::Warning("Could not find file \"" + path + "\"");
    return;
  }
  std::string error;
  auto data = ParseConfigData(*text, &error);
  if (!data) {
    Engine::Log::Exception("FirebaseManager.LoadCache: " + path + ": " + error);
    return;
  }
  // A key listed twice keeps its last value, as a later write of the same key would.
  config_.clear();
  // Copies each item rather than moving it, since the dump below still reads the list. The dump
  // therefore shows duplicate keys that the map has merged.
  for (auto& item : data->items) config_[item.key] = item;
  DumpRemoteConfig(data->items);
  remoteConfigReady_ = true;
  remoteConfigInitializing_ = false;
}

void FirebaseWrapper::DumpRemoteConfig(const std::vector<ConfigDataItem>& items) const {
  std::string s = "[Fireabse.RemoteConfig]\n";
  for (auto& item : items) {
    s += "\t" + item.key + " = ";
    // Shortens values for the log alone: 32 units are printed whole, 33 become the first 32 and
    // "...". The table keeps the full text.
    if (TN::Utf16Length(item.stringValue) > 32) s += TN::CutUtf16(item.stringValue, 32) + "...";
    else s += item.stringValue;
    s += "\n";
  }
  Engine::Log::Info(s);
}

// With a file writer, true means the text was handed over, not that it reached the disk; a later
// failure shows up in the log. The callback captures nothing from this object, so it does not
// depend on the wrapper still existing.
bool FirebaseWrapper::SaveCache() const {
  nlohmann::ordered_json j;
  j["overrideEnabled"] = false;
  j["items"] = nlohmann::ordered_json::array();
  for (auto& [key, item] : config_) j["items"].push_back({{"key", item.key}, {"stringValue", item.stringValue}});
  // The replace handler substitutes invalid UTF-8 in a value; the default handler would throw from
  // dump instead.
  const std::string text = j.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
  if (fileWriter_) {
    fileWriter_->SaveAsync(remoteConfigCachePath_, text, [](const MaybeError& e) {
      if (e) Engine::Log::Exception("FirebaseManager.SaveCache: " + e->message);
    });
    return true;
  }
  std::string error;
  if (!Engine::AtomicFile::Write(remoteConfigCachePath_, text, &error)) {
    Engine::Log::Exception("FirebaseManager.SaveCache: " + error);
    return false;
  }
  return true;
}

void FirebaseWrapper::DeleteCache() const { DeleteCache(remoteConfigCachePath_); }

// A file that is already absent is not an error. The table in memory is untouched, so lookups keep
// answering from it.
void FirebaseWrapper::DeleteCache(const std::string& path) {
  if (!Engine::AtomicFile::Exists(path)) return;
  if (!Engine::AtomicFile::Remove(path)) Engine::Log::Exception("FirebaseManager.DeleteCache: cannot delete " + path);
}

void FirebaseWrapper::DeleteCacheDefaultPath() { DeleteCache(DefaultCachePath()); }

// ---- start-up ---------------------------------------------------------------------------------

void FirebaseWrapper::GiveUp() {
  analyticsInitializing_ = false;
  remoteConfigInitializing_ = false;
  remoteConfigReady_ = true;
}

void FirebaseWrapper::Initialize(bool fetchForced, bool isInChina) {
  fetchForced_ = fetchForced;
  if (isInChina) {
    Engine::Log::Info("FirebaseManager() IsInChina() == true. skip all.");
    GiveUp();
  } else {
    try {
      // Built inside the try, so an exception from creating the provider also ends in GiveUp
      // rather than leaving the flags waiting for a callback.
      if (!provider_) provider_ = Sdk::LocalAnalyticsProvider::FromConfig();
      // A weak reference, so a pending callback does not keep the flag alive. The lambda also
      // holds a raw this, which it may use only after the flag has been checked.
      std::weak_ptr<bool> alive = alive_;
      provider_->CheckAndFixDependenciesAsync([this, alive](Sdk::DependencyStatus status) {
        if (auto a = alive.lock(); a && *a) OnDependencyCheck(status);
      });
    } catch (const std::exception& e) {
      Engine::Log::Exception(std::string("FirebaseManager.Initialize: ") + e.what());
      GiveUp();
    }
  }
  const double ms = double(Engine::Time::realtimeSinceStartup) * 1000.0;
  // Added after the branches above so that Enqueue sees their outcome: the event is dropped after
  // GiveUp and otherwise waits behind events queued earlier. Its argument is the start-up time in
  // milliseconds, so 2.5 s is sent as 2500.
  AddEvent(EventType::AppOpen, {Param("arg", int64_t(std::nearbyint(ms)))});
}

void FirebaseWrapper::OnDependencyCheck(Sdk::DependencyStatus status) {
  try {
    const char* name = Sdk::DependencyStatusName(status);
    Engine::Log::Info("FirebaseApp.CheckAndFixDependenciesAsync End: time=" +
                      TN::Format(Engine::Time::realtimeSinceStartup) + " Status=" + name);
    analyticsInitializing_ = false;
    if (status == Sdk::DependencyStatus::Available) {
      // Must be set before TrySendFirebase, which returns at once while it is false.
      analyticsReady_ = true;
      TrySendFirebase();
      remoteConfigInitializing_ = false;
    } else {
      // With analytics neither initializing nor ready, new events are now discarded by Enqueue.
      Engine::Log::Error(std::string("Firebase Dependencies error: ") + name);
    }
  } catch (const std::exception& e) {
    Engine::Log::Exception(std::string("FirebaseManager.OnDependencyCheck: ") + e.what());
    analyticsInitializing_ = false;
    remoteConfigInitializing_ = false;
  }
}

// ---- events -----------------------------------------------------------------------------------

void FirebaseWrapper::Enqueue(Event e) {
  if (!analyticsInitializing_ && !analyticsReady_) return;  // analytics is off for this run
  eventQueue_.push_back(std::move(e));
  TrySendFirebase();
}

void FirebaseWrapper::AddEvent(EventType eventType, std::vector<Param> parameters) {
  Enqueue(Event{eventType, {}, std::move(parameters)});
}

void FirebaseWrapper::AddEvent(const std::string& customEventName, std::vector<Param> parameters) {
  Enqueue(Event{EventType::Custom, customEventName, std::move(parameters)});
}

void FirebaseWrapper::AddErrorEvent(const std::string& message) { AddEvent("qn_error", {Param("arg", message)}); }

// Replaces the earlier set as a whole and marks it unsent, so calling this again sends the new
// pairs. Until the first call no event leaves the queue; an empty list is enough to release it.
void FirebaseWrapper::SetUserProperty(std::vector<std::pair<std::string, std::string>> pairs) {
  userProperty_ = UserProperty{false, std::move(pairs)};
  TrySendFirebase();
}

void FirebaseWrapper::TrySendFirebase() {
  if (!analyticsReady_ || !userProperty_ || !provider_) return;
  // Properties go out before the events, so the provider has them when the first event arrives.
  // Sent is set after the loop, so an exception midway leaves the set to be sent again.
  if (!userProperty_->Sent) {
    std::string log = "[FirebaseManager.UserProperty.Send]\n";
    for (auto& [name, value] : userProperty_->pairs) {
      provider_->SetUserProperty(name, value);
      log += "\t" + name + " = " + value + "\n";
    }
    Engine::Log::Info(log);
    userProperty_->Sent = true;
  }
  while (!eventQueue_.empty()) {
    // Taken off the queue before sending, so an event whose sending throws is not repeated on the
    // next attempt.
    Event e = std::move(eventQueue_.front());
    eventQueue_.pop_front();
    Send(e);
  }
}

// Relies on TrySendFirebase having checked provider_. An event with an empty custom name is
// dropped without a log line.
void FirebaseWrapper::Send(const Event& e) {
  std::string name;
  switch (e.type) {
    case EventType::AppOpen: name = "app_open"; break;
    case EventType::LevelStart: name = "level_start"; break;
    case EventType::LevelEnd: name = "level_end"; break;
    case EventType::Custom: name = e.customName; break;
  }
  if (name.empty()) return;
  if (e.parameters.empty()) {
    provider_->LogEvent(name);
    return;
  }
  std::vector<Sdk::AnalyticsParameter> out;
  out.reserve(e.parameters.size());
  for (auto& p : e.parameters) {
    // valueType picks the one field that was filled; the other value fields hold their defaults
    // and must not be sent.
    switch (p.valueType) {
      case Param::ValueType::String: out.push_back({p.Name(), p.stringValue}); break;
      case Param::ValueType::Float: out.push_back({p.Name(), p.floatValue}); break;
      case Param::ValueType::Int: out.push_back({p.Name(), p.intValue}); break;
    }
  }
  provider_->LogEvent(name, out);
}

// ---- remote config ----------------------------------------------------------------------------

const FirebaseWrapper::ConfigDataItem* FirebaseWrapper::Find(const std::string& key) const {
  auto it = config_.find(key);
  return it == config_.end() ? nullptr : &it->second;
}

// Accepts "true" and "false" in any ASCII letter case, so "TRUE" works. Other text, such as "1",
// returns false and leaves value untouched, just like a missing key.
bool FirebaseWrapper::GetConfig(const std::string& key, bool& value) const {
  const ConfigDataItem* item = Find(key);
  if (!item) return false;
  std::string lower = item->stringValue;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (lower == "true") {
    value = true;
    return true;
  }
  if (lower == "false") {
    value = false;
    return true;
  }
  return false;
}

bool FirebaseWrapper::GetConfig(const std::string& key, int& value) const {
  const ConfigDataItem* item = Find(key);
  if (!item) return false;
  // Unlike the bool lookup, text that does not parse still counts as found and yields 0.
  // GetConfigInt therefore falls back to its default for a missing key, not for a malformed value;
  // the float lookup works the same way.
  value = TN::ParseDigitsInt(item->stringValue).value_or(0);
  return true;
}

bool FirebaseWrapper::GetConfig(const std::string& key, float& value) const {
  const ConfigDataItem* item = Find(key);
  if (!item) return false;
  value = TN::ParseDigitsFloat(item->stringValue).value_or(0.0f);
  return true;
}

bool FirebaseWrapper::GetConfig(const std::string& key, std::string& value) const {
  const ConfigDataItem* item = Find(key);
  if (!item) return false;
  value = item->stringValue;
  return true;
}

// The default covers both a missing key and text that is neither true nor false.
bool FirebaseWrapper::GetConfigBool(const std::string& key, bool defaultValue) const {
  bool v = defaultValue;
  return GetConfig(key, v) ? v : defaultValue;
}
int FirebaseWrapper::GetConfigInt(const std::string& key, int defaultValue) const {
  int v = defaultValue;
  return GetConfig(key, v) ? v : defaultValue;
}
float FirebaseWrapper::GetConfigFloat(const std::string& key, float defaultValue) const {
  float v = defaultValue;
  return GetConfig(key, v) ? v : defaultValue;
}
std::string FirebaseWrapper::GetConfigString(const std::string& key, const std::string& defaultValue) const {
  std::string v;
  return GetConfig(key, v) ? v : defaultValue;
}

}  // namespace Quillon
