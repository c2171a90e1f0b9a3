// The reward catalogue: rounding of amounts, prices and points, skin ids and templates, the
// shipped asset's contents, and what bad catalogue files turn into.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "common/const.h"
#include "looks/car_skin_models.h"
#include "looks/car_skins.h"
#include "data/reward.h"
#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

using Bayline::CarSkin;
using Bayline::GameColor;
using Bayline::Data::Reward;
using Bayline::Data::RewardExtensions;
using Type = Bayline::Data::Reward::Type;

namespace {

// Collects the log messages sent during its own lifetime. The listener captures this object's
// address, so a recorder has to stay where it was built. Create it just before the calls under
// test, since earlier messages are not seen.
class LogRecorder {
 public:
  LogRecorder() {
    id_ = Engine::Log::AddListener([this](Engine::LogLevel, const std::string& m, const std::string&) { lines.push_back(m); });
  }
  ~LogRecorder() { Engine::Log::RemoveListener(id_); }
  // Matches any part of a message, so a test need not repeat the whole wording.
  bool Has(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  int id_;
};

// A catalogue of the given JSON, initialised.
std::unique_ptr<Reward> Catalogue(const std::string& json) {
  auto r = Reward::Parse(json, "test");
  r->Init();
  return r;
}

// The four-digit cases land on the nearest multiple of 500: 1234 is 234 above 1000 but 266 below
// 1500, so it gives 1000, while 1300 gives 1500. Two-digit values go to the nearest ten. The sign
// is kept, and INT32_MIN is included because its magnitude does not fit in an int32.
TEST(RewardRounding, NiceRoundedKeepsFewSignificantDigits) {
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},       {7, 7},     {1, 1},       {57, 60},     {96, 100},   {99, 100},         {150, 150},
      {1234, 1000}, {1300, 1500}, {1800, 2000}, {2600, 2500}, {98765, 100000}, {INT32_MAX, 2000000000},
      {-57, -60},   {INT32_MIN, -2000000000},
  };
  for (auto [x, want] : cases) EXPECT_EQ(Reward::GetNiceRounded(x), want) << x;
}

// The amount is rounded first and the one comes off afterwards: 1300 becomes 1500, then 1499.
// Values of 7, 0 and below come back as plain rounding leaves them, with nothing taken off.
TEST(RewardRounding, NicePriceTakesOneOffRoundFigures) {
  EXPECT_EQ(Reward::GetNicePrice(1300, true), 1499);
  EXPECT_EQ(Reward::GetNicePrice(1300, false), 1500);
  EXPECT_EQ(Reward::GetNicePrice(7, true), 7);
  EXPECT_EQ(Reward::GetNicePrice(57, true), 59);
  EXPECT_EQ(Reward::GetNicePrice(0, true), 0);
  EXPECT_EQ(Reward::GetNicePrice(-57, true), -60);
  // The coins a level offers: GetNicePrice(floor((count + 1)^(1/3) * 50), false).
  EXPECT_EQ(Reward::GetNicePrice(50, false), 50);
  // This is the formula above for a count of 26: the cube root of 27 is 3, and 3 * 50 is 150,
  // which is already round.
  EXPECT_EQ(Reward::GetNicePrice(int(std::cbrt(27.0f) * 50), false), 150);
}

// A count is used as an index into the price list and clamped to its ends. An explicitly empty
// price list is kept as empty, and then the fixed price 1234 is returned, the same as for kinds
// that have no coin price.
TEST(RewardPrices, ListsClampAndOtherKindsGiveTheMissingPrice) {
  auto r = Catalogue(R"({"_coinCommonCarSkinPrices": [100, 200, 300], "_coinRareCarSkinPrices": []})");
  EXPECT_EQ(r->GetPrice(Type::CoinCommon, 0), 100);
  EXPECT_EQ(r->GetPrice(Type::CoinCommon, 5), 300);   // 5 owned, 3 prices: the last
  EXPECT_EQ(r->GetPrice(Type::CoinCommon, -3), 100);  // a negative count reads the first
  EXPECT_EQ(r->GetPrice(Type::CoinRare, 0), 1234);    // empty list
  EXPECT_EQ(r->GetPrice(Type::Surprise, 0), 1234);
  EXPECT_EQ(r->GetPrice(Type::Key, 2), 1234);
  // A value outside the named kinds must take the same path as a kind without a list.
  EXPECT_EQ(r->GetPrice(Type(7), 0), 1234);
  EXPECT_EQ(Reward::GetPrice(std::vector<int32_t>{}, 0), 1234);
  EXPECT_TRUE(RewardExtensions::UsesCoin(Type::CoinCommon));
  EXPECT_TRUE(RewardExtensions::UsesCoin(Type::CoinRare));
  EXPECT_FALSE(RewardExtensions::UsesCoin(Type::Surprise));
  EXPECT_FALSE(RewardExtensions::UsesCoin(Type::Key));
}

// The chosen entry is multiplied by the factor and then rounded, with exact halves going to the
// even neighbour. That is why 2.5 goes down to 2 while 3.5 goes up to 4.
TEST(RewardPoints, CountIsClampedAndTheFactorRoundsHalfToEven) {
  auto r = Catalogue(R"({"_levelCompletePoints": [5, 7, 9]})");
  EXPECT_EQ(r->GetLevelCompletePoint(0, 1), 5);
  EXPECT_EQ(r->GetLevelCompletePoint(10, 1), 9);
  EXPECT_EQ(r->GetLevelCompletePoint(-4, 1), 5);
  EXPECT_EQ(r->GetLevelCompletePoint(0, 0.5f), 2);  // 2.5 -> 2
  EXPECT_EQ(r->GetLevelCompletePoint(1, 0.5f), 4);  // 3.5 -> 4
  EXPECT_EQ(r->GetLevelCompletePoint(2, 1.5f), 14); // 13.5 -> 14
  // The source is static and shared by every catalogue. It supplies the factor when the caller
  // passes none, so entry 1 gives 7 * 2 = 14.
  Reward::SetPointsPerLevelFactorSource([] { return 2.0f; });
  EXPECT_EQ(r->GetLevelCompletePoint(1), 14);
  // Clearing the source brings the factor back to 1, and it also keeps the doubled points out of
  // later tests.
  Reward::SetPointsPerLevelFactorSource(nullptr);
  EXPECT_EQ(r->GetLevelCompletePoint(1), 7);
}

// Only the last path segment counts, so the underscore in "a_b/" or "Cars_2/" is ignored. A name
// without an underscore gives INT32_MIN. A prefix that is empty, not wholly a number or too large
// for int32 gives 0, and a negative number is passed through.
TEST(RewardIds, IdComesFromTheFileNameBeforeTheFirstUnderscore) {
  const std::pair<const char*, int32_t> cases[] = {
      {"10001_Sedan", 10001},       {"Folder/20003_Tractor", 20003}, {"a_b/30001_Taxi_Yellow", 30001},
      {"Sedan", INT32_MIN},         {"Cars/Sedan", INT32_MIN},       {"abc_Sedan", 0},
      {"_Sedan", 0},                {"99999999999_Big", 0},          {"12x_Sedan", 0},
      {"-5_Minus", -5},             {"Cars_2/Sedan", INT32_MIN},
  };
  for (auto [path, want] : cases) EXPECT_EQ(Reward::ExtractIdFromPath(path), want) << path;
}

TEST(RewardIds, InitMapsPositiveIdsOnlyAndRunsOnce) {
  auto r = Reward::Parse(R"({"_coinCommonCarSkinPaths": ["10001_Sedan", "NoId", "0_Zero"],
                             "_keyCarSkinPaths": ["40004_Shark"]})");
  r->Init();
  // The id list stays parallel to the path list, so unusable entries keep their place here. The
  // enumeration below leaves them out, which is what makes its ids fit for lookup.
  EXPECT_EQ(r->coinCommonCarSkinIds(), (std::vector<int32_t>{10001, INT32_MIN, 0}));
  EXPECT_EQ(r->keyCarSkinIds(), (std::vector<int32_t>{40004}));
  EXPECT_EQ(r->EnumerateAllCarSkinId(), (std::vector<int32_t>{10001, 40004}));
  r->Init();
  // A second Init that appended again would leave six ids here.
  EXPECT_EQ(r->coinCommonCarSkinIds().size(), 3u);
  ASSERT_NE(r->GetCarSkinIds(Type::Key), nullptr);
  EXPECT_EQ(r->GetCarSkinIds(Type(9)), nullptr);
}

// Keeps an App alive around each test. Members of derived fixtures are destroyed before those of
// this base, so catalogues and materials held there are released while the App still exists.
class RewardTemplates : public ::testing::Test {
 protected:
  std::unique_ptr<Engine::App> app_ = std::make_unique<Engine::App>();
};

TEST_F(RewardTemplates, UnknownAndUnloadableIdsLogAndGiveNone) {
  auto r = Catalogue(R"({"_carSkinRootPath": "CarSkins",
                         "_coinCommonCarSkinPaths": ["10001_Sedan", "NoId", "10099_NotModelled"]})");
  // Started after the catalogue is built, so only messages from the lookups are recorded.
  LogRecorder log;
  EXPECT_EQ(r->GetCarSkinPrefab(777), nullptr);
  EXPECT_TRUE(log.Has("Unknown CarSkinID: 777"));
  EXPECT_EQ(r->GetCarSkinPrefab(INT32_MIN), nullptr);  // the path without "_" is never mapped
  // This id is mapped, unlike 777, but no prefab is registered under its path yet. The failure is
  // therefore one of loading and is logged with the full path.
  EXPECT_EQ(r->GetCarSkinPrefab(10099), nullptr);
  EXPECT_TRUE(log.Has("LoadCarSkin failed: CarSkins/10099_NotModelled"));
  // Not cached: once the template exists the same id loads.
  Engine::Resources::RegisterPrefab("CarSkins/10099_NotModelled", [](Engine::Transform* parent) {
    Engine::Object* o = Engine::Object::Create("10099_NotModelled", parent);
    // The component carries the id that the path promises, which the check on skin->id() below
    // relies on.
    o->AddComponent<Bayline::CarSkinSimple>()._id = 10099;
    return o;
  });
  CarSkin* skin = r->GetCarSkinPrefab(10099);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->id(), 10099);
  EXPECT_EQ(r->GetCarSkinPrefab(10099), skin);  // cached now
  CarSkin* sedan = r->GetCarSkinPrefab(10001);
  ASSERT_NE(sedan, nullptr);
  EXPECT_EQ(r->GetCarSkinPrefab(10001), sedan);
  // The templates stay hidden; a copy is a live, visible car.
  EXPECT_FALSE(sedan->gameObject().activeInHierarchy());
  // Templates are inactive, so a copy has to come out active by itself. The component must also be
  // a new one, or recolouring one car would change the template.
  Engine::Object* copy = Engine::Instantiate(sedan->gameObject(), nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_NE(copy->GetComponent<CarSkin>(), sedan);
}

TEST_F(RewardTemplates, ATemplateWithoutASkinComponentIsRefused) {
  // The prefab loads but holds no CarSkin. The lookup must give null and log the same message as
  // for a prefab that does not exist.
  Engine::Resources::RegisterPrefab("CarSkins/10098_Bare", [](Engine::Transform* parent) {
    return Engine::Object::Create("10098_Bare", parent);
  });
  auto r = Catalogue(R"({"_carSkinRootPath": "CarSkins", "_keyCarSkinPaths": ["10098_Bare"]})");
  LogRecorder log;
  EXPECT_EQ(r->GetCarSkinPrefab(10098), nullptr);
  EXPECT_TRUE(log.Has("LoadCarSkin failed: CarSkins/10098_Bare"));
}

// The game's catalogue belongs to the run that read it: a run on other resources reads its own,
// and the next run on the shipped ones does not inherit it.
TEST(GameCatalogue, EachRunReadsTheCatalogueOfItsOwnResources) {
  // The resource root is global to the process, so it is remembered here and put back once the
  // runs are done.
  const std::string shipped = Engine::Resources::root();
  // A folder without Data/Reward, so a run on it has to use the built-in catalogue.
  const std::string noCatalogue = std::string(BAYLINE_FIXTURES_DIR) + "/levels";
  // The root is set before the App is created, because the catalogue belongs to the run. The
  // lambda returns the id list by value, so the list outlives the App that is destroyed on return.
  auto skinIdsOfARunOn = [](const std::string& root) {
    Engine::Resources::SetRoot(root);
    Engine::App app;
    return Bayline::Const::reward().EnumerateAllCarSkinId();
  };
  const auto builtIn = skinIdsOfARunOn(noCatalogue);
  const auto fromAsset = skinIdsOfARunOn(shipped);
  // The first root is used again after the shipped one. A catalogue kept from the run before would
  // show up here as the shipped ids.
  const auto builtInAgain = skinIdsOfARunOn(noCatalogue);
  // Restored ahead of the assertion below, which returns from the test when it fails and would
  // leave the wrong root for later tests.
  Engine::Resources::SetRoot(shipped);
  ASSERT_NE(fromAsset, builtIn) << "the shipped and the built-in catalogue must differ for this test to mean anything";
  {
    Engine::App app;
    // A direct load from the restored root serves as the reference for what the shipped run should
    // have read.
    auto asset = Reward::Load("Data/Reward");
    asset->Init();
    EXPECT_EQ(fromAsset, asset->EnumerateAllCarSkinId());
  }
  EXPECT_EQ(builtInAgain, builtIn);
}

// The shipped asset as the game loads it.
class ShippedCatalogue : public RewardTemplates {
 protected:
  void SetUp() override {
    // Load only parses the asset. Init must follow before ids or templates are asked for.
    reward_ = Reward::Load("Data/Reward");
    reward_->Init();
  }
  std::unique_ptr<Reward> reward_;
};

TEST_F(ShippedCatalogue, HoldsEnoughSkinsOfEachKindWithUniqueIds) {
  LogRecorder log;
  // The fixture loaded its catalogue before the recorder existed, so the asset is read a second
  // time to catch any message.
  auto fresh = Reward::Load("Data/Reward");
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();  // the asset reads without a fallback
  EXPECT_GE(reward_->coinCommonCarSkinIds().size(), 13u);  // the default and twelve to buy
  EXPECT_GE(reward_->coinRareCarSkinIds().size(), 8u);
  EXPECT_GE(reward_->surpriseCarSkinIds().size(), 6u);
  EXPECT_GE(reward_->keyCarSkinIds().size(), 6u);
  EXPECT_EQ(reward_->coinCommonCarSkinIds().front(), Bayline::Data::User::kDefaultCarSkin);
  std::set<int32_t> seen;
  size_t total = 0;
  for (Type t : {Type::CoinCommon, Type::CoinRare, Type::Surprise, Type::Key})
    for (int32_t id : *reward_->GetCarSkinIds(t)) {
      EXPECT_GT(id, 0);
      // insert reports false for an id that is already in the set, so a duplicate is caught across
      // the four kinds as well as within one.
      EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
      ++total;
    }
  // The enumeration drops ids that are not positive, so equal counts show that no listed skin was
  // lost on the way.
  EXPECT_EQ(reward_->EnumerateAllCarSkinId().size(), total);
  // Every modelled skin is offered somewhere.
  EXPECT_EQ(Bayline::CarSkinModels::All().size(), total);
}

TEST_F(ShippedCatalogue, EveryTemplateInstantiatesAsACarOfTheRightSize) {
  std::set<Bayline::CarSkinModels::SkinKind> kinds;
  for (int32_t id : reward_->EnumerateAllCarSkinId()) {
    CarSkin* templ = reward_->GetCarSkinPrefab(id);
    ASSERT_NE(templ, nullptr) << id;
    EXPECT_EQ(templ->id(), id);
    Engine::Object* copy = Engine::Instantiate(templ->gameObject(), nullptr);
    ASSERT_NE(copy, nullptr) << id;
    CarSkin* skin = copy->GetComponent<CarSkin>();
    ASSERT_NE(skin, nullptr) << id;
    // The four car colours are 0 to 3. Applying each in turn must leave the model complete, which
    // the mesh and material checks below confirm.
    for (int c = 0; c < 4; ++c) skin->SetColor(GameColor(c));
    skin->SetColor(GameColor::Bulldozer);  // never asked for; must leave the model alone
    // The box starts inside out, so the first mesh sets both corners whatever its coordinates are.
    Engine::Vec3 lo(1e9f), hi(-1e9f);
    int renderers = 0;
    for (auto* f : copy->GetComponentsInChildren<Engine::MeshFilter>()) {
      ASSERT_NE(f->mesh, nullptr);
      // Bounds come from the mesh alone, and no transform of the part is applied to them here.
      auto [a, b] = f->mesh->Bounds();
      lo = glm::min(lo, a), hi = glm::max(hi, b);
      auto* r = f->gameObject().GetComponent<Engine::MeshRenderer>();
      ASSERT_NE(r, nullptr);
      for (auto& m : r->sharedMaterials) EXPECT_NE(m, nullptr) << copy->name() << "/" << f->gameObject().name();
      ++renderers;
    }
    EXPECT_GE(renderers, 1) << id;
    // These limits keep a car inside its footprint: at most 1.25 wide, 2.45 long and 1.6 high,
    // standing on y = 0 with a hundredth of tolerance. The last check keeps the model centred
    // sideways to within 0.1.
    EXPECT_LE(hi.x - lo.x, 1.25f) << copy->name();
    EXPECT_LE(hi.z - lo.z, 2.45f) << copy->name();
    EXPECT_LE(hi.y, 1.6f) << copy->name();
    EXPECT_GE(lo.y, -0.01f) << copy->name();
    EXPECT_NEAR((hi.x + lo.x) * 0.5f, 0, 0.1f) << copy->name();
    // The copy is removed at once, so the copies do not pile up while the loop goes through the
    // whole catalogue.
    Engine::DestroyImmediate(copy);
  }
  for (const auto& info : Bayline::CarSkinModels::All()) kinds.insert(info.kind);
  EXPECT_EQ(kinds.size(), 6u) << "every member of the skin family is used";
}

TEST_F(ShippedCatalogue, ParkingSkinsAreCompleteAndTheRandomPickAvoidsTheCurrentOne) {
  ASSERT_GE(reward_->parkingSkins().size(), 6u);
  for (const auto& skin : reward_->parkingSkins()) {
    ASSERT_EQ(skin.sprites().size(), 4u);
    for (const auto& s : skin.sprites()) EXPECT_NE(s, nullptr);
  }
  // Addresses are compared, which shows that the index is clamped to the ends and that a reference
  // into the list itself is returned, not to a copy.
  EXPECT_EQ(&reward_->GetParkingSkin(-5), &reward_->parkingSkins().front());
  EXPECT_EQ(&reward_->GetParkingSkin(999), &reward_->parkingSkins().back());
  const int n = int(reward_->parkingSkins().size());
  std::set<int> picked;
  // With at least five candidates, 400 even draws make it practically impossible to miss one. The
  // set must then hold every index except 2.
  for (int i = 0; i < 400; ++i) {
    int k = reward_->GetRandomParkingSkinIndex(2);
    EXPECT_NE(k, 2);
    EXPECT_GE(k, 0);
    EXPECT_LT(k, n);
    picked.insert(k);
  }
  EXPECT_EQ(int(picked.size()), n - 1);
}

TEST_F(ShippedCatalogue, PricesPointsAndMissionsAreUsable) {
  const auto ids = reward_->coinCommonCarSkinIds();
  // The range includes owning every skin, one past the last index, where the price is still asked
  // for and must be clamped.
  for (int owned = 0; owned <= int(ids.size()); ++owned) {
    EXPECT_GT(reward_->GetPrice(Type::CoinCommon, owned), 0);
    if (owned > 0) EXPECT_GE(reward_->GetPrice(Type::CoinCommon, owned), reward_->GetPrice(Type::CoinCommon, owned - 1));
  }
  // Starts at 1 because each price is compared with the one before it.
  for (int owned = 1; owned <= int(reward_->coinRareCarSkinIds().size()); ++owned)
    EXPECT_GE(reward_->GetPrice(Type::CoinRare, owned), reward_->GetPrice(Type::CoinRare, owned - 1));
  EXPECT_GT(reward_->GetLevelCompletePoint(0, 1), 0);
  // A first level worth more than the required points would fill the reward bar in one go and
  // overshoot it.
  EXPECT_LE(reward_->GetLevelCompletePoint(0, 1), Reward::requirePointReward);
  auto d = reward_->dailyMission();
  for (int32_t v : {d.levelCompleteMax, d.levelCompleteCoins, d.carParkMax, d.carParkCoins, d.earnCoinMax,
                    d.earnCoinCoins, d.allItemsMax, d.allItemsCoins})
    EXPECT_GT(v, 0);
  EXPECT_FALSE(reward_->surpriseCoins().empty());
  EXPECT_FALSE(reward_->keyRewardCoins().empty());
  EXPECT_GT(reward_->loginBonusCoinMultiplier(), 0);
}

// ------------------------------------------------------------------ the skin family

struct FamilyFixture : RewardTemplates {
  // Adds a child with a box mesh and one material under the given root. The returned object
  // belongs to the scene, so the test does not delete it.
  Engine::Object* Part(Engine::Object& root, const char* name, Engine::MaterialPtr m) {
    Engine::Object* o = Engine::Object::Create(name, &root.transform());
    o->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Box();
    o->AddComponent<Engine::MeshRenderer>().SetSharedMaterial(std::move(m));
    return o;
  }
  // Entry i is the material for the colour with value i, and the prefix tells two such lists apart
  // by name.
  std::vector<Engine::MaterialPtr> Four(const char* prefix) {
    std::vector<Engine::MaterialPtr> v;
    for (int i = 0; i < 4; ++i) v.push_back(Engine::Material::Create(Engine::Shader::Lit, prefix + std::to_string(i)));
    return v;
  }
  // Shared by all the parts a test builds. Comparing a renderer's material pointer with this one
  // shows whether the part was recoloured.
  Engine::MaterialPtr original = Engine::Material::Create(Engine::Shader::Lit, "Authored");
};

// The match on "ignore" is case sensitive and looks only at the object's own name. "Wheels_ignore"
// is skipped, while "Glass_Ignore" and the hub below the wheels are painted.
TEST_F(FamilyFixture, SingleMaterialSkipsObjectsNamedIgnoreButNotIgnoreWithACapital) {
  Engine::Object* root = Engine::Object::Create("Skin");
  Engine::Object* bodyObj = Part(*root, "Body", original);
  Engine::Object* wheels = Part(*root, "Wheels_ignore", original);
  Engine::Object* capital = Part(*root, "Glass_Ignore", original);
  Engine::Object* deep = Part(*wheels, "Hub", original);  // below an ignored object, but not ignored itself
  auto& skin = root->AddComponent<Bayline::CarSkinSingleMaterial>();
  skin._materials = Four("Paint");
  skin.SetColor(GameColor::Green);
  auto mat = [](Engine::Object* o) { return o->GetComponent<Engine::MeshRenderer>()->sharedMaterial(); };
  EXPECT_EQ(mat(bodyObj), skin._materials[2]);
  EXPECT_EQ(mat(wheels), original);
  EXPECT_EQ(mat(capital), skin._materials[2]);
  EXPECT_EQ(mat(deep), skin._materials[2]);
  // The list is collected once: a part added later keeps its look.
  Engine::Object* late = Part(*root, "Late", original);
  skin.SetColor(GameColor::Blue);
  EXPECT_EQ(mat(late), original);
  EXPECT_EQ(mat(capital), skin._materials[1]);
}

TEST_F(FamilyFixture, MaterialKindsSwapWholeMaterialsOrOneSlot) {
  Engine::Object* root = Engine::Object::Create("Skin");
  auto* body = Part(*root, "Body", original)->GetComponent<Engine::MeshRenderer>();
  auto* sub = Part(*root, "Stripe", original)->GetComponent<Engine::MeshRenderer>();
  auto trim = Engine::Material::Create(Engine::Shader::Lit, "Trim");
  // The first and last slots hold the same material, so a skin that replaced by material instead
  // of by slot index would change slot 0 as well.
  body->sharedMaterials = {original, trim, original};
  auto& skin = root->AddComponent<Bayline::CarSkinMaterialTwoWithIndex>();
  skin._renderer = body;
  skin._subRenderer = sub;
  skin._materials = Four("Main");
  skin._subMaterials = Four("Sub");
  skin._mainMaterialIndex = 2;  // one slot of a three-slot renderer
  skin.SetColor(GameColor::Yellow);
  EXPECT_EQ(body->sharedMaterials, (std::vector<Engine::MaterialPtr>{original, trim, skin._materials[3]}));
  EXPECT_EQ(sub->sharedMaterial(), skin._subMaterials[3]);  // index -1: the single material
  // An index beyond the renderer's slots must neither write nor grow the list, so the Yellow
  // material set before stays in place.
  skin._subMaterialIndex = 5;  // no such slot: left alone, logged
  LogRecorder log;
  skin.SetColor(GameColor::Red);
  EXPECT_EQ(sub->sharedMaterial(), skin._subMaterials[3]);
  EXPECT_TRUE(log.Has("no material slot 5"));
  // Short lists and colours outside them never read past the end.
  skin._materials.resize(2);
  skin.SetColor(GameColor::Yellow);
  skin.SetColor(GameColor::Bulldozer);
  // Yellow has the value 3, which is past the end of the shortened list, and Bulldozer is not a
  // car colour. After both calls the slot must still hold entry 0.
  EXPECT_EQ(body->sharedMaterials[2], skin._materials[0]);
}

TEST_F(FamilyFixture, TextureSkinChangesOnlyItsOwnMaterialCopy) {
  Engine::Object* a = Engine::Object::Create("A");
  auto* ra = Part(*a, "Body", original)->GetComponent<Engine::MeshRenderer>();
  auto& skin = a->AddComponent<Bayline::CarSkinTexture>();
  skin._renderer = ra;
  // The four textures differ in their red level (0, 0.25, 0.5 and 0.75), but the check compares
  // pointers.
  for (int i = 0; i < 4; ++i) skin._textures.push_back(Engine::Texture::Solid({float(i) / 4, 0, 0, 1}));
  skin.SetColor(GameColor::Green);
  // The renderer now holds a material of its own. Writing the texture into the shared one would
  // recolour every other car that uses it.
  EXPECT_EQ(ra->sharedMaterial()->mainTexture, skin._textures[2]);
  EXPECT_EQ(original->mainTexture, nullptr);  // the authored material is untouched
}

}  // namespace
