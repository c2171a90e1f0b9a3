/*
 * Keeps the list of level results in memory and converts it to and from JSON, and names and
 * deletes its file; reading and writing that file is left to the caller. Lengths arrive in metres,
 * are stored as whole centimetres by ToCentimetres, and turn back into metres for Dump. An entry's
 * index is its bundle position, so gaps are kept as filler entries instead of being closed up.
 */
#include "data/level_result.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/json_fields.h"
#include "data/save_data_path_util.h"
#include "engine/core.h"

namespace Bayline::Data {
namespace {

// std::to_chars gives the shortest text that reads back as the same float, whatever the locale; 32
// characters are enough for that form.
std::string FloatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

int32_t LevelResultItem::ToCentimetres(float metres) {
  // volatile keeps the product in single precision even where the compiler would fuse or widen.
  volatile float product = metres * 100.0f;
  float cm = product;
  if (std::isnan(cm)) return 0;
  // A float cannot hold 2147483647 (it rounds to 2^31), so both limits are tested as powers of two
  // before the cast.
  if (cm >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (cm <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  // Round half to even without depending on the floating-point rounding mode.
  float floor = std::floor(cm);
  float diff = cm - floor;
  int64_t base = int64_t(floor);
  // Flooring first makes negatives work too: -2.5 floors to -3 with a diff of 0.5, and since -3 is
  // odd it steps up to the even -2.
  if (diff > 0.5f || (diff == 0.5f && (base & 1) != 0)) ++base;
  if (base > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return int32_t(base);
}

LevelResultItem::LevelResultItem(std::string levelName_, float runLength, float hintRunLength, bool itemCompleted_)
    : levelName(std::move(levelName_)),
      itemCompleted(itemCompleted_),
      runLengthCm(ToCentimetres(runLength)),
      hintRunLengthCm(ToCentimetres(hintRunLength)) {}

void LevelResultItem::ToJson(nlohmann::ordered_json& j) const {
  j["levelName"] = levelName;
  j["itemCompleted"] = itemCompleted;
  j["runLengthCm"] = runLengthCm;
  j["hintRunLengthCm"] = hintRunLengthCm;
}

void LevelResultItem::FromJson(const nlohmann::ordered_json& j) {
  ReadFields(JsonFields::Reader(j, JsonFields::Mode::Lenient, "LevelResult"));
}

// A missing or unusable key leaves the member as it was, so start from a fresh item to get
// defaults. The keys must match those in ToJson.
void LevelResultItem::ReadFields(const JsonFields::Reader<>& r) {
  r.Read("levelName", levelName);
  r.Read("itemCompleted", itemCompleted);
  r.Read("runLengthCm", runLengthCm);
  r.Read("hintRunLengthCm", hintRunLengthCm);
}

std::string LevelResult::GetPath() { return Quillon::SaveDataPathUtil::MakeFullPath(_levelResultFilename); }

void LevelResult::DeleteFile() {
  const std::string path = GetPath();
  Engine::AtomicFile::Remove(path + ".tmp");
  // A file that was not there counts as deleted, so ENOENT is not logged.
  if (!Engine::AtomicFile::Remove(path) && errno != ENOENT)
    Engine::Log::Error("LevelResult.DeleteFile " + path + ": " + std::strerror(errno));
}

LevelResultItem LevelResult::Set(int indexInBundle, const std::string& levelName, float runLength,
                                 float hintRunLength, bool itemCompleted) {
  LevelResultItem item(levelName, runLength, hintRunLength, itemCompleted);
  // A refused index stores nothing, yet the caller still gets the item with its converted lengths.
  if (indexInBundle < 0 || indexInBundle >= kMaxPositions) {
    Engine::Log::Error("LevelResult.Set index out of range: " + std::to_string(indexInBundle));
    return item;
  }
  while (int(items.size()) <= indexInBundle) items.emplace_back();
  // Replaces the old entry without comparing results. On a list of one, Set at 3 first adds
  // fillers at 1, 2 and 3, then overwrites 3.
  items[size_t(indexInBundle)] = item;
  return items[size_t(indexInBundle)];
}

std::string LevelResult::Dump() const {
  std::string text = "[LevelResult]\n";
  for (size_t i = 0; i < items.size(); ++i) {
    const LevelResultItem& it = items[i];
    text += std::to_string(i) + "\t" + it.levelName + "\t" + FloatText(it.runLength()) + "\t" +
            FloatText(it.hintRunLength()) + "\n";
  }
  Engine::Log::Info(text);
  return text;
}

void LevelResult::ToJson(nlohmann::ordered_json& j) const {
  auto list = nlohmann::ordered_json::array();
  for (const LevelResultItem& item : items) {
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    item.ToJson(e);
    list.push_back(std::move(e));
  }
  j["items"] = std::move(list);
}

void LevelResult::FromJson(const nlohmann::ordered_json& j) {
  // An entry that is not an object keeps its place as a filler, so the positions after it
  // still belong to their levels.
  JsonFields::Reader r(j, JsonFields::Mode::Lenient, "LevelResult");
  const auto* list = r.Array("items", {size_t(kMaxPositions)});
  // When the list is absent, not an array or too long, the present items stay untouched.
  if (!list) return;
  std::vector<LevelResultItem> read;
  read.reserve(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& e = (*list)[i];
    std::string name = "items[" + std::to_string(i) + "]";
    LevelResultItem item;
    // The name puts the position into each warning, as in "items[3].runLengthCm".
    if (e.is_object()) item.ReadFields(r.At(e, name));
    else r.Problem(name, "is not an object");
    read.push_back(std::move(item));
  }
  items = std::move(read);
}

}  // namespace Bayline::Data
