/*
 * Keeps one player's progress in memory, changes it through small guarded methods and carries it
 * to and from JSON. A new object draws a user group and stamps the boot time, then FromJson lays
 * the stored fields over that; SaveUserRecord resets the daily missions on a date change before it
 * queues the record. Level results live apart from that record, in a file of their own that is
 * loaded on first use and written again after each new result. Catalogue sizes and the key for the
 * results file are shared by all users of a run, so they have to be set before the calls that read
 * them.
 */
#include "data/user.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <random>

#include "data/json_fields.h"
#include "data/save_data_path_util.h"
#include "data/weak_encrypter.h"
#include "engine/core.h"

namespace Bayline::Data {
namespace {

// Counters never wrap: a record edited to the limit stays at the limit.
int32_t SatAdd(int32_t a, int32_t b) {
  // Adding in 64 bits keeps the sum exact until it is clamped: 2147483647 + 5 gives 2147483647,
  // where a 32-bit sum would be undefined behaviour.
  int64_t r = int64_t(a) + int64_t(b);
  return int32_t(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Never below zero, and never wrapping past the top for a negative amount.
int32_t SubtractFloorZero(int32_t have, int32_t use) {
  // Having 30 and using 50 leaves 0; having 10 and using -5 leaves 15.
  return int32_t(std::clamp<int64_t>(int64_t(have) - int64_t(use), 0, std::numeric_limits<int32_t>::max()));
}

// Set with the catalogue, which lasts one run (common/const.cpp): they go together.
User::CatalogueSizes& Catalogue() {
  static Engine::RunValue<User::CatalogueSizes> sizes;
  return sizes.value;
}

// `loaded` tells "not looked up yet" from "looked up and none found"; `key` alone is empty in both
// cases.
struct KeyState {
  bool loaded = false;
  std::optional<std::string> key;
};
// Read from the data folder once a run.
KeyState& Key() {
  static Engine::RunValue<KeyState> state;
  return state.value;
}

// Both ends of the distribution are inclusive, hence the -1. The app's random source comes first
// so that seeded runs repeat; the static generator serves only when no app is running.
int32_t DrawUserGroup() {
  std::uniform_int_distribution<int32_t> dist(0, User::kUserGroupCount - 1);
  if (auto* app = Engine::App::current()) return dist(app->random());
  static std::mt19937 fallback{std::random_device{}()};
  return dist(fallback);
}

void LogError(const Quillon::Error& e) { Engine::Log::Error(e.typeName + " " + e.message); }

nlohmann::ordered_json MissionToJson(const User::DailyMission& m) {
  auto j = nlohmann::ordered_json::object();
  j["levelCompleteCount"] = m.levelCompleteCount;
  j["carParkCount"] = m.carParkCount;
  j["earnCoinCount"] = m.earnCoinCount;
  j["allItemsCount"] = m.allItemsCount;
  return j;
}

template <class Reader>
void ReadMission(const Reader& r, const char* key, User::DailyMission& m) {
  if (auto mission = r.Object(key)) {
    mission->Read("levelCompleteCount", m.levelCompleteCount);
    mission->Read("carParkCount", m.carParkCount);
    mission->Read("earnCoinCount", m.earnCoinCount);
    mission->Read("allItemsCount", m.allItemsCount);
  }
}

}  // namespace

// Holds callables, not numbers, so the sizes are asked for at each use. Until they are set, the
// one-argument CompleteSurpriseCarSkin ignores its index and SetParkSkinId selects 0, each with a
// warning.
void User::SetCatalogueSizes(CatalogueSizes sizes) { Catalogue() = std::move(sizes); }

// These values last only for a new player: when a record is parsed, FromJson runs on the fresh
// object and replaces the group and boot time if their keys are present.
User::User() {
  _userGroup = DrawUserGroup();
  GetAndUpdateLastBootTime();
}

// Can only raise the count: with 12 levels complete, passing 5 leaves 12.
void User::CompleteLevelForDebug(int32_t newCompleteCount) {
  _levelCompleteCount = std::max(_levelCompleteCount, newCompleteCount);
}

bool User::IsLevelBought(const std::string& name) const {
  return std::find(_boughtLevelNames.begin(), _boughtLevelNames.end(), name) != _boughtLevelNames.end();
}

// The flag keeps coins out of the earn-coins mission while still adding them to the balance.
void User::AddCoins(int32_t coins, bool ignoreForDeilyMission) {
  _coins = SatAdd(_coins, coins);
  if (!ignoreForDeilyMission) _dailyMission.earnCoinCount = SatAdd(_dailyMission.earnCoinCount, coins);
}
void User::UseCoins(int32_t coins) { _coins = SubtractFloorZero(_coins, coins); }
void User::AddKeys(int32_t keys) { _keys = SatAdd(_keys, keys); }
void User::UseKeys(int32_t keys) { _keys = SubtractFloorZero(_keys, keys); }
void User::AddPoint(int32_t point) { _point = SatAdd(_point, point); }
// Empties the gauge whatever it holds, so points beyond a full gauge are not carried over: 130
// becomes 0, not 30.
void User::UseAllPoint() {
  _point = 0;
  _pointUseCount = SatAdd(_pointUseCount, 1);
}

// An id already owned changes nothing, so the list gains no duplicate and the new-car flag is not
// raised again. ToJson does not write that flag, so it is lost with the object.
void User::CompleteCarSkin(int32_t id) {
  if (HasCarSkin(id)) return;
  _completedCarSkinIds.push_back(id);
  _hasNewCar = true;
}
bool User::HasCarSkin(int32_t id) const {
  return std::find(_completedCarSkinIds.begin(), _completedCarSkinIds.end(), id) != _completedCarSkinIds.end();
}

// An index outside the catalogue or already completed is dropped silently; a count of 0 therefore
// rejects every index.
void User::CompleteSurpriseCarSkin(int32_t index, int surpriseCarSkinCount) {
  if (index < 0 || index >= surpriseCarSkinCount || IsCompletedSurpriseCarSkin(index)) return;
  _completedSurpriseCarSkinIndexes.push_back(index);
}
void User::CompleteSurpriseCarSkin(int32_t index) {
  if (!Catalogue().surpriseCarSkinCount) Engine::Log::Warning("User.CompleteSurpriseCarSkin: no catalogue sizes");
  CompleteSurpriseCarSkin(index, Catalogue().surpriseCarSkinCount ? Catalogue().surpriseCarSkinCount() : 0);
}
bool User::IsCompletedSurpriseCarSkin(int32_t index) const {
  return std::find(_completedSurpriseCarSkinIndexes.begin(), _completedSurpriseCarSkinIndexes.end(), index) !=
         _completedSurpriseCarSkinIndexes.end();
}
// An index out of range falls back to the first skin rather than the nearest: with 5 skins, 4
// stays 4, but 5 and -1 both give 0.
void User::SetParkSkinId(int32_t index, int parkingSkinCount) {
  _parkingSkinIndex = (index >= 0 && index < parkingSkinCount) ? index : 0;
}
void User::SetParkSkinId(int32_t index) {
  if (!Catalogue().parkingSkinCount) Engine::Log::Warning("User.SetParkSkinId: no catalogue sizes");
  SetParkSkinId(index, Catalogue().parkingSkinCount ? Catalogue().parkingSkinCount() : 0);
}

void User::ResetDailyMission() {
  Engine::Log::Info("ResetDailyMission");
  _dailyMission.Reset();
  _previousDailyMission.Reset();
}

// Reads the decimal form that ToStoredText writes, allowing blanks around it and a leading "+",
// which from_chars itself does not accept: " +42 " reads as 42. Text that is not a whole number
// gives a default DateTime.
DateTime User::ToDateTime(const std::string& s) {
  std::string_view v(s);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  int64_t value = 0;
  auto r = std::from_chars(v.data(), v.data() + v.size(), value);
  // from_chars reports success after reading just a prefix, so "42x" is caught only by checking
  // that the end was reached. A number too big for 64 bits shows up in `ec`.
  if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) return DateTime();
  return DateTime::FromBinary(value);
}

std::string User::ToStoredText(const DateTime& time) { return std::to_string(time.ToBinary()); }

// The old time is read before it is overwritten, so the caller gets the previous boot. A second
// call in the same run returns the time of the first one instead.
DateTime User::GetAndUpdateLastBootTime() {
  DateTime previous = ToDateTime(_lastBootTime);
  _lastBootTime = ToStoredText(DateTime::Now());
  return previous;
}

void User::SubLastBootTime24h() {
  DateTime moved = ToDateTime(_lastBootTime).AddDays(-1);
  _lastBootTime = ToStoredText(moved);
  Engine::Log::Info("SubLastBootTime24h : " + moved.ToString() + " " + _lastBootTime);
}

// Adds the last frame's duration, so it must run once per frame; a second call would count that
// frame twice.
void User::UpdatePlayTime() { _playTime += double(Engine::Time::deltaTime); }

// Replaces the whole list with unset slots, dropping groups already assigned; a negative count
// gives an empty list.
void User::SetTestGroupCount(int count) {
  _testGroups = std::vector<std::optional<std::string>>(size_t(std::max(0, count)));
}
// Indexes start at 1, so index 1 is slot 0. Nothing is stored until SetTestGroupCount or a loaded
// record has made the list. Passing none stores empty text, so the slot then counts as set.
void User::SetTestGroup(int index, const std::optional<std::string>& value) {
  if (!_testGroups || index < 1 || index > int(_testGroups->size())) return;
  (*_testGroups)[size_t(index - 1)] = value.value_or(std::string());
}
// None means a missing list, an index out of range or a slot never set.
std::optional<std::string> User::GetTestGroup(int index) const {
  if (!_testGroups || index < 1 || index > int(_testGroups->size())) return std::nullopt;
  return (*_testGroups)[size_t(index - 1)];
}

std::string User::MakeThumbnailPathFromLevelPrefabName(const std::string& levelName) {
  std::string name = levelName;
  // A "/" would put the file in a subfolder: "Pack/One" becomes "thumbnail_Pack_One.jpg".
  std::replace(name.begin(), name.end(), '/', '_');
  return Quillon::SaveDataPathUtil::MakeFullPath("thumbnail_" + name + ".jpg");
}
std::string User::MakeThumbnailUriFromLevelPrefabName(const std::string& levelName) {
  return "file://" + MakeThumbnailPathFromLevelPrefabName(levelName);
}
std::string User::MakeThumbnailUriFromLevelIndex(int levelIndex) {
  return "file://" + Quillon::SaveDataPathUtil::MakeFullPath("thumbnail" + std::to_string(levelIndex) + ".jpg");
}

const std::optional<std::string>& User::LevelResultEncryptKey() {
  KeyState& state = Key();
  if (!state.loaded) {
    // Marked before the lookup, so a missing key is searched for and logged once a run, not on
    // every load and save.
    state.loaded = true;
    state.key.reset();
    if (auto config = Engine::Resources::LoadJson("Config/keys")) {
      auto it = config->find("levelResultEncryptKey");
      if (it != config->end() && it->is_string() && !it->get<std::string>().empty()) state.key = it->get<std::string>();
    }
    if (!state.key) Engine::Log::Error("User: no \"levelResultEncryptKey\" in Config/keys; level results are stored unscrambled");
  }
  return state.key;
}

// Passing none does not mean working without a key: it clears `loaded`, so the next request reads
// Config/keys again.
void User::SetLevelResultEncryptKey(std::optional<std::string> key) {
  KeyState& state = Key();
  state.loaded = key.has_value();
  state.key = std::move(key);
}

void User::LoadLevelResult() {
  const std::string path = LevelResult::GetPath();
  std::unique_ptr<LevelResult> loaded;
  if (auto error = Quillon::WeakEncrypter::Load<LevelResult>(LevelResultEncryptKey(), path, loaded)) {
    LogError(*error);
    // A damaged file is kept aside, so the next finish does not write over what it held.
    if (error->typeName != "FileNotFoundError" && error->typeName != "IOError") {
      std::string aside = Engine::AtomicFile::KeepAside(path);
      Engine::Log::Warning("User.LoadLevelResult unreadable " + path + " kept aside as " + aside);
    }
  }
  // On failure an empty record is set, so `_levelResult` always holds a value afterwards; the lazy
  // callers rely on that when they dereference it, and do not retry the file.
  _levelResult = loaded ? std::move(*loaded) : LevelResult{};
  _levelResults.clear();
  // The map is an index by name over the record's items; if a name occurs twice, the later item
  // wins.
  for (const LevelResultItem& item : _levelResult->items) _levelResults[item.levelName] = item;
}

void User::SetLevelResult(int index, const std::string& levelName, float runLength, float hintRunLength,
                          bool itemCompleted) {
  // Without loading first, the save below would replace the earlier results with this single one.
  if (!_levelResult) LoadLevelResult();
  LevelResultItem item = _levelResult->Set(index, levelName, runLength, hintRunLength, itemCompleted);
  // Stores the item that Set returned, not the raw arguments, so the map agrees with what Set
  // reports.
  _levelResults[levelName] = item;
  SaveLevelResult();
}

void User::SaveLevelResult() {
  // With nothing loaded there is nothing to write, and the existing file stays untouched.
  if (!_levelResult) return;
  if (auto error = Quillon::WeakEncrypter::Save(*_levelResult, LevelResultEncryptKey(), LevelResult::GetPath()))
    LogError(*error);
}

const std::map<std::string, LevelResultItem>& User::levelResults() {
  if (!_levelResult) LoadLevelResult();
  return _levelResults;
}

bool User::HasClearedResult(int indexInBundle) {
  if (!_levelResult) LoadLevelResult();
  if (indexInBundle < 0 || indexInBundle >= int(_levelResult->items.size())) return false;
  // The limit is exclusive: 9999 counts as cleared, 10000 does not.
  return _levelResult->items[size_t(indexInBundle)].runLengthCm < 10000;
}

bool User::HasClearedProgressPosition(int progressIndex, int resultIndex) {
  // Progress counts from 0: with 3 levels complete, positions 0 to 2 go on to the result check.
  // Testing this first also avoids loading the results file for a position not yet reached.
  if (progressIndex >= _levelCompleteCount) return false;
  return HasClearedResult(resultIndex);
}

// The key names are the stored format and must match those in FromJson; a key renamed on one side
// is read as absent and its field keeps the default.
void User::ToJson(nlohmann::ordered_json& j) const {
  j["_levelCompleteCount"] = _levelCompleteCount;
  j["_coins"] = _coins;
  j["_keys"] = _keys;
  j["_point"] = _point;
  j["_pointUseCount"] = _pointUseCount;
  j["_remainSurpriseRewardCount"] = _remainSurpriseRewardCount;
  j["_carSkinId"] = _carSkinId;
  j["_completedCarSkinIds"] = _completedCarSkinIds;
  j["_completedSurpriseCarSkinIndexes"] = _completedSurpriseCarSkinIndexes;
  j["_userGroup"] = _userGroup;
  j["_parkingSkinIndex"] = _parkingSkinIndex;
  j["_reviewRequestCount"] = _reviewRequestCount;
  j["_notificationDays"] = _notificationDays;
  // An unset slot is written as empty text and a missing list as an empty array, so neither
  // difference survives a save and reload.
  auto groups = nlohmann::ordered_json::array();
  if (_testGroups)
    for (const auto& g : *_testGroups) groups.push_back(g.value_or(std::string()));
  j["_testGroups"] = std::move(groups);
  j["_levelBundleName"] = _levelBundleName;
  j["_gdprAccepted"] = _gdprAccepted;
  j["_canSkipGdprCheck"] = _canSkipGdprCheck;
  j["_playTime"] = _playTime;
  j["_boughtLevelNames"] = _boughtLevelNames;
  j["_lastBootTime"] = _lastBootTime;
  j["_saveTime"] = _saveTime;
  j["_loginBonusGetCount"] = _loginBonusGetCount;
  j["_dailyMission"] = MissionToJson(_dailyMission);
  j["_previousDailyMission"] = MissionToJson(_previousDailyMission);
}

// An absent key leaves the member as it is, so this expects a freshly built object; on a used one,
// old values would show through.
void User::FromJson(const nlohmann::ordered_json& j) {
  // A field of the wrong type keeps its default with a warning; the rest of the record stays.
  JsonFields::Reader r(j, JsonFields::Mode::Lenient, "User");
  r.Read("_levelCompleteCount", _levelCompleteCount);
  r.Read("_coins", _coins);
  r.Read("_keys", _keys);
  r.Read("_point", _point);
  r.Read("_pointUseCount", _pointUseCount);
  r.Read("_remainSurpriseRewardCount", _remainSurpriseRewardCount);
  r.Read("_carSkinId", _carSkinId);
  r.Read("_completedCarSkinIds", _completedCarSkinIds);
  r.Read("_completedSurpriseCarSkinIndexes", _completedSurpriseCarSkinIndexes);
  r.Read("_userGroup", _userGroup);
  r.Read("_parkingSkinIndex", _parkingSkinIndex);
  r.Read("_reviewRequestCount", _reviewRequestCount);
  r.Read("_notificationDays", _notificationDays);
  if (const auto* groups = r.Array("_testGroups")) {
    // Collected aside and moved in only when each element is text or null, so one bad element
    // leaves the present list whole instead of shifting the slots.
    std::vector<std::optional<std::string>> list;
    bool ok = true;
    for (const auto& g : *groups) {
      if (g.is_null()) list.emplace_back();
      else if (g.is_string()) list.emplace_back(g.get<std::string>());
      else ok = false;
    }
    if (ok) _testGroups = std::move(list);
    else r.Problem("_testGroups", "holds something other than text");
  }
  r.Read("_levelBundleName", _levelBundleName);
  r.Read("_gdprAccepted", _gdprAccepted);
  r.Read("_canSkipGdprCheck", _canSkipGdprCheck);
  r.Read("_playTime", _playTime);
  r.Read("_boughtLevelNames", _boughtLevelNames);
  r.Read("_lastBootTime", _lastBootTime);
  r.Read("_saveTime", _saveTime);
  r.Read("_loginBonusGetCount", _loginBonusGetCount);
  ReadMission(r, "_dailyMission", _dailyMission);
  // Records written before it was kept have none: nothing paid yet today.
  ReadMission(r, "_previousDailyMission", _previousDailyMission);
}

// Returns false only when a save was limited to date changes and the date is the same; true means
// the text was queued, not that it has reached the disk.
bool SaveUserRecord(Merrow::Stowage::SaveData<User>& container, Quillon::FileWriter& fileWriter,
                    bool onlyWhenDateChange, const DateTime& now) {
  User& user = container.data();
  // Must come before SetSaveTime, or the dates would match and the missions would never reset. The
  // calendar date decides, not the time elapsed: a save at 23:50 and the next at 00:10 trigger a
  // reset.
  if (!IsSameLocalDate(user.GetSaveTime(), now)) {
    user.ResetDailyMission();
  } else if (onlyWhenDateChange) {
    return false;
  }
  user.SetSaveTime(now);
  return container.Save(fileWriter);
}

}  // namespace Bayline::Data
