// Random and mutated bytes fed to the record loaders: never a crash or a hang, and anything
// that does not parse gives the default record.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "data/level_result.h"
#include "data/save_data.h"
#include "data/user.h"
#include "data/weak_encrypter.h"
#include "data_test_util.h"

using Bayline::Data::LevelResult;
using Bayline::Data::User;
using Merrow::Stowage::SaveData;

namespace {

// The stored fields of a record, with the parts a new record draws at random blanked out.
std::string Fingerprint(const User& u) {
  auto j = nlohmann::ordered_json::parse(SaveData<>::ToJson(u));
  j.erase("_userGroup");
  j.erase("_lastBootTime");
  return j.dump();
}

std::string Mutate(std::string s, std::mt19937& rng) {
  int edits = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int e = 0; e < edits; ++e) {
    if (s.empty()) s.push_back('{');
    size_t at = std::uniform_int_distribution<size_t>(0, s.size() - 1)(rng);
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
      case 0: s[at] = char(rng()); break;                             // replace
      case 1: s.erase(at, std::uniform_int_distribution<size_t>(1, 8)(rng)); break;  // delete
      case 2: s.insert(at, 1, "{}[]\":,0-e.\\u\xff"[rng() % 15]); break;   // insert a token byte
      case 3: s.resize(at); break;                                    // truncate
      case 4: s.insert(at, s.substr(at, std::uniform_int_distribution<size_t>(1, 16)(rng))); break;  // repeat
    }
  }
  return s;
}

std::string RandomBytes(std::mt19937& rng) {
  std::string s(std::uniform_int_distribution<size_t>(0, 300)(rng), '\0');
  for (char& c : s) c = char(rng());
  return s;
}

std::string SampleUserJson() {
  User u;
  u.AddCoins(55, false);
  u.CompleteCarSkin(10003);
  u.SetTestGroupCount(2);
  u.SetTestGroup(1, std::string("A"));
  u.BuyLevel("Levels/Main/Level_004");
  u.SetSaveTime(Bayline::Data::DateTime::FromLocal(2024, 5, 6));
  return SaveData<>::ToJson(u);
}

}  // namespace

TEST(LoaderFuzz, UserRecordParser) {
  DataTest::LogCapture log;
  std::mt19937 rng(20240601);
  const std::string seed = SampleUserJson();
  const std::string defaults = Fingerprint(User());
  for (int i = 0; i < 20000; ++i) {
    std::string input = i % 4 == 0 ? RandomBytes(rng) : Mutate(seed, rng);
    auto parsed = SaveData<>::Parse<User>(input);
    if (!parsed) continue;
    EXPECT_TRUE(nlohmann::ordered_json::accept(input)) << i;
    // Whatever parsed serialises again and reads back the same.
    std::string again = SaveData<>::ToJson(*parsed);
    auto twice = SaveData<>::Parse<User>(again);
    ASSERT_TRUE(twice) << again;
    EXPECT_EQ(Fingerprint(*twice), Fingerprint(*parsed));
  }
  EXPECT_EQ(Fingerprint(User()), defaults);
}

TEST(LoaderFuzz, UserRecordFileGivesTheDefaultRecordWhenUnreadable) {
  DataTest::LogCapture log;
  std::mt19937 rng(7);
  const std::string seed = SampleUserJson();
  const std::string defaults = Fingerprint(User());
  for (int i = 0; i < 300; ++i) {
    DataTest::TempDataDir dir;
    const std::string path = dir.File("bl-user-prod");
    std::string input = i % 3 == 0 ? RandomBytes(rng) : Mutate(seed, rng);
    DataTest::WriteFile(path, input);
    SaveData<User> saved(path);
    const User& u = saved.data();
    if (!SaveData<>::Parse<User>(input)) {
      EXPECT_EQ(Fingerprint(u), defaults) << i;
      EXPECT_EQ(DataTest::ReadFile(path + ".bad-1"), input) << i;  // kept aside as it was
    }
  }
}

TEST(LoaderFuzz, LevelResultFile) {
  DataTest::LogCapture log;
  DataTest::TempDataDir dir;
  User::SetLevelResultEncryptKey(std::string("Fz6Hn1Qc8Vb3"));
  std::mt19937 rng(99);
  LevelResult list;
  list.Set(2, "Levels/Main/Level_003", 7.5f, 6.0f, true);
  const auto key = User::LevelResultEncryptKey();
  const std::string plain = SaveData<>::ToJson(list);
  auto good = Quillon::WeakEncrypter::Encrypt(plain, key);
  const std::string goodBytes(good.begin(), good.end());
  const std::string path = LevelResult::GetPath();
  for (int i = 0; i < 400; ++i) {
    std::string input;
    switch (i % 3) {
      case 0: input = RandomBytes(rng); break;
      case 1: input = Mutate(goodBytes, rng); break;
      case 2: {  // damaged text scrambled with the right key: the hash holds, the JSON does not
        auto bytes = Quillon::WeakEncrypter::Encrypt(Mutate(plain, rng), key);
        input.assign(bytes.begin(), bytes.end());
        break;
      }
    }
    DataTest::WriteFile(path, input);
    User u;
    const auto& results = u.levelResults();
    if (input != goodBytes && !(i % 3 == 2 && SaveData<>::Parse<LevelResult>(*Quillon::WeakEncrypter::Decrypt(std::string_view(input), key)))) {
      EXPECT_TRUE(results.empty()) << i;
      EXPECT_TRUE(u.levelResultList()->items.empty()) << i;
    }
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
  }
  User::SetLevelResultEncryptKey(std::nullopt);
}

TEST(LoaderFuzz, DeeplyNestedInputIsRefusedWithoutOverflowingTheStack) {
  DataTest::LogCapture log;
  // Refused at the first bracket past the limit, whether or not the brackets ever close.
  for (std::string deep : {"{\"_x\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
                           std::string(200000, '[')}) {
    std::string error;
    EXPECT_FALSE(SaveData<>::Parse<User>(deep, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
  }
  EXPECT_TRUE(SaveData<>::Parse<User>("{\"_x\":[[[[1]]]],\"_coins\":3}"));  // modest nesting is fine
}
