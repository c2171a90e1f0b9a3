#pragma once
// Typed records stored as JSON files in the persistent data folder.
//
// A record type T is default-constructible and has
//   void ToJson(nlohmann::ordered_json& j) const;   // its stored fields, in declaration order
//   void FromJson(const nlohmann::ordered_json& j); // keys present overwrite the defaults
// FromJson reads with JsonFields in lenient mode: a field of the wrong type keeps its default
// with a warning. Text that is not a JSON object, or breaks the record's limits, is unreadable.
// A record may declare `static constexpr Engine::BoundedJson::Limits kJsonLimits`; others get
// kRecordLimits. The size is checked before the text is parsed, counts and depth while it is.
//
// SaveData<> holds the static operations, SaveData<T> one record bound to one file.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "data/file_writer.h"
#include "engine/core.h"

namespace Merrow::Stowage {

template <class T = void>
class SaveData;

/// Limits of a record without its own: far above any record the game writes (a few KiB).
inline constexpr Engine::BoundedJson::Limits kRecordLimits{
    .maxBytes = 256 * 1024, .maxDepth = 16, .maxValues = 20000, .maxEntries = 20000, .maxStringBytes = 4096};

template <class T>
constexpr Engine::BoundedJson::Limits RecordLimits() {
  if constexpr (requires { T::kJsonLimits; }) return T::kJsonLimits;
  else return kRecordLimits;
}

template <>
class SaveData<void> {
 public:
  using JsonWriter = std::function<void(nlohmann::ordered_json&)>;
  using JsonReader = std::function<void(const nlohmann::ordered_json&)>;

  static std::string GeneratePathByPersistent(const std::string& fileName);

  /// The compact JSON of a record.
  template <class T>
  static std::string ToJson(const T& obj) {
    return ToJsonText([&obj](nlohmann::ordered_json& j) { obj.ToJson(j); });
  }

  /// Serialises the record now and queues the text; a failed write is logged. Always true.
  template <class T>
  static bool Save(const T& obj, const std::string& path, Quillon::FileWriter& fileWriter) {
    return SaveText(ToJson(obj), path, fileWriter);
  }
  static bool SaveText(std::string json, const std::string& path, Quillon::FileWriter& fileWriter);

  /// The record in the file, or none (missing or unreadable). An unreadable file is kept aside
  /// under a new name before anything can replace it; a complete temporary file left by a crash
  /// or the last good copy is used when the file itself is bad or gone.
  template <class T>
  static std::unique_ptr<T> Load(const std::string& path) {
    std::unique_ptr<T> out;
    LoadText(path, RecordLimits<T>().maxBytes, [&out](std::string_view text, std::string* error) {
      out = Parse<T>(text, error);
      return out != nullptr;
    });
    return out;
  }

  /// A record parsed from JSON text, or none with `error` set.
  template <class T>
  static std::unique_ptr<T> Parse(std::string_view text, std::string* error = nullptr) {
    auto obj = std::make_unique<T>();
    T* target = obj.get();
    if (!ParseInto(text, RecordLimits<T>(), [target](const nlohmann::ordered_json& j) { target->FromJson(j); }, error))
      return nullptr;
    return obj;
  }

  /// Deletes the file and the spare copies beside it; no error if there is none.
  static bool Delete(const std::string& path);

  static std::string ToJsonText(const JsonWriter& write);
  /// Parses a JSON object within `limits` and hands it to `read`; false with `error` on any failure.
  static bool ParseInto(std::string_view text, const Engine::BoundedJson::Limits& limits, const JsonReader& read,
                        std::string* error);

 private:
  static void LoadText(const std::string& path, size_t maxBytes,
                       const std::function<bool(std::string_view, std::string*)>& accept);
};

template <class T>
class SaveData {
 public:
  explicit SaveData(std::string path) : _path(std::move(path)) {}

  /// The record, read (or created) on first access. Callers change it in place.
  T& data() {
    if (!_data) LoadOrCreate();
    return *_data;
  }
  bool HasData() const { return _data != nullptr; }
  const std::string& path() const { return _path; }

  void LoadOrCreate() {
    _data = SaveData<>::Load<T>(_path);
    if (!_data) _data = std::make_unique<T>();
  }
  bool Save(Quillon::FileWriter& fileWriter) {
    data();
    return SaveData<>::Save(*_data, _path, fileWriter);
  }
  void Delete() { SaveData<>::Delete(_path); }
  void DeleteAndClear() {
    Delete();
    _data.reset();
  }

 private:
  std::unique_ptr<T> _data;
  std::string _path;
};

}  // namespace Merrow::Stowage
