// Screen texts by device language: the language map, the text tables and their format, and the
// labels that fill themselves.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/platform.h"
#include "engine/ui/text.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "presentation/text_localizer.h"

using namespace Bayline::Localization;
using Engine::SystemLanguage;

namespace {

class Localization : public ::testing::Test {
 protected:
  // The override is shared by the whole process. Setting it back keeps one test's language out of
  // the next.
  void TearDown() override { Engine::Platform::OverrideLanguage(SystemLanguage::Unknown); }
};

TEST_F(Localization, DeviceLanguagePicksTableAndFont) {
  struct Case {
    SystemLanguage device;
    const char* code;
    const char* font;
    const char* undo;
  };
  // Plain Chinese shares the simplified table and font, while Traditional Chinese and Korean,
  // which have no table of their own, fall back to English.
  const Case cases[] = {
      {SystemLanguage::English, "en", "mplus-1c-heavy", "Undo"},
      {SystemLanguage::Japanese, "ja", "mplus-1c-heavy", "戻す"},
      {SystemLanguage::Chinese, "cn", "MYingHeiPRC-W7", "撤销"},
      {SystemLanguage::ChineseSimplified, "cn", "MYingHeiPRC-W7", "撤销"},
      {SystemLanguage::ChineseTraditional, "en", "mplus-1c-heavy", "Undo"},
      {SystemLanguage::Korean, "en", "mplus-1c-heavy", "Undo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Engine::Platform::OverrideLanguage(c.device);
    // A new manager for each case, made after the override, so that no language or font is carried
    // over from the case before.
    LocalizationManager m;
    EXPECT_EQ(m.language(), c.code);
    EXPECT_EQ(m.currentFontFileName(), c.font);
    EXPECT_EQ(m.GetText(LocalizationKey::gameUndo), c.undo);
    auto font = m.GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name(), c.font);
    EXPECT_FALSE(font->isFallback()) << "the font of " << c.code << " is not installed";
    EXPECT_EQ(m.GetFont(), font) << "fonts are cached by file name";
    // The default font is the same whatever the language, even where the current font is the
    // Chinese one.
    EXPECT_EQ(m.GetDefaultFont()->name(), "mplus-1c-heavy");
  }
  EXPECT_EQ(LocalizationManager::GetFontFilePath("MYingHeiPRC-W7"), "Fonts/MYingHeiPRC-W7");
}

TEST_F(Localization, TableFormat) {
  // Lines alternate between key and value. The nine lines here make four pairs, with "a" appearing
  // twice, and leave "lonely" without a value. The value of "c" is a C, two backslashes and an n:
  // the first backslash stays, and the second joins the n to become the line break.
  auto t = LocalizationManager::ParseTable("a\r\nA\\nB\nb\rsecond\r\nc\nC\\\\n\na\nreplaced\nlonely");
  EXPECT_EQ(t["a"], "replaced");  // a later duplicate replaces the earlier one
  EXPECT_EQ(t["b"], "second");    // CR, LF and CR LF all end lines
  EXPECT_EQ(t["c"], "C\\\n");     // only the pair backslash-n becomes a break
  EXPECT_EQ(t.count("lonely"), 0u) << "a final key without a value is ignored";
  // The first value of "a" was replaced above, so its line break is checked here in a table of its
  // own.
  EXPECT_EQ(LocalizationManager::ParseTable("k\nA\\nB")["k"], "A\nB");
  EXPECT_TRUE(LocalizationManager::ParseTable("").empty());
}

TEST_F(Localization, MissingKeyIsEmptyWithAnErrorLine) {
  LocalizationManager m;
  std::vector<std::pair<Engine::LogLevel, std::string>> lines;
  // Listening starts after the manager is made, so the single line expected below comes from the
  // lookup. The listener writes into a local vector and is removed before that vector goes.
  int id = Engine::Log::AddListener(
      [&](Engine::LogLevel l, const std::string& msg, const std::string&) { lines.emplace_back(l, msg); });
  EXPECT_EQ(m.GetText("no_such_key"), "");
  Engine::Log::RemoveListener(id);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, Engine::LogLevel::Error);
  EXPECT_EQ(lines[0].second, "no_such_keyというキーは存在しません");
}

TEST_F(Localization, EveryTableHasExactlyTheKeys) {
  // A set drops repeats, so its size equals the length of the list only when no key is listed
  // twice.
  std::set<std::string> keys(std::begin(LocalizationKey::all), std::end(LocalizationKey::all));
  EXPECT_EQ(keys.size(), std::size(LocalizationKey::all));  // no key listed twice
  for (const char* code : {"en", "ja", "cn"}) {
    SCOPED_TRACE(code);
    auto text = Engine::Resources::LoadText(std::string("Localization/") + code);
    ASSERT_TRUE(text.has_value());
    auto table = LocalizationManager::ParseTable(*text);
    table.erase("");  // the empty line after the last value
    std::set<std::string> got;
    for (auto& [k, v] : table) {
      got.insert(k);
      EXPECT_FALSE(v.empty()) << k;
    }
    // Comparing whole sets catches a key missing from a table as well as one the code does not
    // know.
    EXPECT_EQ(got, keys);
  }
  // Guidance text spans two lines in every language.
  for (auto lang : {SystemLanguage::English, SystemLanguage::Japanese, SystemLanguage::Chinese}) {
    Engine::Platform::OverrideLanguage(lang);
    EXPECT_NE(LocalizationManager().GetText(LocalizationKey::gameGuidance).find('\n'), std::string::npos);
  }
}

// A text the language's font cannot draw shows as gaps on the screen.
TEST_F(Localization, TheFontOfEachLanguageDrawsEveryTextOfItsTable) {
  Engine::App app;
  for (auto lang : {SystemLanguage::English, SystemLanguage::Japanese, SystemLanguage::Chinese}) {
    Engine::Platform::OverrideLanguage(lang);
    LocalizationManager m;
    SCOPED_TRACE(m.language());
    auto font = m.GetFont();
    ASSERT_NE(font, nullptr);
    // The text is decoded into code points first, because one Japanese or Chinese character takes
    // several bytes in UTF-8. Line breaks and spaces are passed over, as they need no visible
    // glyph.
    for (const char* key : LocalizationKey::all)
      for (char32_t cp : Engine::UI::DecodeUtf8(m.GetText(key)))
        if (cp != U'\n' && cp != U' ') EXPECT_TRUE(font->HasCharacter(cp)) << key << ": U+" << std::hex << uint32_t(cp);
  }
}

TEST_F(Localization, LabelsFillThemselves) {
  Engine::App app;
  Engine::Platform::OverrideLanguage(SystemLanguage::Japanese);
  LocalizationManager m;
  // The source is static and hands out a pointer to this test's local manager. It has to be
  // cleared at the end, or a later label would reach a manager that no longer exists.
  TextLocalizer::managerSource = [&m] { return &m; };
  Engine::Object* o = Engine::Object::Create("Label");
  auto& label = o->AddComponent<Engine::UI::Text>();
  auto& localizer = o->AddComponent<TextLocalizer>();
  // The key is set before the first frame, which is when the label fills itself.
  localizer._key = LocalizationKey::tapToNext;
  app.Frame();
  EXPECT_EQ(label.text(), "タップして次へ");
  ASSERT_NE(label.font(), nullptr);
  EXPECT_EQ(label.font()->name(), "mplus-1c-heavy");

  localizer._key = "missing_key";
  // The label was already filled in the frame above, so the new key is applied by an explicit
  // call.
  localizer.Apply();
  EXPECT_EQ(label.text(), "") << "a missing key leaves the label empty";
  TextLocalizer::managerSource = nullptr;
}

}  // namespace

namespace {
// The level label follows the device language rather than showing one language to everybody.
TEST_F(Localization, LevelNumberFollowsTheDeviceLanguage) {
  const std::pair<SystemLanguage, const char*> cases[] = {
      {SystemLanguage::English, "Level 12"},
      {SystemLanguage::Japanese, "レベル 12"},
      {SystemLanguage::ChineseSimplified, "等级 12"},
  };
  // No manager is passed in, so LevelNumberText has to find the language by itself on every call;
  // the three cases run one after another in one process.
  for (const auto& [lang, text] : cases) {
    Engine::Platform::OverrideLanguage(lang);
    EXPECT_EQ(LevelNumberText(12), text);
  }
}
}  // namespace
