// How each level position was last finished, and its scrambled file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/level_result.h"
#include "data/save_data.h"
#include "data/user.h"
#include "data/weak_encrypter.h"
#include "data_test_util.h"

using Bayline::Data::LevelResult;
using Bayline::Data::LevelResultItem;
using Bayline::Data::User;
using DataTest::Exists;
using DataTest::ReadFile;
using DataTest::WriteFile;

TEST(LevelResult, CentimetresAreRoundedInSinglePrecisionTiesToEven) {
  struct Case {
    float metres;
    int32_t cm;
  };
  // A plain cast of NaN or of a float outside the int32_t range is undefined in C++, so the
  // conversion has to handle both itself: NaN gives 0 and huge values stop at the nearest end of
  // the range.
  const Case cases[] = {
      {0.125f, 12},     // 12.5 exactly: to even
      {0.135f, 14},     // the float product is just above 13.5
      {0.145f, 14},     // the float product is just below 14.5
      {0.005f, 0},      // 0.5 to even
      {0.015f, 2},      // the float product is 1.5 exactly (in double it is below): to even
      {0.025f, 2},      // 2.5 to even
      {99999.0f, 9999900},
      {99.99f, 9999},
      {100.0f, 10000},
      {-0.125f, -12},
      {0.0f, 0},
      {1e30f, std::numeric_limits<int32_t>::max()},
      {-1e30f, std::numeric_limits<int32_t>::min()},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelResultItem::ToCentimetres(c.metres), c.cm) << c.metres;
  // Lengths are kept as whole centimetres, so finer detail is lost: 1.234 m becomes 123 cm and
  // reads back as 1.23 m.
  LevelResultItem item("L", 1.234f, 0.5f, true);
  EXPECT_EQ(item.runLengthCm, 123);
  EXPECT_FLOAT_EQ(item.runLength(), 1.23f);
  EXPECT_FLOAT_EQ(item.hintRunLength(), 0.5f);
}

// The bound is inclusive and matches the stored centimetres: 99.99 m is 9999 and still a run, 100
// m is 10000 and a skip.
TEST(LevelResult, SkippedFromTenThousandCentimetres) {
  EXPECT_FALSE(LevelResultItem("L", 99.99f, 1, false).IsSkipped());
  EXPECT_TRUE(LevelResultItem("L", 100.0f, 1, false).IsSkipped());
  EXPECT_TRUE(LevelResultItem("L", 99999.0f, 1, false).IsSkipped());
}

TEST(LevelResult, SetPadsWithFillersAndReplacesTheWholeEntry) {
  LevelResult list;
  list.Set(0, "A", 3.0f, 2.0f, true);
  // Position 3 in a list of one entry needs a size of 4, so positions 1 and 2 are filled with
  // default items. Set returns the entry it stored.
  auto copy = list.Set(3, "D", 5.0f, 4.0f, false);
  EXPECT_EQ(copy.levelName, "D");
  ASSERT_EQ(list.items.size(), 4u);
  for (int i : {1, 2}) EXPECT_EQ(list.items[size_t(i)], LevelResultItem()) << i;
  // Nothing of the old entry is merged or kept as a best: the worse, uncompleted result replaces
  // the completed one.
  list.Set(0, "A2", 1.0f, 1.0f, false);
  EXPECT_EQ(list.items[0], LevelResultItem("A2", 1.0f, 1.0f, false));
  // Positions outside the bundle never grow the list.
  DataTest::LogCapture log;
  list.Set(-1, "X", 1, 1, true);
  // Positions count from 0, so kMaxPositions is itself the first one refused.
  list.Set(LevelResult::kMaxPositions, "X", 1, 1, true);
  EXPECT_EQ(list.items.size(), 4u);
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "LevelResult.Set"));
}

TEST(LevelResult, StoredFormAndDump) {
  LevelResult list;
  list.Set(1, "Levels/Main/Level_002", 12.5f, 10.25f, true);
  // The exact text pins field names, their order and the centimetre unit; 12.5 m is stored as
  // 1250. Files already on disk depend on the same form.
  EXPECT_EQ(Merrow::Stowage::SaveData<>::ToJson(list),
            R"({"items":[{"levelName":"","itemCompleted":false,"runLengthCm":0,"hintRunLengthCm":0},)"
            R"({"levelName":"Levels/Main/Level_002","itemCompleted":true,"runLengthCm":1250,"hintRunLengthCm":1025}]})");
  DataTest::LogCapture log;
  // Dump shows metres where the file holds centimetres. The filler's empty name leaves two tabs
  // side by side, and the same text also goes to the log at Info level.
  EXPECT_EQ(list.Dump(), "[LevelResult]\n0\t\t0\t0\n1\tLevels/Main/Level_002\t12.5\t10.25\n");
  EXPECT_TRUE(log.Has(Engine::LogLevel::Info, "[LevelResult]\n0\t"));
}

namespace {

// The members are built before SetUp runs, so the data folder is already redirected when a test
// asks for the path. GoogleTest makes a new fixture for each test, and TearDown clears the static
// key even after a failed ASSERT.
struct LevelResultFixture : ::testing::Test {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  void SetUp() override { User::SetLevelResultEncryptKey(std::string("Tk4Pq9Xs2Lm7")); }
  void TearDown() override { User::SetLevelResultEncryptKey(std::nullopt); }
};

}  // namespace

TEST_F(LevelResultFixture, FirstFinishCreatesTheFileAndALaterRunReadsIt) {
  User u;
  EXPECT_FALSE(u.HasClearedResult(0));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "FileNotFoundError "));  // the first launch logs the missing file
  // The result is written to disk within this call, with no separate save step; the next line
  // relies on that.
  u.SetLevelResult(0, "Levels/Main/Level_001", 8.0f, 6.5f, true);
  ASSERT_TRUE(Exists(LevelResult::GetPath()));
  EXPECT_EQ(LevelResult::GetPath(), dir.File("levelResults.json"));

  User later;  // a new run: nothing loaded yet
  EXPECT_TRUE(later.HasClearedResult(0));  // read on demand, so a replay is not a first finish
  ASSERT_NE(later.levelResultList(), nullptr);
  EXPECT_EQ(later.levelResultList()->items.size(), 1u);
  EXPECT_EQ(later.levelResults().at("Levels/Main/Level_001").hintRunLengthCm, 650);
}

TEST_F(LevelResultFixture, ClearsSkipsAndFillers) {
  User u;
  u.SetLevelResult(0, "A", 5.0f, 4.0f, true);
  u.SetLevelResult(3, "D", 5.0f, 4.0f, true);
  EXPECT_EQ(u.levelResultList()->items.size(), 4u);
  // Position 1 was never played, but its filler has a run length of 0 cm, below the skip bound.
  EXPECT_TRUE(u.HasClearedResult(1));  // a filler counts as cleared
  EXPECT_FALSE(u.HasClearedResult(4));
  EXPECT_FALSE(u.HasClearedResult(-1));
  u.SetLevelResult(0, "A", 99999.0f, 4.0f, false);  // a skip after a clear
  EXPECT_FALSE(u.HasClearedResult(0));
  EXPECT_TRUE(u.levelResults().at("A").IsSkipped());
  // The completed flag is false here, yet the position counts as cleared: what decides is the run
  // length, 9999 cm against the bound of 10000.
  u.SetLevelResult(2, "E", 99.99f, 1.0f, false);
  EXPECT_TRUE(u.HasClearedResult(2));
  u.SetLevelResult(2, "E", 100.0f, 1.0f, false);
  EXPECT_FALSE(u.HasClearedResult(2));
}

TEST_F(LevelResultFixture, TheNameIndexHoldsTheLaterPositionAfterALoadAndTheLatestFinishAfterASet) {
  User u;
  u.SetLevelResult(0, "Same", 1.0f, 1.0f, false);
  u.SetLevelResult(1, "Same", 2.0f, 1.0f, false);
  u.SetLevelResult(0, "Same", 3.0f, 1.0f, false);
  // The last Set for a name wins in memory, giving 300. The file stores positions in order, 300
  // then 200, so indexing it on load leaves position 1's value under the name.
  EXPECT_EQ(u.levelResults().at("Same").runLengthCm, 300);
  User later;
  EXPECT_EQ(later.levelResults().at("Same").runLengthCm, 200);
}

TEST_F(LevelResultFixture, ADamagedFileIsKeptAsideAndTheListStartsEmpty) {
  {
    User u;
    u.SetLevelResult(0, "A", 1.0f, 1.0f, true);
  }
  const std::string path = LevelResult::GetPath();
  std::string bytes = ReadFile(path);
  // XOR with a nonzero mask is certain to change the byte, so the stored hash can no longer match
  // the content.
  bytes[6] = char(bytes[6] ^ 0x20);
  WriteFile(path, bytes);
  User u;
  EXPECT_TRUE(u.levelResults().empty());
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "hash value not match."));
  EXPECT_EQ(ReadFile(path + ".bad-1"), bytes);
  // Saving after the damage creates a new file at the normal path and must leave the set-aside
  // copy untouched.
  u.SetLevelResult(0, "B", 1.0f, 1.0f, true);
  EXPECT_EQ(ReadFile(path + ".bad-1"), bytes);
  User later;
  EXPECT_EQ(later.levelResults().count("B"), 1u);
}

TEST_F(LevelResultFixture, AFileWrittenWithAnotherKeyReadsAsAnEmptyList) {
  {
    User u;
    u.SetLevelResult(0, "A", 1.0f, 1.0f, true);
  }
  User::SetLevelResultEncryptKey(std::string("Different123"));
  User u;
  EXPECT_TRUE(u.levelResults().empty());
}

TEST_F(LevelResultFixture, AFailedWriteKeepsTheResultsInMemory) {
  User u;
  // Loads the list while no file exists, so the folder created next gets in the way of the write
  // and not of the first read.
  u.levelResults();
  std::filesystem::create_directory(LevelResult::GetPath());  // a folder where the file should be
  u.SetLevelResult(0, "A", 1.0f, 1.0f, true);
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "IOError "));
  EXPECT_TRUE(u.HasClearedResult(0));
  std::filesystem::remove(LevelResult::GetPath());
  // A save writes the whole list, so this one also brings "A" to disk, whose own write failed; the
  // later run therefore finds two names.
  u.SetLevelResult(1, "B", 1.0f, 1.0f, true);
  User later;
  EXPECT_EQ(later.levelResults().size(), 2u);
}

TEST(LevelResultKey, ComesFromTheShippedConfiguration) {
  // Clearing the override makes the getter fall back to the configured key, whatever an earlier
  // test had set.
  User::SetLevelResultEncryptKey(std::nullopt);
  const auto& key = User::LevelResultEncryptKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 12u);
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char c : *key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}
