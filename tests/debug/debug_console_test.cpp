// The debug console of development builds: every command's lines and answers in one table, the
// keyboard console's round trip, the tap code's sliding window, and the debug menu it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "data/reward.h"
#include "debug/debug_command.h"
#include "debug/debug_command_manager.h"
#include "debug/debug_menu.h"
#include "debug/development_aids.h"
#include "debug/hidden_command.h"
#include "debug/keyboard_ui.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/input/screen_keyboard.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_build.h"
#include "services/remote_settings.h"
#include "services/system_service.h"
#include "tests/support/booted_core.h"

namespace {

using Bayline::CommandDebug::DebugCommandManager;
using Bayline::CommandDebug::IPlayScreen;

// Records what the commands asked of the play screen.
struct FakePlayScreen final : IPlayScreen {
  // Calls are kept as text in the order they came, so one vector comparison checks which call was
  // made, its argument and its order. The fixture's mediation callback appends here too.
  std::vector<std::string> calls;
  void JumpToLevelForDebug(int n) override { calls.push_back("jump " + std::to_string(n)); }
  void JumpToNextLevelForDebug() override { calls.push_back("next"); }
  void ApplyLevelBundleChangeForDebug() override { calls.push_back("bundle"); }
  // With no level to hand out, commands that need one take their no-level path: "name" answers
  // nothing and "hideitems" logs an error.
  Bayline::Level* level() const override { return nullptr; }
};

// Warnings and errors logged while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  int id;
  LogCapture() {
    // The listener captures this, so it must be removed before the object goes; the destructor
    // does that with the id kept here. Other log levels pass through unrecorded.
    id = Engine::Log::AddListener([this](Engine::LogLevel level, const std::string& m, const std::string&) {
      if (level == Engine::LogLevel::Warning) lines.push_back("W " + m);
      if (level == Engine::LogLevel::Error) lines.push_back("E " + m);
    });
  }
  ~LogCapture() { Engine::Log::RemoveListener(id); }
};

class DebugConsoleTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the tests can use core_ and manager_
  // without checking them again.
  void SetUp() override {
    ASSERT_NE(core_.Boot(), nullptr);
    Engine::Object* canvas = Engine::Object::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    label_ = &Engine::UI::Build::Text(&canvas->transform(), "LevelLabel", {}, {.text = "Level 1"});
    // Switched off on purpose: the keyboard test later expects it to be on, which shows that Init
    // makes the label clickable.
    label_->raycastTarget = false;
    // The lambda reads withPlayScreen_ when it is called, not when Init runs, so a test can take
    // the play screen away from an installed console.
    manager_ = DebugCommandManager::Init(label_, [this]() -> IPlayScreen* { return withPlayScreen_ ? &screen_ : nullptr; });
    // Answers at once, inside the call, so Run can read the id right after Execute returns.
    manager_->requestAdvertisingId = [](auto onId) { onId("test-ad-id"); };
    manager_->showMediationDebugger = [this] { screen_.calls.push_back("mediation"); };
  }

  /// What the console shows after a line: the keyboard's text (an answer), or nothing.
  std::string Run(const std::string& line) {
    // Hands the line straight to the manager, without typing or a frame. Closing the keyboard
    // afterwards matters: left open, its old text would be read as the answer of the next line
    // that has none.
    manager_->Execute(line);
    Engine::ScreenKeyboard* k = manager_->keyboardUI()->keyboard();
    std::string shown = k ? k->text() : std::string();
    manager_->keyboardUI()->Close();
    return shown;
  }

  // Declared first, so it is built before the other members and destroyed after them; label_ and
  // manager_ point to objects made after it has booted.
  TestSupport::BootedCore core_{"debug-console"};
  Engine::UI::Text* label_ = nullptr;
  DebugCommandManager* manager_ = nullptr;
  FakePlayScreen screen_;
  bool withPlayScreen_ = true;
};

// Runs the rows in order against one console, so state changed by a row is still there for the
// rows below it.
TEST_F(DebugConsoleTest, EveryCommandTakesItsLinesAndAnswers) {
  const std::string help =
      "コマンドを打って改行で実行\n"
      "adid: 広告ID(IDFAやGAID)を表示\n"
      "max: Mediation Debuggerを起動\n"
      "allskin: 全スキン解放\n"
      "level [数字]: 数字のステージにジャンプする\n"
      "bundle バンドル名: LevelBundleを切り替える。例えば6Aとか。\n"
      "name: 現在のステージのprefab名を表示\n"
      "広告確率: ad P20.5 な感じ\n"
      "help: ヘルプを表示\n"
      "savedata delete:セーブデータ消す\n"
      "hideitems: コインと鍵を消す Hide items on this level";
  struct Case {
    std::string line;
    // False makes the finder given to Init return null for this row.
    bool playScreen;
    std::string shown;                // the console's answer
    std::vector<std::string> calls;   // what reached the play screen (or the ad SDK)
    std::vector<std::string> log;     // warnings and errors
  };
  // For "l 7" the screen must record exactly "jump 7", with no answer and an empty log.
  // 99999999999 does not fit the int that JumpToLevelForDebug takes, so that row expects a warning
  // and no jump. "mediation" and "allskin" still work without a play screen, while "help" does
  // not, so the order in which commands are asked matters. The row that deletes the save data
  // stands last, after the rows that use the data.
  const std::vector<Case> cases = {
      {"level 12", true, "", {"jump 12"}, {}},
      {"l12", true, "", {"jump 12"}, {}},
      {"l 7", true, "", {"jump 7"}, {}},
      {"  level3 \n", true, "", {"jump 3"}, {}},
      {"l", true, "", {"next"}, {}},
      {"level 99999999999", true, "", {}, {"W ステージ数のパースに失敗: 99999999999"}},
      // "level" alone is the level-name command; without a level on screen it answers nothing.
      {"level", true, "", {}, {}},
      {"name", true, "", {}, {}},
      {"level12x", true, "", {}, {"W Unknown command: level12x"}},
      {"bundle 6A", true, "", {"bundle"}, {}},
      {"ad N16_5", true, "広告設定を変更しました: N16_5", {}, {}},
      {"ad P20.5", true, "広告設定を変更しました: P20.5", {}, {}},
      {"help", true, help, {}, {}},
      {"adid", true, "test-ad-id", {}, {}},
      {"gaid", true, "test-ad-id", {}, {}},
      {"max", true, "", {"mediation"}, {}},
      {"mediation", false, "", {"mediation"}, {}},
      {"allskin", false, "全ての車を追加しました", {}, {}},
      // No level: the command reports the line as not handled, so it ends as unknown too.
      {"hideitems", true, "", {}, {"E レベルが見つかりません", "W Unknown command: hideitems"}},
      {"frobnicate", true, "", {}, {"W Unknown command: frobnicate"}},
      // Without a play screen the level-jump command swallows every later line.
      {"help", false, "", {}, {"W Bayline.Game.Managerが見つからなかった"}},
      {"frobnicate", false, "", {}, {"W Bayline.Game.Managerが見つからなかった"}},
      {"savedata delete", true, "消しました。再起動してください。", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"" + (c.playScreen ? "" : " without a play screen"));
    // Must be set before Run, because the finder reads it while the line executes.
    withPlayScreen_ = c.playScreen;
    // The fake screen lives as long as the fixture, so calls of the row before would otherwise
    // count for this one.
    screen_.calls.clear();
    // Created anew for each row; its listener is gone again at the end of the loop body, so
    // messages of one row do not reach the next.
    LogCapture log;
    // Run has to come first: it fills the two lists compared below.
    EXPECT_EQ(Run(c.line), c.shown);
    EXPECT_EQ(screen_.calls, c.calls);
    EXPECT_EQ(log.lines, c.log);
  }
  // Pins the number of registered commands, so adding or removing one fails here and points to the
  // table above.
  ASSERT_EQ(manager_->commands().size(), 10u);
}

// The table checks answers; this test checks what the commands leave behind in the user record and
// the remote settings.
TEST_F(DebugConsoleTest, CommandsChangeTheRecordAndTheSettings) {
  Run("bundle 6A");
  EXPECT_EQ(Bayline::Common::user().levelBundleName(), "6A");

  auto* remote = Bayline::Core::instance->remoteSettings.get();
  Run("ad N16_5");
  // "N16_5" splits at the underscore: 16 is the frequency, and the 5 after it is read as the
  // factor 0.5.
  EXPECT_FLOAT_EQ(remote->interstitialFrequency(), 16);
  EXPECT_FLOAT_EQ(remote->interstitialFrequencyFactor(), 0.5f);
  Run("ad P20.5");  // not a known form: the values stay
  EXPECT_FLOAT_EQ(remote->interstitialFrequency(), 16);

  Run("allskin");
  // Takes the ids from the reward data instead of a fixed list, so a skin added there is checked
  // without touching this test.
  for (int32_t id : Bayline::Const::reward().EnumerateAllCarSkinId())
    EXPECT_TRUE(Bayline::Common::user().HasCarSkin(id)) << id;
}

// Plays a whole session through the real keyboard path: click, type, answer, next line, cancel,
// and an answer with the keyboard closed.
TEST_F(DebugConsoleTest, TheKeyboardRunsAFinishedLineAndShowsTheAnswer) {
  EXPECT_TRUE(label_->raycastTarget);
  // This call passes no finder and still gets the first manager back, so repeated calls keep one
  // console.
  EXPECT_EQ(DebugCommandManager::Init(label_), manager_) << "a second Init adds no second console";
  Engine::PointerEventData click;
  // Calls the click handler directly, so neither the label's place on the canvas nor a raycast
  // plays a part.
  manager_->OnPointerClick(click);
  Quillon::KeyboardUI* ui = manager_->keyboardUI();
  Engine::ScreenKeyboard* k = ui->keyboard();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->settings().placeholder, DebugCommandManager::_helpShort);
  ASSERT_NE(ui->panel(), nullptr);
  EXPECT_TRUE(ui->panel()->activeSelf());

  // A line without its line break waits; the line break runs it.
  k->Type("ad N3_1");
  // Typing only changes the keyboard's text; the console looks at it during a frame, so each step
  // here needs a Frame before its check.
  core_.app->Frame();
  EXPECT_EQ(k->text(), "ad N3_1");
  k->Type("\n");
  core_.app->Frame();
  EXPECT_EQ(k->text(), "広告設定を変更しました: N3_1");
  // The answer is not taken for input, however many frames pass.
  LogCapture log;
  // If the answer were run as a line, it would log an "Unknown command" warning, which the capture
  // above would catch.
  core_.app->Frame();
  core_.app->Frame();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(k->text(), "広告設定を変更しました: N3_1");

  // The next key replaces the answer.
  k->Type("l");
  EXPECT_EQ(k->text(), "l");
  k->Type("\n");
  core_.app->Frame();
  // The calls are not cleared in this test, so a single "next" also shows that the earlier "ad"
  // line did not reach the play screen.
  EXPECT_EQ(screen_.calls, std::vector<std::string>{"next"});

  // Escape (a cancelled keyboard) closes the console.
  k->Cancel();
  core_.app->Frame();
  // Asks the UI again instead of using k, since closing drops the keyboard that k pointed to.
  EXPECT_EQ(ui->keyboard(), nullptr);
  EXPECT_FALSE(ui->panel()->activeSelf());
  // With no keyboard open, an answer opens one showing it.
  manager_->Output("hello");
  ASSERT_NE(ui->keyboard(), nullptr);
  EXPECT_EQ(ui->keyboard()->text(), "hello");
}

// A screen of 300 x 300 pixels: area d is centred at ((d-1)%3*100+50, (d-1)/3*100+50).
class TapCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(core_.Boot(), nullptr);
    Engine::Object* o = Engine::Object::Create("Code");
    // The argument goes to the component's constructor as the code to match.
    code_ = &o->AddComponent<Quillon::HiddenCommand>("1397");
    // Replaces the real window size, so each of the nine areas is 100 pixels wide and high
    // whatever window the test runs in.
    code_->screenSize = [] { return Engine::Vec2{300, 300}; };
    code_->onMatch = [this] { ++matches_; };
  }
  // Turns a digit into the centre of its area and sends one full press there. For '7', d is 6, so
  // x is 6 % 3 * 100 + 50 = 50 and y is 6 / 3 * 100 + 50 = 250. For 'x' the computed point is
  // replaced.
  void Tap(char digit) {
    int d = digit - '1';
    Engine::Vec2 p{float(d % 3 * 100 + 50), float(d / 3 * 100 + 50)};
    if (digit == 'x') p = {-20, 150};  // left of the screen
    auto& events = core_.app->events();
    events.InjectPointerDown(-1, p);
    events.InjectPointerUp(-1, p);
    events.Process();
  }
  TestSupport::BootedCore core_{"tap-code"};
  Quillon::HiddenCommand* code_ = nullptr;
  int matches_ = 0;
};

TEST_F(TapCodeTest, MatchesWheneverTheLastTapsSpellTheCode) {
  struct Case {
    std::string taps;  // 'x': a tap outside the screen
    int matches;
  };
  // In "5551397" the leading fives have slid out by the seventh tap, leaving 1397. "1379" has the
  // right digits in the wrong order and "139" stops one short, so neither matches.
  const std::vector<Case> cases = {
      {"1397", 1},
      {"5551397", 1},
      {"139713971397", 3},  // overlapping windows: after taps 4, 8 and 12
      {"1379", 0},
      {"139", 0},
      {"13x97", 1},  // a tap off the screen adds nothing to the window
      {"1x3x9x7x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taps);
    matches_ = 0;
    // The component keeps its window between rows. Four taps push out all four old digits, and as
    // 5 is not in the code they cannot complete a match themselves.
    for (int i = 0; i < 4; ++i) Tap('5');  // a clean window
    for (char t : c.taps) Tap(t);
    EXPECT_EQ(matches_, c.matches);
  }
}

// The play area takes drags, as the play screen's controller does.
struct DragArea final : Engine::Component, Engine::IBeginDragHandler, Engine::IDragHandler {
  void OnBeginDrag(Engine::PointerEventData&) override {}
  void OnDrag(Engine::PointerEventData&) override {}
};

TEST_F(TapCodeTest, AHeldOrDraggedPressCountsOnce) {
  auto& events = core_.app->events();
  Engine::Object* area = Engine::Object::Create("PlayArea");
  area->AddComponent<DragArea>();
  events.SetFallbackHandler(area);
  for (char t : std::string("139")) Tap(t);
  // The 7 is held and dragged about: its moves add nothing more.
  events.InjectPointerDown(-1, {50, 250});
  events.InjectPointerMove(-1, {60, 250});
  events.InjectPointerMove(-1, {150, 250});
  events.InjectPointerMove(-1, {250, 250});
  events.Process();
  // The button is still down here, so the match comes from the press and does not wait for the
  // release.
  EXPECT_EQ(matches_, 1);
  EXPECT_EQ(code_->word(), "1397");
  events.InjectPointerUp(-1, {250, 250});
  events.Process();
  // The release happens over area 9 and must not add a digit either.
  EXPECT_EQ(code_->word(), "1397");
  EXPECT_FALSE(code_->down());
}

TEST(TapCodeOff, AnEmptyCodeNeverMatches) {
  TestSupport::BootedCore core{"tap-code-off"};
  ASSERT_NE(core.Boot(), nullptr);
  auto& code = Engine::Object::Create("Code")->AddComponent<Quillon::HiddenCommand>();
  // Without a constructor argument the password is nine spaces. Taps add digits from 1 to 9, so a
  // word holding one differs from it.
  EXPECT_EQ(code.password, std::string(9, ' '));
  EXPECT_EQ(code.word(), std::string(9, ' '));
}

// The development aids on the booted core: the tap code opens the debug menu.
class DebugMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to run before Boot, so that the aids are in place when the hub is set up and given its
    // tap code.
    Bayline::Debug::InstallDevelopmentAids();
    ASSERT_NE(core_.Boot(), nullptr);
    hub_ = Bayline::Core::instance->SystemService();
    ASSERT_NE(hub_->hiddenCommand, nullptr) << "a development build gives the hub its tap code";
    // The hub holds the code through a more general type; screenSize belongs to HiddenCommand,
    // hence the cast.
    auto* code = dynamic_cast<Quillon::HiddenCommand*>(hub_->hiddenCommand);
    ASSERT_NE(code, nullptr);
    code->screenSize = [] { return Engine::Vec2{300, 300}; };
    auto& events = core_.app->events();
    // Reads the code from the constant, so the fixture follows a change of it. Digits must be 1 to
    // 9: '0' would give d = -1 and a point at x = -50, off the screen. All presses are queued and
    // then handled by one Process call.
    for (char digit : std::string(Bayline::Debug::kDebugMenuTapCode)) {
      int d = digit - '1';
      Engine::Vec2 p{float(d % 3 * 100 + 50), float(d / 3 * 100 + 50)};
      events.InjectPointerDown(0, p);
      events.InjectPointerUp(0, p);
    }
    events.Process();
    ASSERT_NE(Bayline::Core::instance->_canvas, nullptr);
    Engine::Transform* canvas = Bayline::Core::instance->_canvas;
    // Looks the menu up by its base class among the canvas's direct children. menu_ stays null if
    // none has it, so each test asserts it first.
    for (int i = 0; i < canvas->childCount(); ++i)
      if (auto* m = canvas->GetChild(i)->gameObject().GetComponent<Quillon::DebugMenuBase>()) menu_ = m;
  }
  TestSupport::BootedCore core_{"debug-menu"};
  Quillon::HyperCasual::SystemService* hub_ = nullptr;
  Quillon::DebugMenuBase* menu_ = nullptr;
};

TEST_F(DebugMenuTest, TheTapCodeOpensTheMenuWithItsFacts) {
  ASSERT_NE(menu_, nullptr);
  EXPECT_TRUE(menu_->visible());
  // rfind with position 0 tests only whether the text starts with this prefix, which leaves the
  // SDL version number open.
  EXPECT_EQ(menu_->versionsText->text().rfind("app: " + Engine::Platform::version + "\nbuild: \nengine: SDL ", 0), 0u)
      << menu_->versionsText->text();
  EXPECT_EQ(menu_->testGroupText->text(), "0: \n1: \n2: \n3: \n4: \n5: \n");
  EXPECT_EQ(menu_->resolutionText->text(), std::to_string(hub_->ScreenWidth()) + " x " +
                                               std::to_string(hub_->ScreenHeight()) + " dpi=" +
                                               [&] {
                                                 char b[32];
                                                 // %g drops trailing zeros, so 160 reads "160" where
                                                 // std::to_string would give "160.000000".
                                                 std::snprintf(b, sizeof b, "%g", double(hub_->ScreenDpi()));
                                                 return std::string(b);
                                               }());
  EXPECT_TRUE(Bayline::Common::IsDevelopment());
  menu_->fpsToggle.Flip();
  EXPECT_TRUE(menu_->fpsToggle.isOn);
  EXPECT_EQ(menu_->fpsToggle.label->text(), "FPS: ON");
  menu_->closeButton->onClick.Invoke();
  // Closing only hides the menu: menu_ is used again below, and the same object must become
  // visible.
  EXPECT_FALSE(menu_->visible());
  hub_->ShowDebugMenu();
  EXPECT_TRUE(menu_->visible()) << "the menu is made once and shown again";
}

TEST_F(DebugMenuTest, TheDeleteButtonEmptiesThePreferencesAndTheSaveFolder) {
  ASSERT_NE(menu_, nullptr);
  // The delete button belongs to the derived menu, which sits on the same object as the base found
  // in SetUp.
  auto* game = menu_->gameObject().GetComponent<Quillon::DebugMenu>();
  ASSERT_NE(game, nullptr);
  Bayline::Common::SaveUserData();
  // Waits for the queued save to reach the disk. Otherwise the folder might lack the file to be
  // deleted, or a late write could bring it back after the delete.
  Bayline::Core::instance->fileWriter->Flush();
  core_.app->prefs().SetString("some.key", "value");
  core_.app->prefs().Save();
  {
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // check below. It is a file the game's own save did not write, so deleting known names only
    // would leave it behind.
    std::ofstream(core_.dir + "/extra.json") << "{}";
  }
  // Makes sure there is something to delete, so the test cannot pass on a folder that was empty
  // from the start.
  ASSERT_FALSE(std::filesystem::is_empty(core_.dir));
  game->deleteSaveDataButton->onClick.Invoke();
  EXPECT_FALSE(core_.app->prefs().HasKey("some.key"));
  std::vector<std::string> left;
  // Looks at regular files directly in the folder; subfolders may stay.
  for (const auto& e : std::filesystem::directory_iterator(core_.dir))
    if (e.is_regular_file()) left.push_back(e.path().filename().string());
  // front() is evaluated only when the check fails, and then the list has at least one name.
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
