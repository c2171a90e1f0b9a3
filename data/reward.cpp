/*
 * Builds the reward catalogue and answers lookups on it: skins, prices, level points and parking
 * styles. Load fetches the text and Parse lays its fields over a complete built-in catalogue, so a
 * missing or broken file still yields a usable object. Init must then run once, after the path
 * lists are final, because it derives the skin ids and the id-to-path map that GetCarSkinPrefab
 * and the id queries depend on. Skin templates and parking sprites are created on first use and
 * cached. Table lookups clamp their index, so a count past the end gets the last entry.
 */
#include "data/reward.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "looks/car_skin_models.h"
#include "looks/parking_marks.h"
#include "engine/core.h"
#include "engine/render.h"
#include "looks/car_skin.h"

namespace Bayline::Data {

namespace {

using Json = nlohmann::json;

// A catalogue is a handful of flat lists: these limits are far above the shipped one.
constexpr Engine::BoundedJson::Limits kCatalogueLimits{
    .maxBytes = 1u << 20, .maxDepth = 32, .maxValues = 100000, .maxEntries = 10000, .maxStringBytes = 4096};

// Set by the core for its run.
Engine::RunHook<float()>& PointsFactorSource() {
  // One static shared by all catalogues, constructed on first use.
  static Engine::RunHook<float()> source;
  return source;
}

// The built-in catalogue: small but complete, so every screen still works when the asset is
// lost. Its skins are the first of each kind of the shipped asset.
struct Defaults {
  static constexpr const char* root = CarSkinModels::kRootPath;
  static std::vector<std::string> commonPaths() { return {CarSkinModels::kDefaultSkinFile}; }
  static std::vector<int32_t> commonPrices() { return {500, 750, 1000}; }
  static std::vector<int32_t> rarePrices() { return {1500, 2000, 3000}; }
  static std::vector<int32_t> points() { return {20}; }
  static std::vector<int32_t> surpriseCoins() { return {100, 150, 200}; }
  static std::vector<int32_t> keyCoins() { return {50, 100, 150}; }
  static std::vector<std::vector<std::string>> parkingSprites() {
    auto styles = ParkingMarks::StyleNames();
    std::vector<std::vector<std::string>> out;
    // Takes at most two styles, and fewer if ParkingMarks names fewer.
    for (size_t i = 0; i < 2 && i < styles.size(); ++i) out.push_back(ParkingMarks::SpriteNames(styles[i]));
    return out;
  }
  static Reward::DailyMission dailyMission() { return {5, 100, 15, 100, 500, 100, 3, 100}; }
  static constexpr float loginMultiplier = 100;
};

// Names are checked now and painted when first shown: painting all of them up front would
// hold up the first frame.
Reward::ParkingSkin MakeParkingSkin(const std::vector<std::string>& spriteNames) {
  Reward::ParkingSkin skin;
  // An unknown name becomes an empty string instead of being dropped, so later sprites keep their
  // index; sprites() turns it into a null pointer.
  for (const auto& name : spriteNames) skin._spriteNames.push_back(ParkingMarks::Exists(name) ? name : std::string());
  return skin;
}

}  // namespace

// The first call paints the whole style and fills the cache behind const; later calls return the
// same list. Entries can be null, so check each one before drawing it.
const std::vector<Engine::SpritePtr>& Reward::ParkingSkin::sprites() const {
  if (!_painted) {
    _painted = true;
    _sprites.clear();
    for (const auto& name : _spriteNames) _sprites.push_back(name.empty() ? nullptr : ParkingMarks::Get(name));
  }
  return _sprites;
}

// Reads the fields one by one, so one bad field costs only itself: every field is named in the
// catalogue, and one missing or unusable is warned about and keeps its built-in value.
struct RewardReader {
  // Both the reward and the JSON are held by reference and must outlive this reader.
  Reward& r;
  JsonFields::Reader<Json> f;

  RewardReader(Reward& reward, const Json& j, const std::string& source)
      : r(reward), f(j, JsonFields::Mode::Lenient, "Reward.Load " + source) {
    f.fallback = "using the built-in value";
    f.warnMissing = true;
  }

  void ReadParkingSkins() const {
    const Json* v = f.Array("_parkingSkins");
    if (!v) return;
    std::vector<Reward::ParkingSkin> skins;
    for (const Json& e : *v) {
      // A style whose list is unreadable still counts as a style: goals show their built-in
      // marks for it, which is what they do for a style with a missing sprite.
      std::vector<std::string> names;
      if (e.is_object())
        if (auto it = e.find("_sprites"); it != e.end() && it->is_array())
          for (const Json& s : *it) names.push_back(s.is_string() ? s.get<std::string>() : std::string());
      // In lenient mode this only logs, so the style is still added below. An empty "_sprites"
      // list ends up here as well.
      if (names.empty()) f.Problem("_parkingSkins", "has a style without a list of sprites");
      skins.push_back(MakeParkingSkin(names));
    }
    // The point reward offers a look other than the current one, so there must be two.
    if (skins.size() < 2) {
      // One style is refused as a whole: the built-in list stays, and nothing is merged into it.
      f.Problem("_parkingSkins", "holds fewer than two styles");
      return;
    }
    r._parkingSkins = std::move(skins);
  }

  // Each Read overwrites its field only on success, and a list is taken whole or not at all:
  // prices of [500, "x"] keep the built-in 500, 750, 1000. An empty array is a valid value for the
  // path, price and coin lists and does replace the built-in one.
  void ReadAll() const {
    f.Read("_carSkinRootPath", r._carSkinRootPath);
    f.Read("_coinCommonCarSkinPaths", r._coinCommonCarSkinPaths);
    f.Read("_coinCommonCarSkinPrices", r._coinCommonCarSkinPrices);
    f.Read("_coinRareCarSkinPaths", r._coinRareCarSkinPaths);
    f.Read("_coinRareCarSkinPrices", r._coinRareCarSkinPrices);
    // An empty point table has no entry to clamp to; keep the built-in one instead.
    f.Read("_levelCompletePoints", r._levelCompletePoints, JsonFields::ListRule{.allowEmpty = false});
    f.Read("_surpriseCarSkinPaths", r._surpriseCarSkinPaths);
    f.Read("_surpriseCoins", r._surpriseCoins);
    f.Read("_keyCarSkinPaths", r._keyCarSkinPaths);
    f.Read("_keyRewardCoins", r._keyRewardCoins);
    ReadParkingSkins();
    // If the object itself is missing or of the wrong type, all eight mission values stay built
    // in. Otherwise each is judged alone, and its warning carries the full path, such as
    // "_dailyMission.carParkMax".
    if (auto d = f.Object("_dailyMission")) {
      Reward::DailyMission& m = r._dailyMission;
      d->Read("levelCompleteMax", m.levelCompleteMax);
      d->Read("levelCompleteCoins", m.levelCompleteCoins);
      d->Read("carParkMax", m.carParkMax);
      d->Read("carParkCoins", m.carParkCoins);
      d->Read("earnCoinMax", m.earnCoinMax);
      d->Read("earnCoinCoins", m.earnCoinCoins);
      d->Read("allItemsMax", m.allItemsMax);
      d->Read("allItemsCoins", m.allItemsCoins);
    }
    f.Read("_loginBonusCoinMultiplier", r._loginBonusCoinMultiplier, JsonFields::NumberRange{-1e9, 1e9});
  }
};

Reward::Reward() {
  // Templates hold renderers; the renderer list they unregister from must outlive this
  // catalogue, which may be a static. Touching it here constructs it first, so it is
  // destroyed last.
  (void)Engine::RendererComponent::all();
}

Reward::~Reward() = default;

// The rare, surprise and key path lists are not set here, only their prices or coins. Ids are not
// derived either; that waits for Init.
std::unique_ptr<Reward> Reward::MakeDefault() {
  auto r = std::make_unique<Reward>();
  r->_carSkinRootPath = Defaults::root;
  r->_coinCommonCarSkinPaths = Defaults::commonPaths();
  r->_coinCommonCarSkinPrices = Defaults::commonPrices();
  r->_coinRareCarSkinPrices = Defaults::rarePrices();
  r->_levelCompletePoints = Defaults::points();
  r->_surpriseCoins = Defaults::surpriseCoins();
  r->_keyRewardCoins = Defaults::keyCoins();
  for (const auto& names : Defaults::parkingSprites()) r->_parkingSkins.push_back(MakeParkingSkin(names));
  r->_dailyMission = Defaults::dailyMission();
  r->_loginBonusCoinMultiplier = Defaults::loginMultiplier;
  return r;
}

// The result is never null. Defaults are built first, so the early returns hand back the untouched
// built-in catalogue.
std::unique_ptr<Reward> Reward::Parse(std::string_view text, const std::string& source) {
  auto r = MakeDefault();
  Json j;
  std::string why;
  if (!Engine::BoundedJson::Parse(text, kCatalogueLimits, j, &why)) {
    Engine::Log::Error("Reward.Load " + source + ": the file " + why + "; using the built-in catalogue");
    return r;
  }
  if (!j.is_object()) {
    Engine::Log::Error("Reward.Load " + source + ": not a JSON object; using the built-in catalogue");
    return r;
  }
  RewardReader(*r, j, source).ReadAll();
  return r;
}

std::unique_ptr<Reward> Reward::Load(const std::string& resourcePath) {
  auto text = Engine::Resources::LoadText(resourcePath);
  if (!text) {
    Engine::Log::Error("Reward.Load " + resourcePath + ": missing; using the built-in catalogue");
    return MakeDefault();
  }
  return Parse(*text, resourcePath);
}

void Reward::Init() {
  // Later calls do nothing, so a path list changed after the first call is not picked up.
  if (_initialized) return;
  _initialized = true;
  // Adds one id per path, even an unusable one (0 or INT32_MIN), so that ids and paths share their
  // indexes. Only positive ids enter the map.
  auto build = [this](const std::vector<std::string>& paths, std::vector<int32_t>& ids) {
    ids.clear();
    for (const auto& path : paths) {
      int32_t id = ExtractIdFromPath(path);
      if (id > 0) {
        // emplace leaves an existing entry alone, so the warning can still name the old path
        // before the assignment below replaces it. The same path listed twice raises no warning.
        auto [it, added] = _carSkinIdToPath.emplace(id, path);
        if (!added && it->second != path)
          Engine::Log::Warning("Reward.Init: skin id " + std::to_string(id) + " is used by " + it->second + " and " +
                               path + "; keeping " + path);
        it->second = path;
      }
      ids.push_back(id);
    }
  };
  // The order of these calls settles clashes between lists: the last one wins, so a key skin
  // replaces a common skin with the same id.
  build(_coinCommonCarSkinPaths, _coinCommonCarSkinIds);
  build(_coinRareCarSkinPaths, _coinRareCarSkinIds);
  build(_surpriseCarSkinPaths, _surpriseCarSkinIds);
  build(_keyCarSkinPaths, _keyCarSkinIds);
  _carSkinCache.clear();
}

// Reads the number before the first underscore of the file name: "Cars/12_Red" gives 12, and
// underscores in folder names don't count. Without an underscore the result is INT32_MIN; with an
// empty, non-numeric or overflowing prefix it is 0. A minus sign is accepted, so negative ids can
// come out.
int32_t Reward::ExtractIdFromPath(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return INT32_MIN;
  std::string_view digits = name.substr(0, underscore);
  // std::from_chars does not accept a leading plus, so it is removed here.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  int32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Parsing must reach the end of the prefix; otherwise "12a_Red" would pass as 12.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return id;
}

// Returns the shared template, or null after logging an error. The cache keeps the raw pointer, so
// callers must not destroy the object. Failures are not cached: asking again repeats the lookup
// and the log line.
CarSkin* Reward::GetCarSkinPrefab(int32_t id) {
  if (auto it = _carSkinCache.find(id); it != _carSkinCache.end()) return it->second;
  auto pathIt = _carSkinIdToPath.find(id);
  if (pathIt == _carSkinIdToPath.end()) {
    Engine::Log::Error("Unknown CarSkinID: " + std::to_string(id));
    return nullptr;
  }
  std::string joined = _carSkinRootPath.empty()
                           ? pathIt->second
                           : (std::filesystem::path(_carSkinRootPath) / pathIt->second).generic_string();
  CarSkinModels::RegisterPrefabs();
  if (!Engine::Resources::HasPrefab(joined)) {
    Engine::Log::Error("LoadCarSkin failed: " + joined);
    return nullptr;
  }
  // The parent is created with the first skin and switched off, keeping the templates under an
  // inactive object.
  if (!_templateRoot) {
    _templateRoot = std::make_unique<Engine::Object>("CarSkinTemplates");
    _templateRoot->SetActive(false);
  }
  Engine::Object* o = Engine::Resources::Instantiate(joined, &_templateRoot->transform());
  CarSkin* skin = o ? o->GetComponent<CarSkin>() : nullptr;
  if (!skin) {
    Engine::Log::Error("LoadCarSkin failed: " + joined);
    // Removes an instance that has no CarSkin, so failed attempts don't pile up under the template
    // root.
    if (o) Engine::DestroyImmediate(o);
    return nullptr;
  }
  _carSkinCache[id] = skin;
  return skin;
}

// Lists each positive id once, as map keys are unique; before Init the list is empty.
// GetCarSkinIds, by contrast, can return repeats and unusable ids.
std::vector<int32_t> Reward::EnumerateAllCarSkinId() const {
  std::vector<int32_t> ids;
  for (const auto& entry : _carSkinIdToPath) ids.push_back(entry.first);
  return ids;
}

// The pointer refers to a member, so it is valid only while this catalogue lives. A value outside
// the enum gives null.
const std::vector<int32_t>* Reward::GetCarSkinIds(Type rewardType) const {
  switch (rewardType) {
    case Type::CoinCommon: return &_coinCommonCarSkinIds;
    case Type::CoinRare: return &_coinRareCarSkinIds;
    case Type::Surprise: return &_surpriseCarSkinIds;
    case Type::Key: return &_keyCarSkinIds;
  }
  return nullptr;
}

int32_t Reward::GetPrice(Type type, int32_t completeCount) const {
  switch (type) {
    case Type::CoinCommon: return GetPriceCoinCommonCarSkin(completeCount);
    case Type::CoinRare: return GetPriceCoinRareCarSkin(completeCount);
    default: return kMissingPrice;
  }
}
int32_t Reward::GetPriceCoinCommonCarSkin(int32_t completeCount) const {
  return GetPrice(_coinCommonCarSkinPrices, completeCount);
}
int32_t Reward::GetPriceCoinRareCarSkin(int32_t completeCount) const {
  return GetPrice(_coinRareCarSkinPrices, completeCount);
}
int32_t Reward::GetPrice(const std::vector<int32_t>& prices, int32_t completeCount) {
  // Must come before the clamp: an empty table would make last -1, and std::clamp is undefined
  // when its upper bound is below the lower.
  if (prices.empty()) return kMissingPrice;
  int32_t last = int32_t(prices.size()) - 1;
  // With prices 500, 750, 1000, a count of 1 gives 750, a count of 7 gives 1000 and a negative
  // count gives 500.
  return prices[size_t(std::clamp(completeCount, 0, last))];
}

const Reward::ParkingSkin& Reward::GetParkingSkin(int32_t index) const {
  // Gives callers a valid reference to an empty style when there are none.
  static const ParkingSkin none;
  if (_parkingSkins.empty()) return none;
  return _parkingSkins[size_t(std::clamp(index, 0, int32_t(_parkingSkins.size()) - 1))];
}

// Picks evenly among the other styles: with three styles and ignoreIndex 1 the choice is 0 or 2.
// An index outside the list, such as -1, excludes nothing.
int32_t Reward::GetRandomParkingSkinIndex(int32_t ignoreIndex) const {
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < int32_t(_parkingSkins.size()); ++i)
    if (i != ignoreIndex) candidates.push_back(i);
  // Without this return, size() - 1 below would wrap around. With a single style, the 0 returned
  // can be the ignored index itself.
  if (candidates.empty()) {
    Engine::Log::Warning("Reward.GetRandomParkingSkinIndex: no parking skin other than " + std::to_string(ignoreIndex));
    return 0;
  }
  // The fixed seed repeats the same sequence in every run without an app; being static, it
  // advances from call to call.
  static std::mt19937_64 fallback(0x5eed);
  std::mt19937_64& rng = Engine::App::current() ? Engine::App::current()->random() : fallback;
  return candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng)];
}

void Reward::SetPointsPerLevelFactorSource(std::function<float()> source) { PointsFactorSource() = std::move(source); }

int32_t Reward::GetLevelCompletePoint(int32_t count) const {
  const auto& source = PointsFactorSource();
  // The source is asked on each call, so a changed factor applies at once; with none set, points
  // are unscaled.
  return GetLevelCompletePoint(count, source ? source() : 1.0f);
}

int32_t Reward::GetLevelCompletePoint(int32_t count, float pointsPerLevelFactor) const {
  if (_levelCompletePoints.empty()) return 0;
  int32_t last = int32_t(_levelCompletePoints.size()) - 1;
  float p = float(_levelCompletePoints[size_t(std::clamp(count, 0, last))]) * pointsPerLevelFactor;
  // A NaN or infinite factor gives 0 points, since clamp would let NaN through to the integer
  // cast.
  if (!std::isfinite(p)) return 0;
  p = std::clamp(p, float(INT32_MIN), 2147483520.0f);  // the largest float below 2^31
  // In the default rounding mode ties go to even: 20 points at factor 1.125 make 22.5, which
  // becomes 22.
  return int32_t(std::nearbyint(p));
}

// Splits x into a power of ten e and a leading figure m between 1 and 10, rounds m and multiplies
// back. 1300 has m = 1.3; doubled and rounded that is 3, halved 1.5, so the result is 1500. 47 has
// e = 10 and goes to 50, while single digits stay as they are.
int32_t Reward::GetNiceRounded(int32_t x) {
  if (x == 0) return 0;
  // Negatives mirror positives. INT32_MIN has no positive counterpart, so INT32_MAX stands in for
  // it and the result is -2000000000.
  if (x < 0) return x == INT32_MIN ? -GetNiceRounded(INT32_MAX) : -GetNiceRounded(-x);
  float a = std::log10(float(x));
  float floorA = std::floor(a);
  float e = std::pow(10.0f, floorA);
  float m = std::pow(10.0f, a - floorA);
  // Large amounts move in half steps of their leading figure (1000, 1500, 2000), small ones
  // in whole steps.
  if (e >= 100) m = std::nearbyint(2 * m) / 2;
  else m = std::nearbyint(m);
  double y = std::nearbyint(double(e * m));
  return int32_t(std::min(y, double(INT32_MAX)));
}

int32_t Reward::GetNicePrice(int32_t x, bool minusOne) {
  int32_t y = GetNiceRounded(x);
  // Only positive multiples of ten drop by one: 1300 rounds to 1500 and becomes 1499, while 7
  // stays 7.
  if (minusOne && y > 0 && y % 10 == 0) return y - 1;
  return y;
}

}  // namespace Bayline::Data
