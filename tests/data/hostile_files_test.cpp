// Hostile files that once took seconds or minutes: each is refused with a log line that says
// why, and the game goes on with a safe value (the last good copy, or the defaults).
#include <gtest/gtest.h>

#include <string>

#include "data/level_result.h"
#include "data/reward.h"
#include "data/save_data.h"
#include "data/user.h"
#include "data/weak_encrypter.h"
#include "data_test_util.h"
#include "level/level_loader.h"

using Bayline::LevelLoader;
using Bayline::Data::LevelResult;
using Bayline::Data::Reward;
using Bayline::Data::User;
using DataTest::Exists;
using DataTest::ReadFile;
using DataTest::WriteFile;
using Merrow::Stowage::SaveData;

namespace {

// Builds {"cars":[{},{}]} for ("cars", 2). With "cars" the text is 3 * count + 10 bytes, so 349515
// entries give 1048555 bytes, 21 below 1 MiB.
std::string EmptyObjects(const char* list, size_t count) {
  std::string s = std::string("{\"") + list + "\":[";
  for (size_t i = 0; i < count; ++i) s += i ? ",{}" : "{}";
  return s + "]}";
}

// Builds {"k0":0,"k1":0} for 2. With 20000 keys the text is 208891 bytes, below the user record's
// 262144 limit, so the value count has to refuse it.
std::string UnknownKeys(size_t count) {
  std::string s = "{";
  for (size_t i = 0; i < count; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return s + "}";
}

TEST(HostileFiles, LevelTemplatesAreRefusedWithTheReason) {
  struct Case {
    std::string text;
    const char* reason;
  };
  // The array cases meet different guards: 400000 entries break the byte limit, 100000 fit it but
  // break the general 4096-entry limit, and 129 pass both and reach the rule for "cars" itself.
  const Case cases[] = {
      {EmptyObjects("cars", 100000), "holds an array of more than 4096 entries"},  // 300 KB
      {EmptyObjects("cars", 349515), "holds an array of more than 4096 entries"},  // just under 1 MiB
      {EmptyObjects("cars", 129), "\"cars\" holds more than 128 entries"},
      {EmptyObjects("cars", 400000), "is larger than 1048576 bytes"},
      {"{\"cars\":" + std::string(500000, '['), "is nested too deeply"},
      {R"({"cars":[{"mass":1e400}]})", "number overflow"},
      {R"({"cars":[{"position":[0,0,1e30]}]})", "\"cars[0].position\" is outside -200..200"},
      {R"({"cars":[{}, {"mass":"heavy"}]})", "\"cars[1].mass\" is not a number"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LevelLoader::Parse(c.text, &error)) << c.reason;
    // Matching the reason shows which guard fired; a bare failure could come from a different
    // limit.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_TRUE(LevelLoader::Parse(EmptyObjects("cars", 128)));  // the largest list allowed
}

// The player record at boot: a hostile file is kept aside, named in the log, and the last good
// copy is what the game starts with.
TEST(HostileFiles, UserRecordFallsBackToItsLastGoodCopy) {
  struct Case {
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {UnknownKeys(120000), "is larger than 262144 bytes"},  // 1.3 MB
      {UnknownKeys(20000), "holds more than 20000 values"},  // under the size limit
      {"{\"_coins\":" + std::string(200000, '['), "nested too deeply"},
      {"{\"_levelBundleName\":\"" + std::string(5000, 'x') + "\"}", "holds a text longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps the set-aside name at .bad-1, and a fresh log keeps an
    // earlier case's reason from satisfying this one.
    DataTest::TempDataDir dir;
    DataTest::LogCapture log;
    const std::string path = dir.File("bl-user-prod");
    // The coins in the backup mark where the record came from: 120 must survive although the main
    // file is refused.
    WriteFile(path + ".bak", "{\"_coins\":120}");
    WriteFile(path, c.text);
    SaveData<User> saved(path);
    EXPECT_EQ(saved.data().coins(), 120) << c.reason;
    EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "kept aside as " + path + ".bad-1")) << c.reason;
    EXPECT_TRUE(log.Has(c.reason)) << c.reason;
    EXPECT_EQ(ReadFile(path + ".bad-1"), c.text) << c.reason;  // nothing the player owned is lost
  }
}

TEST(HostileFiles, LevelResultsStartEmptyAndTheFileIsKeptAside) {
  struct Case {
    std::string text;
    const char* reason;
  };
  // These limits are wider than the player record's: the 1.3 MB text is refused there by size, but
  // here it gets as far as the entry count.
  const Case cases[] = {
      {UnknownKeys(120000), "holds an object of more than 20000 entries"},  // 1.3 MB
      {EmptyObjects("items", 20001), "holds an array of more than 20000 entries"},
      {UnknownKeys(250000), "FileTooLargeError"},  // 2.9 MB, refused unread
  };
  const std::optional<std::string> key = std::string("Tk4Pq9Xs2Lm7");
  User::SetLevelResultEncryptKey(key);
  for (const Case& c : cases) {
    DataTest::TempDataDir dir;
    DataTest::LogCapture log;
    // The path follows the platform's data folder, so it has to be asked for after the temporary
    // folder is in place.
    const std::string path = LevelResult::GetPath();
    // Save gives back an error when it fails, so false means written. Scrambling with the key User
    // holds lets the first two cases get past decryption to the parser's limits.
    ASSERT_FALSE(Quillon::WeakEncrypter::Save(std::string_view(c.text), key, path));
    const std::string scrambled = ReadFile(path);
    User u;
    // Asking for the results is what loads the file, so the log and the set-aside copy are checked
    // after this line.
    EXPECT_TRUE(u.levelResults().empty()) << c.reason;
    EXPECT_TRUE(log.Has(c.reason)) << c.reason;
    EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "unreadable " + path + " kept aside as " + path + ".bad-1"));
    EXPECT_EQ(ReadFile(path + ".bad-1"), scrambled) << c.reason;
  }
  // The key is static and would carry over into later tests; nullopt drops this override.
  User::SetLevelResultEncryptKey(std::nullopt);
}

TEST(HostileFiles, CatalogueKeepsItsBuiltInValues) {
  DataTest::LogCapture log;
  // Parse must hand back a catalogue even for refused text, since the result is used below without
  // a null check.
  auto r = Reward::Parse(EmptyObjects("_coinCommonCarSkinPrices", 349515), "hostile");
  EXPECT_EQ(r->coinCommonCarSkinPrices(), Reward::MakeDefault()->coinCommonCarSkinPrices());
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "holds an array of more than 10000 entries; using the built-in catalogue"));
}

}  // namespace
