// The save library: scrambled files, the write queue and typed JSON records.
#include <gtest/gtest.h>

#include <thread>

#include "data/file_writer.h"
#include "data/save_data.h"
#include "data/save_data_path_util.h"
#include "data/serialize_utility.h"
#include "data/user.h"
#include "data/weak_encrypter.h"
#include "data_test_util.h"
#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/resources.h"

using Bayline::Data::User;
using DataTest::Exists;
using DataTest::ReadFile;
using DataTest::WriteFile;
using Merrow::Stowage::SaveData;
using Quillon::FileWriter;
using Quillon::WeakEncrypter;

namespace {
// Twelve bytes long, so payload byte 12 is scrambled with key byte 0 again. The optional is part
// of the interface: std::nullopt selects plain text.
const std::optional<std::string> kKey = std::string("Ab3dE6gH9jK2");
}

// ---- WeakEncrypter ---------------------------------------------------------------------------

TEST(WeakEncrypter, RoundTripsTextsIncludingEmptyAndMultibyte) {
  // The texts cover no payload, less than one key length, exactly one key length (the 12-byte
  // JSON), multibyte UTF-8, and 1000 bytes, for which the key repeats 83 times and supplies 4 more
  // bytes.
  for (std::string text : {std::string(), std::string("a"), std::string("{\"items\":[]}"),
                           std::string("ファイル\tü€😀"), std::string(1000, 'x')}) {
    auto bytes = WeakEncrypter::Encrypt(text, kKey);
    ASSERT_EQ(bytes.size(), text.size() + 4);
    auto back = WeakEncrypter::Decrypt(bytes, kKey);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, text);
  }
}

// Rebuilds the stored form by hand instead of decrypting it, since Encrypt and Decrypt changed
// alike would still round-trip while files already on disk stopped loading.
TEST(WeakEncrypter, LayoutIsBigEndianHashOverScrambledBytesThenXoredPayload) {
  const std::string text = "hello, longer than the key";
  auto bytes = WeakEncrypter::Encrypt(text, kKey);
  uint32_t h = WeakEncrypter::kInitialHash;
  for (size_t i = 0; i < text.size(); ++i) {
    // The first byte, 'h' (0x68), meets 'A' (0x41) and is stored as 0x29 at offset 4. The 26-byte
    // text runs past the 12-byte key, so the modulo restarts it at i = 12 and i = 24.
    uint8_t scrambled = uint8_t(text[i]) ^ uint8_t((*kKey)[i % kKey->size()]);
    EXPECT_EQ(bytes[4 + i], scrambled) << i;
    // The hash takes in the scrambled byte rather than the text byte; feeding it text[i] here
    // would give another value.
    h = WeakEncrypter::UpdateHash(h, scrambled);
  }
  EXPECT_EQ(bytes[0], uint8_t(h >> 24));
  EXPECT_EQ(bytes[3], uint8_t(h));
  // The empty text stores the initial value itself.
  auto empty = WeakEncrypter::Encrypt("", kKey);
  // No payload means no UpdateHash call, so these four bytes pin kInitialHash itself. Another
  // start value would make files written earlier fail their check.
  EXPECT_EQ(empty, (WeakEncrypter::Bytes{0x81, 0x1C, 0x9D, 0xC5}));
  EXPECT_EQ(WeakEncrypter::UpdateHash(0xFFFFFFFFu, 0xFF), 0xFFFFFFFFu * WeakEncrypter::kHashMultiplier + 0xFFu);
}

TEST(WeakEncrypter, AnyFlippedByteOfAFileReadsAsHashMismatch) {
  DataTest::TempDataDir dir;
  const std::string path = dir.File("levelResults.json");
  const std::string text = R"({"items":[{"levelName":"Levels/Main/Level_001","itemCompleted":true,"runLengthCm":1234,"hintRunLengthCm":999}]})";
  ASSERT_FALSE(WeakEncrypter::Save(std::string_view(text), kKey, path).has_value());
  const std::string good = ReadFile(path);
  ASSERT_EQ(good.size(), text.size() + 4);
  // Offsets 0 to 3 damage the stored hash and the later ones the payload; both have to end in the
  // same mismatch. The masks flip the lowest bit, the highest bit and the whole byte.
  for (size_t i = 0; i < good.size(); ++i) {
    for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      std::string bad = good;
      bad[i] = char(uint8_t(bad[i]) ^ mask);
      WriteFile(path, bad);
      // Starts with a value so that a failing Load which left the output alone would be noticed:
      // it has to empty it.
      std::optional<std::string> out = "stale";
      auto error = WeakEncrypter::Load(kKey, path, out);
      ASSERT_TRUE(error.has_value()) << "byte " << i;
      EXPECT_EQ(error->message, "hash value not match.");
      EXPECT_FALSE(out.has_value());
    }
  }
  WriteFile(path, good);
  std::optional<std::string> out;
  EXPECT_FALSE(WeakEncrypter::Load(kKey, path, out).has_value());
  EXPECT_EQ(out, text);
}

TEST(WeakEncrypter, ShortDataNeverDecryptsAndMissingFilesReportTheirError) {
  // Lengths 0 to 3 can't hold the four-byte hash. The minimum applies without a key as well,
  // although plain text carries no hash.
  for (size_t n = 0; n < 4; ++n) {
    std::string data(n, 'a');
    EXPECT_FALSE(WeakEncrypter::Decrypt(std::string_view(data), kKey).has_value()) << n;
    EXPECT_FALSE(WeakEncrypter::Decrypt(std::string_view(data), std::nullopt).has_value()) << n;
  }
  DataTest::TempDataDir dir;
  std::optional<std::string> out;
  auto error = WeakEncrypter::Load(kKey, dir.File("nothing.json"), out);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->typeName, "FileNotFoundError");
  EXPECT_FALSE(out.has_value());
}

TEST(WeakEncrypter, WithoutAKeyWritesPlainTextAndWarns) {
  DataTest::LogCapture log;
  DataTest::TempDataDir dir;
  const std::string path = dir.File("plain.json");
  ASSERT_FALSE(WeakEncrypter::Save(std::string_view("{\"items\":[]}"), std::nullopt, path).has_value());
  EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "WeakEncrypter.Encrypt() : no key. return plain text."));
  EXPECT_EQ(ReadFile(path), "{\"items\":[]}");
  std::optional<std::string> out;
  EXPECT_FALSE(WeakEncrypter::Load(std::nullopt, path, out).has_value());
  EXPECT_EQ(out, "{\"items\":[]}");
}

TEST(WeakEncrypter, SaveReplacesTheFileAndLeavesNoTemporary) {
  DataTest::TempDataDir dir;
  const std::string path = dir.File("levelResults.json");
  ASSERT_FALSE(WeakEncrypter::Save(std::string_view("{\"a\":1}"), kKey, path).has_value());
  ASSERT_FALSE(WeakEncrypter::Save(std::string_view("{\"a\":2}"), kKey, path).has_value());
  std::optional<std::string> out;
  EXPECT_FALSE(WeakEncrypter::Load(kKey, path, out).has_value());
  EXPECT_EQ(out, "{\"a\":2}");
  // Comparing the whole folder listing catches a leftover temporary under whatever name.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"levelResults.json"});
  // A folder that cannot take the file reports the failure.
  auto error = WeakEncrypter::Save(std::string_view("{}"), kKey, "/proc/no-such-dir/x.json");
  // Linux lets nobody create a folder under /proc, root included, so the failure doesn't depend on
  // the user running the tests.
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->typeName, "IOError");
}

// ---- FileWriter -------------------------------------------------------------------------------

TEST(FileWriter, WritesInCallOrderAndTheFileEndsWithTheLastContent) {
  DataTest::TempDataDir dir;
  FileWriter writer;
  std::vector<int> order;
  const std::string a = dir.File("a.txt"), b = dir.File("b.txt");
  for (int i = 0; i < 20; ++i) {
    // Odd numbers go to a and even ones to b, so the last contents are 19 and 18. The order vector
    // is filled without a lock because the callbacks run on the thread that calls Flush.
    writer.SaveAsync(i % 2 ? a : b, "content " + std::to_string(i), [&order, i](const Quillon::MaybeError& e) {
      EXPECT_FALSE(e.has_value());
      order.push_back(i);
    });
  }
  // Holds however quick the disk is: an entry stays in the queue until its callback has run, and
  // here the callbacks wait for Flush.
  EXPECT_FALSE(writer.IsIdle());
  writer.Flush();
  EXPECT_TRUE(writer.IsIdle());
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(ReadFile(a), "content 19");
  EXPECT_EQ(ReadFile(b), "content 18");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(FileWriter, ACallbackThatSavesAgainIsQueuedBehindTheCurrentWrite) {
  DataTest::TempDataDir dir;
  FileWriter writer;
  const std::string path = dir.File("x.txt");
  bool second = false;
  writer.SaveAsync(path, "one", [&](const Quillon::MaybeError&) {
    EXPECT_EQ(writer.queueCount(), 1u);  // still the head while its callback runs
    writer.SaveAsync(path, "two", [&](const Quillon::MaybeError&) { second = true; });
    EXPECT_EQ(writer.queueCount(), 2u);
  });
  // Flush has to go on until the queue is empty, not stop at the entries present when it was
  // called; otherwise second would still be false.
  writer.Flush();
  EXPECT_TRUE(second);
  EXPECT_EQ(ReadFile(path), "two");
}

TEST(FileWriter, AFailedWriteIsReportedAndTheQueueGoesOn) {
  DataTest::TempDataDir dir;
  FileWriter writer;
  Quillon::MaybeError first, second;
  bool firstCalled = false;
  writer.SaveAsync("/proc/no-such-dir/file", "x", [&](const Quillon::MaybeError& e) { first = e; firstCalled = true; });
  writer.SaveAsync(dir.File("ok.txt"), "fine", [&](const Quillon::MaybeError& e) { second = e; });
  writer.Flush();
  EXPECT_TRUE(firstCalled);
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->message.empty());
  EXPECT_FALSE(second.has_value());
  EXPECT_EQ(ReadFile(dir.File("ok.txt")), "fine");
}

TEST(FileWriter, CompletionsRunOnTheMainThreadThroughTheApp) {
  DataTest::TempDataDir dir;
  Engine::App app;
  FileWriter writer;
  const auto mainThread = std::this_thread::get_id();
  bool done = false;
  std::optional<FileWriter::Bytes> loaded;
  writer.SaveAsync(dir.File("f.bin"), FileWriter::Bytes{1, 2, 3}, [&](const Quillon::MaybeError& e) {
    EXPECT_FALSE(e.has_value());
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    done = true;
    writer.LoadBinaryAsync(dir.File("f.bin"), [&](std::optional<FileWriter::Bytes> bytes, const Quillon::MaybeError& e2) {
      EXPECT_FALSE(e2.has_value());
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      loaded = std::move(bytes);
    });
  });
  EXPECT_FALSE(done);  // never synchronously
  // Waits for both callbacks, but for at most 2000 frames with a pause of at least 1 ms each, so a
  // lost completion fails the test instead of hanging it.
  for (int frame = 0; frame < 2000 && !(done && loaded); ++frame) {
    app.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, (FileWriter::Bytes{1, 2, 3}));
  writer.Flush();
}

TEST(FileWriter, LoadingAMissingFileGivesNoBytesAndAnError) {
  DataTest::TempDataDir dir;
  FileWriter writer;
  bool called = false;
  writer.LoadBinaryAsync(dir.File("missing"), [&](std::optional<FileWriter::Bytes> bytes, const Quillon::MaybeError& e) {
    called = true;
    EXPECT_FALSE(bytes.has_value());
    EXPECT_TRUE(e.has_value());
  });
  writer.Flush();
  EXPECT_TRUE(called);
}

TEST(FileWriter, DestroyingTheWriterFinishesQueuedWrites) {
  DataTest::TempDataDir dir;
  {
    // The inner scope ends the writer while dir still exists. There is no Flush, so the destructor
    // itself must finish all five writes, in order, for "4" to remain.
    FileWriter writer;
    for (int i = 0; i < 5; ++i) writer.SaveAsync(dir.File("last.txt"), std::to_string(i));
  }
  EXPECT_EQ(ReadFile(dir.File("last.txt")), "4");
}

// ---- SaveData ---------------------------------------------------------------------------------

TEST(SaveData, FirstRunGivesADefaultRecordAndWritesNothingUntilSaved) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  const std::string path = SaveData<>::GeneratePathByPersistent("bl-user-prod");
  EXPECT_EQ(path, dir.File("bl-user-prod"));
  SaveData<User> saved(path);
  // The record is read on first access to data(). A missing file is logged as an error yet still
  // yields a usable default record.
  EXPECT_EQ(saved.data().coins(), 0);
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "ファイルが存在しません"));
  EXPECT_FALSE(Exists(path));
  FileWriter writer;
  // The second argument tells whether the coins are left out of the daily mission; false counts
  // them.
  saved.data().AddCoins(25, false);
  EXPECT_TRUE(saved.Save(writer));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Info, "save json text:{\"_levelCompleteCount\":0,\"_coins\":25,"));
  writer.Flush();
  ASSERT_TRUE(Exists(path));
  // This store writes plain JSON, without the hash and scrambling of WeakEncrypter.
  EXPECT_EQ(ReadFile(path).substr(0, 1), "{");

  SaveData<User> again(path);
  EXPECT_EQ(again.data().coins(), 25);
  EXPECT_TRUE(log.Has(Engine::LogLevel::Info, "read complete: {\"_levelCompleteCount\":0"));
}

TEST(SaveData, SaveSnapshotsTheRecordAtTheCall) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  FileWriter writer;
  SaveData<User> saved(dir.File("bl-user-prod"));
  saved.data().AddCoins(1, false);
  saved.Save(writer);
  saved.data().AddCoins(1000, false);  // after the call: not in that write
  writer.Flush();
  // Save turns the record into text at once and queues that text; serialising during the write
  // would store 1001.
  EXPECT_EQ(SaveData<>::Load<User>(dir.File("bl-user-prod"))->coins(), 1);
}

TEST(SaveData, ByteOrderMarkIsSkipped) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  WriteFile(dir.File("u"), "\xEF\xBB\xBF{\"_coins\":7}");
  auto user = SaveData<>::Load<User>(dir.File("u"));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->coins(), 7);
}

TEST(SaveData, InvalidJsonGivesADefaultRecordAndIsKeptAsideBeforeTheFirstSave) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  const std::string path = dir.File("bl-user-prod");
  // Cut off in the middle of an object. The coins value is still legible, yet the load below gives
  // 0: nothing is salvaged from text that doesn't parse.
  const std::string damaged = "{\"_coins\":999,\"_keys\":";
  WriteFile(path, damaged);
  SaveData<User> saved(path);
  EXPECT_EQ(saved.data().coins(), 0);
  EXPECT_TRUE(log.Has(Engine::LogLevel::Exception, path));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "kept aside as " + path + ".bad-1"));
  EXPECT_EQ(ReadFile(path + ".bad-1"), damaged);
  FileWriter writer;
  saved.Save(writer);
  writer.Flush();
  EXPECT_EQ(ReadFile(path + ".bad-1"), damaged);  // the save did not touch it
  EXPECT_EQ(SaveData<>::Load<User>(path)->coins(), 0);

  // A second damaged file goes beside the first, never over it.
  WriteFile(path, "garbage");
  SaveData<User> third(path);
  // Called for its effect alone: the file is read, and the damaged one set aside, on first access.
  third.data();
  EXPECT_EQ(ReadFile(path + ".bad-1"), damaged);
  EXPECT_EQ(ReadFile(path + ".bad-2"), "garbage");
}

TEST(SaveData, TextThatIsNotARecordObjectIsUnreadable) {
  DataTest::LogCapture log;
  // The first two are valid JSON but not objects, and the other three don't parse: nothing at all,
  // a brace too many, and a cut. Parse returns null and puts the reason into error.
  for (const char* text : {R"([1,2])", R"("text")", "", "{\"_coins\":1}}", "{\"_coins\":"}) {
    std::string error;
    EXPECT_EQ(SaveData<>::Parse<User>(text, &error), nullptr) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// A field of the wrong type costs only itself: it keeps its default, with a warning naming it,
// and the fields beside it are read.
TEST(SaveData, AFieldOfTheWrongTypeKeepsItsDefaultWithAWarning) {
  struct Case {
    const char* field;  // a bad value of one field, beside a good "_keys":4
    const char* named;
  };
  // 1.5 is refused rather than cut to 1, and true is not taken as 1. 4294967296 is 2^32, which
  // would wrap to 0 in 32 bits and look like the default, so it takes the warning to show the
  // refusal. Nested fields are named with a dot.
  const Case cases[] = {
      {R"("_coins":"many")", "\"_coins\" is not an integer"},
      {R"("_coins":1.5)", "\"_coins\" is not an integer"},
      {R"("_coins":4294967296)", "\"_coins\" is outside"},
      {R"("_completedCarSkinIds":[10001,"x"])", "\"_completedCarSkinIds\" holds a value that is not an integer"},
      {R"("_dailyMission":3)", "\"_dailyMission\" is not an object"},
      {R"("_dailyMission":{"carParkCount":true})", "\"_dailyMission.carParkCount\" is not an integer"},
      {R"("_testGroups":[1])", "\"_testGroups\" holds something other than text"},
      {R"("_playTime":"long")", "\"_playTime\" is not a number"},
  };
  for (const Case& c : cases) {
    DataTest::LogCapture log;
    // The first case becomes {"_coins":"many","_keys":4}: the good field follows the bad one, so
    // reading has to carry on past it.
    auto user = SaveData<>::Parse<User>(std::string("{") + c.field + R"(,"_keys":4})");
    ASSERT_TRUE(user) << c.field;
    EXPECT_EQ(user->keys(), 4) << c.field;
    EXPECT_EQ(user->coins(), 0) << c.field;
    EXPECT_EQ(user->completedCarSkinIds(), User().completedCarSkinIds()) << c.field;
    EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, c.named)) << c.field;
  }
}

TEST(SaveData, DeleteAndClearGivesAFreshRecordOnNextAccess) {
  DataTest::TempDataDir dir;
  DataTest::LogCapture log;
  FileWriter writer;
  const std::string path = dir.File("bl-user-prod");
  SaveData<User> saved(path);
  saved.data().AddCoins(40, false);
  saved.Save(writer);
  writer.Flush();
  SaveData<>::Load<User>(path);  // leaves a last good copy beside the file
  ASSERT_TRUE(Exists(path + ".bak"));

  saved.Delete();
  EXPECT_EQ(saved.data().coins(), 40);  // the record in memory stays
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(path + ".bak"));  // or the copy would bring the record back
  // Writes the 40 coins back so that DeleteAndClear has a file to remove; if it stayed, the next
  // access would read 40 again.
  saved.Save(writer);
  writer.Flush();
  saved.DeleteAndClear();
  EXPECT_FALSE(saved.HasData());
  EXPECT_EQ(saved.data().coins(), 0);
  EXPECT_TRUE(SaveData<>::Delete(path));  // nothing there: no error
}

// Which of the file, a temporary left by a crash, and the last good copy exist and are valid,
// and what a load gives.
TEST(SaveData, LoadFallsBackToTemporaryThenBackupThenDefaults) {
  enum State { Missing, Valid, Damaged };
  struct Case {
    State primary, tmp, bak;
    int expectedCoins;  // 0: default record
  };
  // The coins name the source: 1 the file, 2 the temporary, 3 the backup. The first valid one in
  // that order is used, so a valid file wins over both others and {Damaged, Damaged, Valid} gives
  // 3.
  const Case cases[] = {
      {Missing, Missing, Missing, 0}, {Valid, Missing, Missing, 1},  {Valid, Valid, Valid, 1},
      {Valid, Damaged, Damaged, 1},   {Damaged, Missing, Missing, 0}, {Damaged, Valid, Missing, 2},
      {Damaged, Damaged, Valid, 3},   {Damaged, Valid, Valid, 2},     {Missing, Valid, Missing, 2},
      {Missing, Damaged, Valid, 3},   {Missing, Damaged, Damaged, 0}, {Damaged, Damaged, Damaged, 0},
  };
  DataTest::LogCapture log;
  for (const Case& c : cases) {
    DataTest::TempDataDir dir;
    const std::string path = dir.File("bl-user-prod");
    auto put = [](const std::string& p, State s, int coins) {
      if (s == Valid) WriteFile(p, "{\"_coins\":" + std::to_string(coins) + "}");
      // Lacks just the closing brace and keeps its number, so a salvaged value would show up in
      // the coins.
      if (s == Damaged) WriteFile(p, "{\"_coins\":" + std::to_string(coins));
    };
    put(path, c.primary, 1);
    put(path + ".tmp", c.tmp, 2);
    put(path + ".bak", c.bak, 3);
    SaveData<User> saved(path);
    EXPECT_EQ(saved.data().coins(), c.expectedCoins) << c.primary << c.tmp << c.bak;
    // Setting aside does not depend on the outcome: the damaged file is kept even when the
    // temporary or the backup supplies the record.
    if (c.primary == Damaged) {
      EXPECT_TRUE(Exists(path + ".bad-1")) << c.primary << c.tmp << c.bak;
    }
  }
}

// ---- Shipped records --------------------------------------------------------------------------

TEST(SerializeUtility, ReadsTheNamedResourceElseTheDefaultElseNothing) {
  // The root is shared by the whole process, so the old one is noted here and put back on the last
  // line.
  const std::string previousRoot = Engine::Resources::root();
  Engine::Resources::SetRoot(BAYLINE_FIXTURES_DIR);
  DataTest::LogCapture log;
  auto chosen = Quillon::SerializeUtility::Load<User>("SerializeChosen", "SerializeFallback", "data/");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->coins(), 34);
  auto fallback = Quillon::SerializeUtility::Load<User>("NoSuchName", "SerializeFallback", "data/");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->coins(), 12);
  EXPECT_TRUE(log.lines.empty());  // a missing first choice is not an error
  EXPECT_FALSE(Quillon::SerializeUtility::Load<User>("NoSuchName", "NorThis", "data/"));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "SerializeUtility.Load() : can't load default."));
  // The same default loaded above, yet this gives nothing: it replaces a missing first choice, not
  // one that exists but can't be read.
  EXPECT_FALSE(Quillon::SerializeUtility::Load<User>("SerializeBroken", "SerializeFallback", "data/"));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Error, "SerializeUtility.Load() : "));
  Engine::Resources::SetRoot(previousRoot);
}
