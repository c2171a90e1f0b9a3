#include "data/reward.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "looks/car_skin_models.h"
#include "looks/parking_marks.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/run_state.h"
#include "engine/render/mesh_renderer.h"
#include "looks/car_skin.h"

namespace Bayline::Data {

namespace {

using Json = nlohmann::json;

// A catalogue is a handful of flat lists; anything nested deeper than this is not one, and
// refusing it before parsing keeps a hostile file from exhausting the parser's stack.
constexpr int kMaxJsonDepth = 32;

bool NestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Set by the core for its run.
Engine::RunHook<float()>& PointsFactorSource() {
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
    for (size_t i = 0; i < 2 && i < styles.size(); ++i) out.push_back(ParkingMarks::SpriteNames(styles[i]));
    return out;
  }
  static Reward::DailyMission dailyMission() { return {5, 100, 15, 100, 500, 100, 3, 100}; }
  static constexpr float loginMultiplier = 100;
};

Reward::ParkingSkin MakeParkingSkin(const std::vector<std::string>& spriteNames) {
  Reward::ParkingSkin skin;
  for (const auto& name : spriteNames) skin._sprites.push_back(ParkingMarks::Get(name));
  return skin;
}

}  // namespace

// Reads the fields one by one, so one bad field costs only itself.
struct RewardReader {
  Reward& r;
  const std::string& source;

  void Warn(const char* key, const char* problem) const {
    Engine::Log::Warning("Reward.Load " + source + ": \"" + key + "\" " + problem + "; using the built-in value");
  }
  const Json* Field(const Json& j, const char* key) const {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
      Warn(key, "is missing");
      return nullptr;
    }
    return &*it;
  }
  static bool ToInt32(const Json& v, int32_t& out) {
    if (v.is_number_integer()) {
      if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(INT32_MAX)) return false;
        out = int32_t(u);
        return true;
      }
      int64_t i = v.get<int64_t>();
      if (i < INT32_MIN || i > INT32_MAX) return false;
      out = int32_t(i);
      return true;
    }
    if (v.is_number_float()) {
      double d = v.get<double>();
      if (!std::isfinite(d) || d != std::trunc(d) || d < INT32_MIN || d > INT32_MAX) return false;
      out = int32_t(d);
      return true;
    }
    return false;
  }
  void Read(const Json& j, const char* key, std::string& out) const {
    if (const Json* v = Field(j, key)) {
      if (v->is_string()) out = v->get<std::string>();
      else Warn(key, "is not a string");
    }
  }
  void Read(const Json& j, const char* key, std::vector<std::string>& out) const {
    const Json* v = Field(j, key);
    if (!v) return;
    if (!v->is_array()) return Warn(key, "is not an array");
    std::vector<std::string> list;
    for (const Json& e : *v) {
      if (!e.is_string()) return Warn(key, "holds something other than text");
      list.push_back(e.get<std::string>());
    }
    out = std::move(list);
  }
  void Read(const Json& j, const char* key, std::vector<int32_t>& out, bool allowEmpty = true) const {
    const Json* v = Field(j, key);
    if (!v) return;
    if (!v->is_array()) return Warn(key, "is not an array");
    std::vector<int32_t> list;
    for (const Json& e : *v) {
      int32_t x = 0;
      if (!ToInt32(e, x)) return Warn(key, "holds something other than 32-bit integers");
      list.push_back(x);
    }
    if (list.empty() && !allowEmpty) return Warn(key, "is empty");
    out = std::move(list);
  }
  void Read(const Json& j, const char* key, float& out) const {
    if (const Json* v = Field(j, key)) {
      if (v->is_number() && std::isfinite(v->get<double>()) && std::abs(v->get<double>()) < 1e9)
        out = float(v->get<double>());
      else
        Warn(key, "is not a usable number");
    }
  }
  void ReadDailyMission(const Json& j) const {
    const Json* v = Field(j, "_dailyMission");
    if (!v) return;
    if (!v->is_object()) return Warn("_dailyMission", "is not an object");
    Reward::DailyMission d = r._dailyMission;
    std::pair<const char*, int32_t*> fields[] = {
        {"levelCompleteMax", &d.levelCompleteMax}, {"levelCompleteCoins", &d.levelCompleteCoins},
        {"carParkMax", &d.carParkMax},             {"carParkCoins", &d.carParkCoins},
        {"earnCoinMax", &d.earnCoinMax},           {"earnCoinCoins", &d.earnCoinCoins},
        {"allItemsMax", &d.allItemsMax},           {"allItemsCoins", &d.allItemsCoins},
    };
    for (auto& [name, slot] : fields) {
      auto it = v->find(name);
      if (it == v->end() || !ToInt32(*it, *slot)) Warn(name, "of _dailyMission is missing or not a 32-bit integer");
    }
    r._dailyMission = d;
  }
  void ReadParkingSkins(const Json& j) const {
    const Json* v = Field(j, "_parkingSkins");
    if (!v) return;
    if (!v->is_array()) return Warn("_parkingSkins", "is not an array");
    std::vector<Reward::ParkingSkin> skins;
    for (const Json& e : *v) {
      // A style whose list is unreadable still counts as a style: goals show their built-in
      // marks for it, which is what they do for a style with a missing sprite.
      std::vector<std::string> names;
      if (e.is_object())
        if (auto it = e.find("_sprites"); it != e.end() && it->is_array())
          for (const Json& s : *it) names.push_back(s.is_string() ? s.get<std::string>() : std::string());
      if (names.empty()) Warn("_parkingSkins", "has a style without a list of sprites");
      skins.push_back(MakeParkingSkin(names));
    }
    // The point reward offers a look other than the current one, so there must be two.
    if (skins.size() < 2) {
      Warn("_parkingSkins", "holds fewer than two styles");
      return;
    }
    r._parkingSkins = std::move(skins);
  }

  void ReadAll(const Json& j) const {
    Read(j, "_carSkinRootPath", r._carSkinRootPath);
    Read(j, "_coinCommonCarSkinPaths", r._coinCommonCarSkinPaths);
    Read(j, "_coinCommonCarSkinPrices", r._coinCommonCarSkinPrices);
    Read(j, "_coinRareCarSkinPaths", r._coinRareCarSkinPaths);
    Read(j, "_coinRareCarSkinPrices", r._coinRareCarSkinPrices);
    // An empty point table has no entry to clamp to; keep the built-in one instead.
    Read(j, "_levelCompletePoints", r._levelCompletePoints, false);
    Read(j, "_surpriseCarSkinPaths", r._surpriseCarSkinPaths);
    Read(j, "_surpriseCoins", r._surpriseCoins);
    Read(j, "_keyCarSkinPaths", r._keyCarSkinPaths);
    Read(j, "_keyRewardCoins", r._keyRewardCoins);
    ReadParkingSkins(j);
    ReadDailyMission(j);
    Read(j, "_loginBonusCoinMultiplier", r._loginBonusCoinMultiplier);
  }
};

Reward::Reward() {
  // Templates hold renderers; the renderer list they unregister from must outlive this
  // catalogue, which may be a static. Touching it here constructs it first, so it is
  // destroyed last.
  (void)Engine::RendererComponent::all();
}

Reward::~Reward() = default;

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

std::unique_ptr<Reward> Reward::Parse(std::string_view text, const std::string& source) {
  auto r = MakeDefault();
  if (!NestingWithin(text, kMaxJsonDepth)) {
    Engine::Log::Error("Reward.Load " + source + ": nested too deeply; using the built-in catalogue");
    return r;
  }
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Engine::Log::Error("Reward.Load " + source + ": not a JSON object; using the built-in catalogue");
    return r;
  }
  RewardReader{*r, source}.ReadAll(j);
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
  if (_initialized) return;
  _initialized = true;
  auto build = [this](const std::vector<std::string>& paths, std::vector<int32_t>& ids) {
    ids.clear();
    for (const auto& path : paths) {
      int32_t id = ExtractIdFromPath(path);
      if (id > 0) {
        auto [it, added] = _carSkinIdToPath.emplace(id, path);
        if (!added && it->second != path)
          Engine::Log::Warning("Reward.Init: skin id " + std::to_string(id) + " is used by " + it->second + " and " +
                               path + "; keeping " + path);
        it->second = path;
      }
      ids.push_back(id);
    }
  };
  build(_coinCommonCarSkinPaths, _coinCommonCarSkinIds);
  build(_coinRareCarSkinPaths, _coinRareCarSkinIds);
  build(_surpriseCarSkinPaths, _surpriseCarSkinIds);
  build(_keyCarSkinPaths, _keyCarSkinIds);
  _carSkinCache.clear();
}

int32_t Reward::ExtractIdFromPath(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
  size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return INT32_MIN;
  std::string_view digits = name.substr(0, underscore);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  int32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return id;
}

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
  if (!_templateRoot) {
    _templateRoot = std::make_unique<Engine::Object>("CarSkinTemplates");
    _templateRoot->SetActive(false);
  }
  Engine::Object* o = Engine::Resources::Instantiate(joined, &_templateRoot->transform());
  CarSkin* skin = o ? o->GetComponent<CarSkin>() : nullptr;
  if (!skin) {
    Engine::Log::Error("LoadCarSkin failed: " + joined);
    if (o) Engine::DestroyImmediate(o);
    return nullptr;
  }
  _carSkinCache[id] = skin;
  return skin;
}

std::vector<int32_t> Reward::EnumerateAllCarSkinId() const {
  std::vector<int32_t> ids;
  for (const auto& entry : _carSkinIdToPath) ids.push_back(entry.first);
  return ids;
}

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
  if (prices.empty()) return kMissingPrice;
  int32_t last = int32_t(prices.size()) - 1;
  return prices[size_t(std::clamp(completeCount, 0, last))];
}

const Reward::ParkingSkin& Reward::GetParkingSkin(int32_t index) const {
  static const ParkingSkin none;
  if (_parkingSkins.empty()) return none;
  return _parkingSkins[size_t(std::clamp(index, 0, int32_t(_parkingSkins.size()) - 1))];
}

int32_t Reward::GetRandomParkingSkinIndex(int32_t ignoreIndex) const {
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < int32_t(_parkingSkins.size()); ++i)
    if (i != ignoreIndex) candidates.push_back(i);
  if (candidates.empty()) {
    Engine::Log::Warning("Reward.GetRandomParkingSkinIndex: no parking skin other than " + std::to_string(ignoreIndex));
    return 0;
  }
  static std::mt19937_64 fallback(0x5eed);
  std::mt19937_64& rng = Engine::App::current() ? Engine::App::current()->random() : fallback;
  return candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng)];
}

void Reward::SetPointsPerLevelFactorSource(std::function<float()> source) { PointsFactorSource() = std::move(source); }

int32_t Reward::GetLevelCompletePoint(int32_t count) const {
  const auto& source = PointsFactorSource();
  return GetLevelCompletePoint(count, source ? source() : 1.0f);
}

int32_t Reward::GetLevelCompletePoint(int32_t count, float pointsPerLevelFactor) const {
  if (_levelCompletePoints.empty()) return 0;
  int32_t last = int32_t(_levelCompletePoints.size()) - 1;
  float p = float(_levelCompletePoints[size_t(std::clamp(count, 0, last))]) * pointsPerLevelFactor;
  if (!std::isfinite(p)) return 0;
  p = std::clamp(p, float(INT32_MIN), 2147483520.0f);  // the largest float below 2^31
  return int32_t(std::nearbyint(p));
}

int32_t Reward::GetNiceRounded(int32_t x) {
  if (x == 0) return 0;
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
  if (minusOne && y > 0 && y % 10 == 0) return y - 1;
  return y;
}

}  // namespace Bayline::Data
