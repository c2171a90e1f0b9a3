/*
 * Checks file persistence against real files in a temporary folder made for each test. AtomicFile
 * is tested for whole-file replacement, its memory of failed writes, the fallback from a file to
 * its ".tmp" and ".bak" siblings, and the numbered ".bad-" copies. Prefs and Resources are then
 * given good, damaged and unsuitable input. Damage is planted with plain stream writes that bypass
 * AtomicFile, and the folder is read back afterwards. The write fault and the resource root are
 * static settings, so a test that changes one puts it back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/atomic_file.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {
// A folder that lives as long as the object. The process id and the object's address keep the
// names of folders alive at the same time apart. A loop may get the same address again, which
// works because the destructor has removed the earlier folder by then. Declare it before objects
// that use its files, as locals are destroyed in reverse order.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("bl-storage-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string operator/(const std::string& n) const { return (path / n).string(); }
};
// The temporary stream is closed at the end of the statement, so the bytes can be read as soon as
// this returns. A missing parent folder gives no error here, only no file.
void Put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

TEST(AtomicFile, WriteReplacesWholeAndLeavesNoTemporary) {
  TempDir d;
  std::string f = d / "save";
  ASSERT_TRUE(AtomicFile::Write(f, std::string("first")));
  ASSERT_TRUE(AtomicFile::Write(f, std::string("second")));
  EXPECT_EQ(*AtomicFile::ReadAll(f), "second");
  EXPECT_FALSE(fs::exists(f + ".tmp"));
  std::string err;
  // Write does not create the parent folder; it fails and gives the reason through the last
  // argument.
  EXPECT_FALSE(AtomicFile::Write(d / "missing-dir/save", std::string("x"), &err));
  EXPECT_FALSE(err.empty());
}

// A full device, a record that is a folder, a data folder that is a file: each failed write is
// remembered under its path with the system's reason, the old file stays whole, and the next
// good write of the path forgets it.
TEST(AtomicFile, FailedWritesAreRememberedUntilThePathIsWrittenAgain) {
  TempDir d;
  // Gives the remembered reason for a path, or an empty string when none is remembered, so empty()
  // below means "forgotten".
  auto failing = [](const std::string& path) {
    for (const auto& f : AtomicFile::FailedWrites())
      if (f.path == path) return f.reason;
    return std::string();
  };
  const std::string save = d / "save", folder = d / "record", file = d / "plain";
  ASSERT_TRUE(AtomicFile::Write(save, std::string("good")));
  fs::create_directories(folder);
  Put(file, "x");
  // The count is not reset between tests and may already include failures from earlier ones, so
  // only the difference is checked.
  const uint64_t before = AtomicFile::WriteFailureCount();

  // The hook returns an errno to make a write fail, or 0 to let it through. It captures a local
  // path by reference, so it has to be cleared before the test returns.
  AtomicFile::SetWriteFault([&](const std::string& p) { return p == save ? ENOSPC : 0; });
  EXPECT_FALSE(AtomicFile::Write(save, std::string("newer")));
  AtomicFile::SetWriteFault({});
  EXPECT_FALSE(AtomicFile::Write(folder, std::string("x")));
  EXPECT_FALSE(AtomicFile::MakeDirs(file));
  EXPECT_FALSE(AtomicFile::MakeDirs(file + "/under"));

  EXPECT_NE(failing(save).find("No space left on device"), std::string::npos) << failing(save);
  EXPECT_NE(failing(folder).find("Is a directory"), std::string::npos) << failing(folder);
  EXPECT_FALSE(failing(file).empty());
  EXPECT_FALSE(failing(file + "/under").empty());
  // One failure each for the save, the folder, the plain file and the path under it.
  EXPECT_EQ(AtomicFile::WriteFailureCount(), before + 4);
  EXPECT_EQ(*AtomicFile::ReadAll(save), "good");
  EXPECT_FALSE(fs::exists(save + ".tmp"));
  EXPECT_TRUE(fs::is_directory(folder));

  ASSERT_TRUE(AtomicFile::Write(save, std::string("newer")));
  EXPECT_TRUE(failing(save).empty());
  // The plain file has to go first: a folder cannot be made where a file of that name stands, nor
  // anywhere beneath it.
  fs::remove(file);
  ASSERT_TRUE(AtomicFile::MakeDirs(file));
  EXPECT_TRUE(failing(file).empty());
  EXPECT_EQ(AtomicFile::WriteFailureCount(), before + 4);  // successes never lower the count
  fs::remove_all(folder);
  ASSERT_TRUE(AtomicFile::Write(folder, std::string("x")));
  fs::remove_all(file);
  ASSERT_TRUE(AtomicFile::MakeDirs(file + "/under"));
  EXPECT_TRUE(failing(folder).empty());
  EXPECT_TRUE(failing(file + "/under").empty());
}

// Which of primary, temporary and backup exist and are valid, and what a load returns.
TEST(AtomicFile, LoadFallsBackInOrderAndKeepsDamagedPrimaryAside) {
  // The strings are whole file contents. The validator below accepts whatever starts with "ok:",
  // so "ok:t-trunc" counts as valid and wins over the backup.
  struct Case {
    const char* primary;  // nullptr: absent
    const char* tmp;
    const char* bak;
    AtomicFile::Source expect;
    const char* loaded;
  };
  const Case cases[] = {
      {"ok:p", nullptr, nullptr, AtomicFile::Source::Primary, "ok:p"},
      {"ok:p", "ok:t", "ok:b", AtomicFile::Source::Primary, "ok:p"},
      {"bad", "ok:t", "ok:b", AtomicFile::Source::Temporary, "ok:t"},
      {nullptr, "ok:t", nullptr, AtomicFile::Source::Temporary, "ok:t"},
      {"bad", "bad", "ok:b", AtomicFile::Source::Backup, "ok:b"},
      {nullptr, "ok:t-trunc", "ok:b", AtomicFile::Source::Temporary, "ok:t-trunc"},
      {"bad", nullptr, "bad", AtomicFile::Source::None, ""},
      {nullptr, nullptr, nullptr, AtomicFile::Source::None, ""},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string f = d / "rec";
    if (c.primary) Put(f, c.primary);
    if (c.tmp) Put(f + ".tmp", c.tmp);
    if (c.bak) Put(f + ".bak", c.bak);
    std::string loaded, aside;
    // The callback judges and loads in one step. It stores the text only when it accepts it, so
    // the rows that expect no source also expect an empty string.
    auto src = AtomicFile::Load(f, [&](const std::string& s) {
      if (s.rfind("ok:", 0) != 0) return false;
      loaded = s;
      return true;
    }, &aside);
    EXPECT_EQ(src, c.expect) << (c.primary ? c.primary : "-") << "/" << (c.tmp ? c.tmp : "-");
    EXPECT_EQ(loaded, c.loaded);
    // A damaged primary is kept even when nothing else could be loaded, as in the row with a bad
    // primary and a bad backup.
    if (c.primary && std::string(c.primary) == "bad") {
      EXPECT_FALSE(aside.empty());
      EXPECT_EQ(*AtomicFile::ReadAll(aside), "bad");  // nothing the player owned is lost
    }
    // Loading a good primary also refreshes the backup: in the second row ".bak" starts as "ok:b"
    // and ends as "ok:p".
    if (src == AtomicFile::Source::Primary) {
      EXPECT_EQ(*AtomicFile::ReadAll(f + ".bak"), c.loaded);
    }
  }
}

// Each damaged file goes beside the ones before it; only the newest three stay, and a file too
// large to read is kept aside unread as any other damaged one.
TEST(AtomicFile, DamagedCopiesRotateKeepingTheNewestThree) {
  TempDir d;
  std::string f = d / "rec";
  Put(f + ".bad-x", "not ours");  // a name that only looks like a copy is left alone
  // Numbers go on rising while old copies are dropped, so after five rounds 3, 4 and 5 remain and
  // a freed number is not used again.
  for (int n = 1; n <= 5; ++n) {
    Put(f, "damaged " + std::to_string(n));
    EXPECT_EQ(AtomicFile::KeepAside(f), f + ".bad-" + std::to_string(n));
  }
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(d.path)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"rec.bad-3", "rec.bad-4", "rec.bad-5", "rec.bad-x"}));
  EXPECT_EQ(*AtomicFile::ReadAll(f + ".bad-5"), "damaged 5");

  // At 2000 bytes this exceeds the limit of 1000 passed to Load. It becomes copy 6 with its full
  // length, which pushes out copy 3.
  Put(f, std::string(2000, 'x'));
  Put(f + ".bak", "ok:b");
  std::string aside, loaded;
  auto src = AtomicFile::Load(f, [&](const std::string& s) { return loaded = s, s.rfind("ok:", 0) == 0; }, &aside, 1000);
  EXPECT_EQ(src, AtomicFile::Source::Backup);
  EXPECT_EQ(loaded, "ok:b");  // the large file was never handed to the parser
  EXPECT_EQ(aside, f + ".bad-6");
  EXPECT_EQ(AtomicFile::ReadAll(aside)->size(), 2000u);
  EXPECT_FALSE(fs::exists(f + ".bad-3"));
}

TEST(Prefs, RoundTripAndDamagedFileKeptAside) {
  TempDir d;
  std::string f = d / "prefs.json";
  {
    Prefs p(f);
    p.SetString("name", "Rin");
    p.SetInt("bay-line-vibration-off", 1);
    EXPECT_TRUE(p.HasKey("name"));
    EXPECT_EQ(p.GetInt("missing", 7), 7);
    EXPECT_EQ(p.GetInt("name", 3), 3);  // wrong type gives the default
    ASSERT_TRUE(p.Save());
  }
  {
    // A second instance on the same path, so these values can only come from what Save wrote.
    Prefs p(f);
    EXPECT_EQ(p.GetString("name"), "Rin");
    EXPECT_EQ(p.GetInt("bay-line-vibration-off"), 1);
    p.DeleteKey("name");
    EXPECT_FALSE(p.HasKey("name"));
    p.DeleteAll();
    EXPECT_FALSE(p.HasKey("bay-line-vibration-off"));
  }
  Put(f, "{\"name\": \"Ri");  // truncated
  // Constructing the object is enough to move the damaged file aside; no read or save is needed.
  Prefs damaged(f);
  EXPECT_FALSE(damaged.HasKey("name"));
  EXPECT_TRUE(fs::exists(f + ".bad-1"));
}

TEST(Resources, MissingAndHostilePathsGiveEmptyResults) {
  TempDir d;
  std::string old = Resources::root();
  Resources::SetRoot(d.path.string());
  fs::create_directories(d.path / "Data");
  Put(d / "Data/Thing.json", "{\"a\": 1}");
  Put(d / "Data/Broken.json", "{\"a\": ");
  // Names are given without the extension. Listing does not parse, so the broken file still
  // appears in List below, while LoadJson gives nothing for it.
  EXPECT_TRUE(Resources::LoadJson("Data/Thing").has_value());
  EXPECT_FALSE(Resources::LoadJson("Data/Broken").has_value());
  EXPECT_FALSE(Resources::LoadText("Data/Nope").has_value());
  EXPECT_FALSE(Resources::LoadText("../../etc/passwd").has_value());
  EXPECT_FALSE(Resources::LoadText("/etc/passwd").has_value());
  EXPECT_EQ(Resources::Instantiate("Prefabs/Nothing"), nullptr);
  EXPECT_EQ(Resources::List("Data"), (std::vector<std::string>{"Data/Broken", "Data/Thing"}));
  Resources::SetRoot(old);
}

// Random and mutated bytes never crash or hang the preferences loader, and a damaged file never
// survives in place to be overwritten.
TEST(Prefs, FuzzedFilesLoadAsEmptyOrPartialPreferences) {
  TempDir d;
  std::string f = d / "prefs.json";
  const std::string valid = R"({"bay-line-vibration-off": 1, "Quillon.HyperCasual.SystemService.SaveData": "{\"a\":1}"})";
  // A fixed seed makes each run use the same bytes, so a failing round can be repeated.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = valid;
    // Rounds go in threes: 0 to 63 random bytes, then one to four overwritten bytes in a valid
    // file, then the same with the end cut off as well.
    if (round % 3 == 0) {
      bytes.resize(rng() % 64);
      for (auto& c : bytes) c = char(rng());
    } else {
      int flips = 1 + int(rng() % 4);
      for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = char(rng());
      if (round % 3 == 2) bytes.resize(rng() % bytes.size());
    }
    Put(f, bytes);
    Prefs p(f);
    (void)p.GetInt("bay-line-vibration-off", 0);
    (void)p.GetString("Quillon.HyperCasual.SystemService.SaveData");
    // Whatever was loaded, the object must still take a value, save it and give it back to a fresh
    // instance. What the damaged input yielded is not checked, because a changed byte can still
    // leave valid JSON.
    p.SetInt("x", round);
    EXPECT_TRUE(p.Save());
    Prefs again(f);
    EXPECT_EQ(again.GetInt("x"), round);
    for (auto& e : fs::directory_iterator(d.path))
      if (e.path().filename().string().rfind("prefs.json.bad-", 0) == 0) fs::remove(e.path());
  }
}
