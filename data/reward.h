#pragma once
// The read-only catalogue of everything the meta-game hands out: car skins of the four reward
// kinds with their coin prices, level points, the coin lists of the surprise reward and the key
// boxes, parking-spot looks, the daily-mission table and the login-bonus multiplier. It also
// turns a skin id into a loaded skin template.
//
// The catalogue is the data asset "Data/Reward" (assets/Data/Reward.json). Whatever the file
// holds, Load gives back a usable catalogue: a file that is missing or not a JSON object gives
// the built-in one, a field that is missing or of the wrong type keeps its built-in value, and
// each fallback is logged.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"

namespace Bayline {
class CarSkin;
}

namespace Bayline::Data {

class Reward {
 public:
  enum class Type : int32_t {
    CoinCommon = 0,
    CoinRare = 1,
    Surprise = 2,
    Key = 3,
  };

  /// The points that fill the point gauge.
  static constexpr int32_t requirePointReward = 100;
  /// What a price list gives when it has nothing to say (absent or empty list, non-coin kind).
  static constexpr int32_t kMissingPrice = 1234;

  /// One style of parking-spot marks: one sprite per GameColor when complete (goals fall back
  /// to their built-in marks unless there are exactly four, none missing).
  struct ParkingSkin {
    /// The marks' names; an empty name is a mark that is missing.
    std::vector<std::string> _spriteNames;
    /// The marks, painted the first time they are asked for (a mark that is missing is null).
    const std::vector<Engine::SpritePtr>& sprites() const;

   private:
    mutable std::vector<Engine::SpritePtr> _sprites;
    mutable bool _painted = false;
  };

  /// Targets of the four daily-mission counters and the coins each pays.
  struct DailyMission {
    int32_t levelCompleteMax = 0;
    int32_t levelCompleteCoins = 0;
    int32_t carParkMax = 0;
    int32_t carParkCoins = 0;
    int32_t earnCoinMax = 0;
    int32_t earnCoinCoins = 0;
    int32_t allItemsMax = 0;
    int32_t allItemsCoins = 0;
    bool operator==(const DailyMission&) const = default;
  };

  Reward();
  ~Reward();
  Reward(const Reward&) = delete;
  Reward& operator=(const Reward&) = delete;

  // Loading. None of these throws or fails: bad input gives built-in values and a log line.
  /// Reads the data asset at `resourcePath` through the engine's resources.
  static std::unique_ptr<Reward> Load(const std::string& resourcePath = "Data/Reward");
  /// Reads a catalogue from JSON text; `source` names it in log lines.
  static std::unique_ptr<Reward> Parse(std::string_view text, const std::string& source = "Data/Reward");
  /// The built-in catalogue: the default skin, short price lists and two parking skins.
  static std::unique_ptr<Reward> MakeDefault();

  /// Builds the derived id arrays and the id-to-path map; a second call does nothing.
  void Init();

  /// The skin template of an id (a component on an inactive template object the catalogue
  /// keeps), or nullptr with a log line. Instantiate(template->gameObject(), parent) copies it.
  CarSkin* GetCarSkinPrefab(int32_t id);
  /// Every id that has a template path.
  std::vector<int32_t> EnumerateAllCarSkinId() const;
  /// The id array of a kind; nullptr for a value outside the enumeration.
  const std::vector<int32_t>* GetCarSkinIds(Type rewardType) const;

  int32_t GetPrice(Type type, int32_t completeCount) const;
  int32_t GetPriceCoinCommonCarSkin(int32_t completeCount) const;
  int32_t GetPriceCoinRareCarSkin(int32_t completeCount) const;
  /// prices[min(completeCount, length - 1)] (a negative count reads the first entry);
  /// kMissingPrice for an empty list.
  static int32_t GetPrice(const std::vector<int32_t>& prices, int32_t completeCount);

  /// The parking skin at `index` clamped into the list.
  const ParkingSkin& GetParkingSkin(int32_t index) const;
  /// A uniformly random index other than `ignoreIndex` (drawn from the running app's random
  /// source, so seeded runs repeat).
  int32_t GetRandomParkingSkinIndex(int32_t ignoreIndex) const;

  /// Gauge points for a first-time finish: the table entry at the clamped count times the
  /// remote setting pointsPerLevelFactor, rounded half to even.
  int32_t GetLevelCompletePoint(int32_t count) const;
  int32_t GetLevelCompletePoint(int32_t count, float pointsPerLevelFactor) const;
  /// Where GetLevelCompletePoint(count) reads pointsPerLevelFactor from (the remote settings,
  /// installed at boot); 1 until set.
  static void SetPointsPerLevelFactorSource(std::function<float()> source);

  /// Rounds an amount to a figure with one or, from 100 up, one and a half significant digits:
  /// 57 -> 60, 1234 -> 1000, 1300 -> 1500. A negative amount rounds like its magnitude.
  static int32_t GetNiceRounded(int32_t x);
  /// GetNiceRounded, then one less when asked and the figure ends in 0 (1500 -> 1499).
  static int32_t GetNicePrice(int32_t x, bool minusOne);

  /// The id in a template path: the decimal text before the first "_" of the file name; 0 when
  /// that does not parse, INT32_MIN when there is no "_".
  static int32_t ExtractIdFromPath(const std::string& path);

  // Read-only accessors.
  const std::string& carSkinRootPath() const { return _carSkinRootPath; }
  const std::vector<std::string>& coinCommonCarSkinPaths() const { return _coinCommonCarSkinPaths; }
  const std::vector<std::string>& coinRareCarSkinPaths() const { return _coinRareCarSkinPaths; }
  const std::vector<std::string>& surpriseCarSkinPaths() const { return _surpriseCarSkinPaths; }
  const std::vector<std::string>& keyCarSkinPaths() const { return _keyCarSkinPaths; }
  const std::vector<int32_t>& coinCommonCarSkinPrices() const { return _coinCommonCarSkinPrices; }
  const std::vector<int32_t>& coinRareCarSkinPrices() const { return _coinRareCarSkinPrices; }
  const std::vector<int32_t>& levelCompletePoints() const { return _levelCompletePoints; }
  const std::vector<int32_t>& surpriseCoins() const { return _surpriseCoins; }
  const std::vector<int32_t>& keyRewardCoins() const { return _keyRewardCoins; }
  const std::vector<ParkingSkin>& parkingSkins() const { return _parkingSkins; }
  const std::vector<int32_t>& coinCommonCarSkinIds() const { return _coinCommonCarSkinIds; }
  const std::vector<int32_t>& coinRareCarSkinIds() const { return _coinRareCarSkinIds; }
  const std::vector<int32_t>& surpriseCarSkinIds() const { return _surpriseCarSkinIds; }
  const std::vector<int32_t>& keyCarSkinIds() const { return _keyCarSkinIds; }
  DailyMission dailyMission() const { return _dailyMission; }
  float loginBonusCoinMultiplier() const { return _loginBonusCoinMultiplier; }
  bool initialized() const { return _initialized; }

 private:
  // Authored.
  std::string _carSkinRootPath;
  std::vector<std::string> _coinCommonCarSkinPaths;
  std::vector<int32_t> _coinCommonCarSkinPrices;
  std::vector<std::string> _coinRareCarSkinPaths;
  std::vector<int32_t> _coinRareCarSkinPrices;
  std::vector<int32_t> _levelCompletePoints;
  std::vector<std::string> _surpriseCarSkinPaths;
  std::vector<int32_t> _surpriseCoins;
  std::vector<std::string> _keyCarSkinPaths;
  std::vector<int32_t> _keyRewardCoins;
  std::vector<ParkingSkin> _parkingSkins;
  DailyMission _dailyMission;
  float _loginBonusCoinMultiplier = 0;

  // Derived by Init.
  bool _initialized = false;
  std::vector<int32_t> _coinCommonCarSkinIds, _coinRareCarSkinIds, _surpriseCarSkinIds, _keyCarSkinIds;
  std::map<int32_t, std::string> _carSkinIdToPath;
  std::map<int32_t, CarSkin*> _carSkinCache;
  // Loaded templates live under this inactive object, owned here rather than by a scene, so
  // they survive scene changes and never draw or run.
  std::unique_ptr<Engine::Object> _templateRoot;

  friend struct RewardReader;
};

struct RewardExtensions {
  static bool UsesCoin(Reward::Type type) { return type == Reward::Type::CoinCommon || type == Reward::Type::CoinRare; }
};

}  // namespace Bayline::Data
