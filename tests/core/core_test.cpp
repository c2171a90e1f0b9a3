// Boot, the player-record save rule, camera moves and the no-connection window.
#include "tests/support/picture_path.h"
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "data/date_time.h"
#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "presentation/se.h"
#include "presentation/text_localizer.h"
#include "services/ad_policy.h"
#include "services/rewarded_watcher.h"
#include "services/service_links.h"
#include "services/system_service.h"
#include "common/common.h"
#include "core/core.h"
#include "core/no_connection_window.h"
#include "core/save_failure_notice.h"
#include "engine/ui/button.h"
#include "tests/support/booted_core.h"

using namespace Bayline;
namespace fs = std::filesystem;

namespace {
struct CoreFixture : ::testing::Test {
  TestSupport::BootedCore game{"bl-core"};
  std::string& dir = game.dir;
  std::unique_ptr<Engine::App>& app = game.app;
  void TearDown() override {
    game.Shutdown();
    Engine::Platform::OverrideReachability(true);
    Data::DateTime::SetClock({});
  }
  Core* Boot() { return game.Boot(); }
  void Shutdown() { game.Shutdown(); }
  std::string UserFile() const { return dir + "/" + Data::User::kFileName; }
};

// An ad that is on screen for as long as the test says.
struct PlayingAd final : Quillon::HyperCasual::IAdService {
  Engine::Routine CoStart(Quillon::HyperCasual::SystemService*, Quillon::FirebaseWrapper*) override {
    co_return;
  }
  void ManualUpdate() override {}
  bool AdPlaying() const override { return true; }
  bool LastAdShown() const override { return false; }
  bool LastRewardedReceived() const override { return false; }
  bool InterstitialReady() const override { return false; }
  bool RewardedReady() const override { return false; }
  bool IsInChina() const override { return false; }
  bool NeedGdprDialog() const override { return false; }
  Engine::Routine CoShowInterstitial() override { co_return; }
  Engine::Routine CoShowRewarded() override { co_return; }
  void LoadRewarded() override {}
  void RequestBannerDisable() override {}
  void ShowMediationDebugger() override {}
  void SetHasUserConsent(bool) override {}
  bool HasUserConsent() const override { return true; }
};
}  // namespace

TEST_F(CoreFixture, FirstLaunchFixesGroupsAndBundleBeforeTheFirstSaveAndLaterLaunchesKeepThem) {
  Core* core = Boot();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(Core::instance, core);
  core->fileWriter->Flush();
  auto first = Engine::AtomicFile::ReadAll(UserFile());
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(first->find("\"_testGroups\":["), std::string::npos);
  EXPECT_NE(first->find("\"_levelBundleName\":\"55C\""), std::string::npos);
  int group = Common::user().GetTestGroupCount();
  Shutdown();

  // Edit the stored bundle: a later launch must not choose it again.
  std::string edited = *first;
  edited.replace(edited.find("\"55C\""), 5, "\"ZZZ\"");
  ASSERT_TRUE(Engine::AtomicFile::Write(UserFile(), edited));
  Boot();
  EXPECT_EQ(Common::user().levelBundleName(), "ZZZ");
  EXPECT_EQ(Common::user().GetTestGroupCount(), group);
}

TEST_F(CoreFixture, AnEndedCoreLeavesNoHookIntoItsServicesBehind) {
  ASSERT_NE(Boot(), nullptr);
  EXPECT_NE(Sound::GetSoundManager(), nullptr);
  EXPECT_NE(dynamic_cast<AdManagerPolicy*>(&AdPolicy()), nullptr);
  EXPECT_TRUE(RewardedWatcher::canShowRewarded);
  EXPECT_TRUE(Localization::TextLocalizer::managerSource);
  Shutdown();

  EXPECT_EQ(Core::instance, nullptr);
  EXPECT_EQ(Sound::GetSoundManager(), nullptr);
  EXPECT_NE(dynamic_cast<NoAdPolicy*>(&AdPolicy()), nullptr);
  EXPECT_FALSE(RewardedWatcher::canShowRewarded);
  EXPECT_FALSE(Localization::TextLocalizer::managerSource);
  EXPECT_FALSE(Common::SaveUserData()) << "a save went to the ended core's file writer";
}

TEST_F(CoreFixture, SaveRuleFollowsTheCalendarDate) {
  Data::DateTime day = Data::DateTime::FromLocal(2026, 3, 5, 10);
  Data::DateTime::SetClock([&] { return day; });
  Boot();
  Common::user().AddDailyMissionCarPark(4);
  EXPECT_TRUE(Common::SaveUserData());
  day = Data::DateTime::FromLocal(2026, 3, 5, 22);
  EXPECT_FALSE(Common::TrySaveUserDataIfDateChanged());  // same day: nothing saved
  EXPECT_EQ(Common::user().GetDailyMission().carParkCount, 4);
  day = Data::DateTime::FromLocal(2026, 4, 5, 9);  // the same day number a month later is a new day
  EXPECT_TRUE(Common::TrySaveUserDataIfDateChanged());
  EXPECT_EQ(Common::user().GetDailyMission().carParkCount, 0);
}

TEST_F(CoreFixture, SaveBeforeCoreExistsDoesNothing) {
  EXPECT_EQ(Core::instance, nullptr);
  EXPECT_FALSE(Common::SaveUserData());
  EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(CoreFixture, PlayTimeStopsWhileAnAdPlays) {
  Core* core = Boot();
  double before = Common::user().playTime();
  app->RunFrames(60);
  double counted = Common::user().playTime() - before;
  EXPECT_NEAR(counted, 1.0, 0.05);
  PlayingAd ad;
  core->SystemService()->adService = &ad;
  ASSERT_TRUE(core->SystemService()->AdPlaying());
  double atAd = Common::user().playTime();
  app->RunFrames(60);
  EXPECT_DOUBLE_EQ(Common::user().playTime(), atAd);
  core->SystemService()->adService = nullptr;
}

TEST_F(CoreFixture, CameraMovesAndRestores) {
  Core* core = Boot();
  Engine::Transform* rig = core->mainCamera()->transform().parent();
  rig->SetLocalPosition({0, 20, -10});
  core->RestoreCamera();  // without a move: nothing changes
  EXPECT_EQ(rig->localPosition(), Engine::Vec3(0, 20, -10));
  core->MoveCamera({1, 2, 3}, Engine::Math::Euler(90, 0, 0), 0);
  EXPECT_TRUE(core->cameraMoved());
  EXPECT_FALSE(core->mainCamera()->orthographic);
  core->MoveCamera({1, 2, 3}, Engine::Math::Euler(90, 0, 0), 7);
  EXPECT_TRUE(core->mainCamera()->orthographic);
  core->RestoreCamera();
  EXPECT_FALSE(core->cameraMoved());
  EXPECT_FALSE(core->mainCamera()->orthographic);
  // Two moves back to back: the second backup holds the first move's pose, as the rig had it.
  EXPECT_LT(glm::length(rig->localPosition() - Engine::Vec3(1, 2, 3)), 1e-4f);
}

TEST_F(CoreFixture, NoConnectionWindowShowsOnlyPastTheThreshold) {
  Core* core = Boot();
  Engine::Platform::OverrideReachability(false);
  EXPECT_FALSE(core->TryShowNoConnectionWindow());  // counters start at zero
  EXPECT_FALSE(core->NoConnectionWindowVisible());
  // 10 connected frames, then 9 offline: 900 <= 50 * 19.
  Engine::Platform::OverrideReachability(true);
  app->RunFrames(10);
  Engine::Platform::OverrideReachability(false);
  app->RunFrames(9);
  EXPECT_FALSE(core->TryShowNoConnectionWindow());
  app->RunFrames(2);  // 11 of 21 offline
  EXPECT_TRUE(core->TryShowNoConnectionWindow());
  EXPECT_TRUE(core->NoConnectionWindowVisible());
  // Back online: it fades out within a fraction of a second.
  Engine::Platform::OverrideReachability(true);
  app->RunFrames(30);
  EXPECT_FALSE(core->NoConnectionWindowVisible());
  EXPECT_FALSE(core->TryShowNoConnectionWindow());
}

TEST(NoConnectionWindow, MessageFollowsTheSystemLanguage) {
  using L = Engine::SystemLanguage;
  EXPECT_EQ(Quillon::NoConnectionWindow::MessageFor(int(L::Japanese)), "データを読み込めません\n接続を確認してください");
  EXPECT_EQ(Quillon::NoConnectionWindow::MessageFor(int(L::Chinese)), "读取数据失败\n请检查您的网络连接状态");
  EXPECT_EQ(Quillon::NoConnectionWindow::MessageFor(int(L::ChineseSimplified)), "读取数据失败\n请检查您的网络连接状态");
  EXPECT_EQ(Quillon::NoConnectionWindow::MessageFor(int(L::ChineseTraditional)), "Can't load data\nCheck your connection");
  EXPECT_EQ(Quillon::NoConnectionWindow::MessageFor(int(L::English)), "Can't load data\nCheck your connection");
}

// The window as the player sees it, over a level's sky colour, in each language: the message is
// drawn in glyphs the font has (no missing-glyph boxes), dark on the white frame, and the dimmer
// darkens the screen around it. The frames are saved as /tmp/views-no-connection-<lang>.png.
TEST_F(CoreFixture, ShownNoConnectionWindowDrawsItsMessage) {
  Core* core = Boot();
  Engine::Camera::screenSize = {540, 960};
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context";
  const Engine::Color sky{0.45f, 0.7f, 0.9f, 1};
  core->mainCamera()->backgroundColor = sky;
  Engine::Platform::OverrideReachability(false);
  EXPECT_FALSE(core->TryShowNoConnectionWindow());  // made now, counters at zero
  app->RunFrames(3);
  struct Case {
    Engine::SystemLanguage lang;
    const char* code;
  };
  for (Case c : {Case{Engine::SystemLanguage::English, "en"}, Case{Engine::SystemLanguage::Japanese, "ja"},
                 Case{Engine::SystemLanguage::ChineseSimplified, "cn"}}) {
    SCOPED_TRACE(c.code);
    Engine::Platform::OverrideLanguage(c.lang);
    ASSERT_TRUE(core->TryShowNoConnectionWindow());
    app->RunFrames(40);  // fully faded in
    ASSERT_TRUE(core->NoConnectionWindowVisible());
    Engine::Transform* textT = core->_canvas->Find("NoConnectionWindow/Frame/Text");
    ASSERT_TRUE(textT);
    auto* label = textT->gameObject().GetComponent<Engine::UI::Text>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), Quillon::NoConnectionWindow::MessageFor(int(c.lang)));
    for (char32_t cp : Engine::UI::DecodeUtf8(label->text()))
      if (cp != U'\n' && cp != U' ') EXPECT_TRUE(label->font()->HasCharacter(cp)) << "U+" << std::hex << uint32_t(cp);

    Engine::Image shown = Engine::CaptureScreen();
    ASSERT_EQ(shown.width, 540);
    EXPECT_TRUE(shown.SavePNG(TestSupport::PicturePath(std::string("views-no-connection-") + c.code + ".png")));
    // The label's rectangle on screen (an overlay canvas's world units are pixels).
    Engine::Vec3 corners[4];
    Engine::GetRectTransform(textT->gameObject()).GetWorldCorners(corners);
    auto darkInLabel = [&](const Engine::Image& img) {
      int n = 0;
      for (int y = int(corners[0].y); y < int(corners[1].y); ++y)
        for (int x = int(corners[0].x); x < int(corners[3].x); ++x) {
          Engine::Color p = img.GetPixel(x, y);
          n += p.r + p.g + p.b < 1.2f;
        }
      return n;
    };
    const int withText = darkInLabel(shown);
    label->SetText("");
    const int withoutText = darkInLabel(Engine::CaptureScreen());
    EXPECT_GT(withText, 1500) << "the message should be drawn";
    EXPECT_LT(withoutText, 50) << "the frame behind the message is light";
    // Outside the frame the dimmer halves the sky (the top-left corner: the banner ad takes the
    // bottom strip and the coin counter the top right).
    Engine::Color corner = shown.GetPixel(10, shown.height - 10);
    EXPECT_NEAR(corner.b, sky.b * 0.5f, 0.06f);
  }
  Engine::Platform::OverrideLanguage(Engine::SystemLanguage::Unknown);
}

// A full device while playing: the player is told once, in their language, the game plays on,
// and the record on disk stays the last one that was written whole.
TEST_F(CoreFixture, FailedSaveShowsTheNoticeOnceAndKeepsTheLastGoodRecord) {
  struct Case {
    Engine::SystemLanguage lang;
    const char* phrase;
  };
  for (Case c : {Case{Engine::SystemLanguage::English, "Progress can't be saved"},
                 Case{Engine::SystemLanguage::Japanese, "保存できません"},
                 Case{Engine::SystemLanguage::ChineseSimplified, "无法保存进度"}}) {
    SCOPED_TRACE(c.phrase);
    Engine::Platform::OverrideLanguage(c.lang);
    Core* core = Boot();
    app->RunFrames(3);
    Quillon::SaveFailureNotice* notice = core->saveFailureNotice();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->visible());
    core->fileWriter->Flush();
    const std::string good = *Engine::AtomicFile::ReadAll(UserFile());

    const std::string user = UserFile();
    Engine::AtomicFile::SetWriteFault([user](const std::string& p) { return p == user ? ENOSPC : 0; });
    Common::user().AddCoins(40, false);
    Common::SaveUserData();
    core->fileWriter->Flush();
    app->RunFrames(1);
    ASSERT_TRUE(notice->visible());
    Engine::Transform* textT = core->_canvas->Find("SaveFailureNotice/Frame/Text");
    ASSERT_TRUE(textT);
    auto* label = textT->gameObject().GetComponent<Engine::UI::Text>();
    EXPECT_NE(label->text().find(c.phrase), std::string::npos) << label->text();
    for (char32_t cp : Engine::UI::DecodeUtf8(label->text()))
      if (cp != U'\n' && cp != U' ') EXPECT_TRUE(label->font()->HasCharacter(cp)) << "U+" << std::hex << uint32_t(cp);
    EXPECT_EQ(*Engine::AtomicFile::ReadAll(UserFile()), good);

    // A tap puts it away; later failures in the same run do not bring it back.
    Engine::Transform* panel = core->_canvas->Find("SaveFailureNotice/Frame/Panel");
    ASSERT_TRUE(panel);
    panel->gameObject().GetComponent<Engine::UI::Button>()->onClick.Invoke();
    EXPECT_FALSE(notice->visible());
    Common::SaveUserData();
    core->fileWriter->Flush();
    app->RunFrames(1);
    EXPECT_FALSE(notice->visible());
    // Room again: the next save lands whole.
    Engine::AtomicFile::SetWriteFault({});
    Common::SaveUserData();
    Shutdown();
    EXPECT_TRUE(Engine::AtomicFile::FailedWrites().empty());
  }
  Engine::Platform::OverrideLanguage(Engine::SystemLanguage::Unknown);
}

// A data folder that could not be made before the boot: the notice is up from the first frame.
TEST_F(CoreFixture, SaveFailureBeforeTheBootShowsTheNoticeAtOnce) {
  const std::string blocked = dir + "/blocker/data";
  { std::ofstream(dir + "/blocker") << "a file"; }
  ASSERT_FALSE(Engine::AtomicFile::MakeDirs(blocked));
  Core* core = Boot();
  ASSERT_TRUE(core->saveFailureNotice());
  EXPECT_TRUE(core->saveFailureNotice()->visible());
  fs::remove(dir + "/blocker");
  ASSERT_TRUE(Engine::AtomicFile::MakeDirs(blocked));
}
