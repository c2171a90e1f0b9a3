// Random and mutated bytes fed to the catalogue loader: never a crash, and whatever comes out
// is a catalogue every screen can use.
#include <gtest/gtest.h>

#include <random>

#include "data/reward.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "looks/car_skin.h"

using Bayline::Data::Reward;
using Type = Bayline::Data::Reward::Type;

namespace {

// Applies one to five edits, each working on the result of the one before. Every random choice
// comes from the caller's generator, so a fixed seed replays the same sequence of inputs.
std::string Mutate(std::string s, std::mt19937& rng) {
  int edits = std::uniform_int_distribution<int>(1, 5)(rng);
  for (int e = 0; e < edits; ++e) {
    // Erasing from position 0 or resizing to 0 can empty the text between edits. The position is
    // drawn from 0 to size() - 1, which would wrap to a huge range on an empty string.
    if (s.empty()) s.push_back('{');
    size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng);
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
      case 0: s[at] = char(rng()); break;
      case 1: s.erase(at, std::uniform_int_distribution<size_t>(1, 12)(rng)); break;
      // The literal holds 16 characters that matter to JSON, numbers or skin paths, so the modulus
      // reaches each one but not the terminating null.
      case 2: s.insert(at, 1, "{}[]\":,0-9e.\\_/n"[rng() % 16]); break;
      case 3: s.resize(at); break;
      // substr makes a separate copy, so the piece can go back into the string it came from. It
      // shortens itself when fewer characters remain than were asked for.
      case 4: s.insert(at, s.substr(at, std::uniform_int_distribution<size_t>(1, 24)(rng))); break;
      case 5: {
        // Swap a number for an extreme one: the values that break index and rounding maths.
        static const char* extremes[] = {"-1", "2147483648", "-2147483649", "1e40", "0.5", "null", "\"x\"", "[]"};
        // The value goes in front of what stands at this position and removes nothing, so "0.5"
        // before the 1 of [100] gives [0.5100].
        s.insert(at, extremes[rng() % 8]);
        break;
      }
    }
  }
  return s;
}

// What every screen relies on, whatever the file held.
void ExpectUsable(Reward& r, std::mt19937& rng, const std::string& input) {
  // Adds the start of the input to any failure message below, cut to 200 characters because a
  // mutated asset can be long.
  SCOPED_TRACE(input.substr(0, 200));
  // The id lists are filled by Init, so the size comparisons below hold only after it.
  r.Init();
  // Two is the least that lets the random pick return something other than the current skin.
  ASSERT_GE(r.parkingSkins().size(), 2u);
  ASSERT_FALSE(r.levelCompletePoints().empty());
  EXPECT_EQ(r.coinCommonCarSkinIds().size(), r.coinCommonCarSkinPaths().size());
  EXPECT_EQ(r.keyCarSkinIds().size(), r.keyCarSkinPaths().size());
  int32_t probe = int32_t(rng());
  // Any int32 must be accepted as a count. The two limits catch index arithmetic that overflows
  // before it is clamped.
  for (int32_t count : {probe, 0, -1, INT32_MAX, INT32_MIN}) {
    (void)r.GetPrice(Type::CoinCommon, count);
    (void)r.GetPrice(Type::CoinRare, count);
    (void)r.GetLevelCompletePoint(count, 1.0f);
    (void)r.GetParkingSkin(count);
  }
  int k = r.GetRandomParkingSkinIndex(0);
  EXPECT_NE(k, 0);
  EXPECT_LT(k, int(r.parkingSkins().size()));
  for (int32_t id : r.EnumerateAllCarSkinId()) {
    // Null is a valid answer, because a damaged path may name a template that cannot be loaded. A
    // template that does load must carry the id it was asked for by.
    Bayline::CarSkin* skin = r.GetCarSkinPrefab(id);
    if (skin) EXPECT_EQ(skin->id(), id);
  }
  (void)Reward::GetNiceRounded(probe);
  (void)Reward::GetNicePrice(probe, true);
}

class CatalogueFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Log::SetEchoEnabled(false);  // thousands of expected warnings
    auto text = Engine::Resources::LoadText("Data/Reward");
    // A fatal failure here keeps the test body from running, and it guards the dereference on the
    // next line.
    ASSERT_TRUE(text);
    shipped_ = *text;
  }
  // The echo switch is static and outlives the fixture, so it is turned back on for the tests that
  // follow.
  void TearDown() override { Engine::Log::SetEchoEnabled(true); }
  std::unique_ptr<Engine::App> app_ = std::make_unique<Engine::App>();
  std::string shipped_;
};

TEST_F(CatalogueFuzz, MutatedAssetsAlwaysGiveAUsableCatalogue) {
  std::mt19937 rng(1234);
  int fellBack = 0;
  for (int i = 0; i < 400; ++i) {
    std::string input = Mutate(shipped_, rng);
    auto r = Reward::Parse(input, "fuzz");
    ExpectUsable(*r, rng, input);
    // A single common skin path is taken as the mark of the built-in catalogue.
    if (r->coinCommonCarSkinPaths().size() == 1) ++fellBack;
  }
  // Many mutations break the JSON outright, but not all of them.
  EXPECT_GT(fellBack, 0);
  EXPECT_LT(fellBack, 400);
}

TEST_F(CatalogueFuzz, RandomBytesGiveTheBuiltInCatalogue) {
  std::mt19937 rng(99);
  auto builtIn = Reward::MakeDefault();
  for (int i = 0; i < 300; ++i) {
    // A length of 0 is included, so the empty file is among the inputs.
    std::string input(std::uniform_int_distribution<size_t>(0, 400)(rng), '\0');
    for (char& c : input) c = char(rng());
    auto r = Reward::Parse(input, "random");
    ExpectUsable(*r, rng, input);
    EXPECT_EQ(r->coinCommonCarSkinPaths(), builtIn->coinCommonCarSkinPaths());
    EXPECT_EQ(r->dailyMission(), builtIn->dailyMission());
  }
}

TEST_F(CatalogueFuzz, HostileShapesFallBackFieldByField) {
  std::mt19937 rng(5);
  std::vector<std::string> lines;
  // The listener writes to a local vector by reference, so it must be removed before that vector
  // goes out of scope.
  int id = Engine::Log::AddListener([&](Engine::LogLevel, const std::string& m, const std::string&) { lines.push_back(m); });
  const char* cases[] = {
      "",
      "[]",
      "null",
      "\"Data/Reward\"",
      R"({"_coinRareCarSkinPrices": "cheap", "_levelCompletePoints": [], "_parkingSkins": [{"_sprites": []}]})",
      R"({"_levelCompletePoints": [1e40], "_loginBonusCoinMultiplier": 1e300, "_dailyMission": [1, 2]})",
      R"({"_coinCommonCarSkinPaths": ["10001_Sedan", 5], "_parkingSkins": "none"})",
      R"({"_coinCommonCarSkinPaths": ["../../etc/10001_passwd", "/abs/10002_Hatchback"], "_carSkinRootPath": ".."})",
      R"({"_parkingSkins": [{"_sprites": ["ParkingMarks/Star_Red", "nope", 7, null]}, {}]})",
  };
  // The parsed catalogue is a temporary that lives until the end of the full expression, which
  // covers the whole ExpectUsable call.
  for (const char* c : cases) ExpectUsable(*Reward::Parse(c, "hostile"), rng, c);
  // Thousands of nested brackets are refused before parsing rather than risking the stack.
  std::string deep(200000, '[');
  ExpectUsable(*Reward::Parse(deep, "deep"), rng, "deep");
  Engine::Log::RemoveListener(id);
  auto has = [&](const std::string& text) {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("\"_coinRareCarSkinPrices\" is not an array"));
  EXPECT_TRUE(has("\"_levelCompletePoints\" is empty"));
  EXPECT_TRUE(has("nested too deeply"));
  EXPECT_TRUE(has("ParkingMarks.Get: no mark named \"nope\""));
}

TEST_F(CatalogueFuzz, AFieldOfTheWrongTypeCostsOnlyItself) {
  // Init is not needed here, as prices and points are already readable after Parse.
  auto r = Reward::Parse(R"({"_coinCommonCarSkinPrices": [10, 20], "_coinRareCarSkinPrices": "cheap",
                             "_levelCompletePoints": [40]})");
  EXPECT_EQ(r->coinCommonCarSkinPrices(), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(r->coinRareCarSkinPrices(), Reward::MakeDefault()->coinRareCarSkinPrices());
  EXPECT_EQ(r->levelCompletePoints(), (std::vector<int32_t>{40}));
}

}  // namespace
