#pragma once
// How the player last finished each level position of the bundle: the drawn length, the hint
// route's length and whether every pick-up was taken. Stored scrambled in "levelResults.json".
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core.h"

namespace Bayline::Data {
namespace JsonFields {
template <class J>
class Reader;
}

struct LevelResultItem {
  std::string levelName;
  bool itemCompleted = false;
  int32_t runLengthCm = 0;
  int32_t hintRunLengthCm = 0;

  LevelResultItem() = default;
  /// Lengths in metres.
  LevelResultItem(std::string levelName, float runLength, float hintRunLength, bool itemCompleted);

  float runLength() const { return float(runLengthCm) * 0.01f; }
  float hintRunLength() const { return float(hintRunLengthCm) * 0.01f; }
  /// A skipped level is stored with an out-of-range run of 100 m or more.
  bool IsSkipped() const { return runLengthCm > 9999; }

  /// Metres to whole centimetres: the product is taken in single precision and rounded to the
  /// nearest integer, ties to even (0.125 m is 12 cm, 0.135 m is 14 cm); values beyond the 32-bit
  /// range saturate and NaN gives 0.
  static int32_t ToCentimetres(float metres);

  void ToJson(nlohmann::ordered_json& j) const;
  void FromJson(const nlohmann::ordered_json& j);
  void ReadFields(const JsonFields::Reader<nlohmann::ordered_json>& fields);
  bool operator==(const LevelResultItem&) const = default;
};

class LevelResult {
 public:
  static constexpr const char* _levelResultFilename = "levelResults.json";
  /// Positions beyond this are refused: a bundle is far smaller (its reader takes at most as
  /// many entries), and a wild index must not fill memory with fillers.
  static constexpr int kMaxPositions = 10000;
  /// A full list of kMaxPositions entries with long names stays well inside these.
  static constexpr Engine::BoundedJson::Limits kJsonLimits{
      .maxBytes = 2u << 20, .maxDepth = 8, .maxValues = 100000, .maxEntries = 20000, .maxStringBytes = 4096};

  /// Entry i belongs to level position i of the bundle.
  std::vector<LevelResultItem> items;

  static std::string GetPath();
  /// Deletes the file; a failure is logged and otherwise ignored.
  static void DeleteFile();

  /// Stores a new entry at the position, padding the list with fillers, and returns a copy.
  LevelResultItem Set(int indexInBundle, const std::string& levelName, float runLength, float hintRunLength,
                      bool itemCompleted);
  /// The list as text, one tab-separated line per entry, and that text written to the log.
  std::string Dump() const;

  void ToJson(nlohmann::ordered_json& j) const;
  void FromJson(const nlohmann::ordered_json& j);
};

}  // namespace Bayline::Data
