// Reminders that appear: due notifications shown through the desktop's service at their time
// (by the running game, or by `fire-due` from the systemd timer kept in step with the
// schedule), a click reported as the response, and the permission the player gives or refuses.
// Everything runs on a fake clock, a fake notification service and temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/common.h"
#include "core/core.h"
#include "data/date_time.h"
#include "engine/core/app.h"
#include "engine/core/prefs.h"
#include "engine/ui/ui.h"
#include "sdk/notifications/desktop_notifier.h"
#include "sdk/notifications/notification_provider.h"
#include "sdk/notifications/reminder_timer.h"
#include "services/notification_manager.h"
#include "tests/support/booted_core.h"

using namespace Bayline;
using Bayline::Data::DateTime;
using Bayline::Notification::NotificationManager;
namespace fs = std::filesystem;

namespace {

// The desktop's notification service as the tests see it: what was shown, and a click to give.
struct FakeNotifier final : Sdk::DesktopNotifier {
  bool serviceThere = true;
  std::vector<Sdk::ScheduledNotification> shown;
  std::optional<std::string> click;
  bool Show(const Sdk::ScheduledNotification& n) override {
    if (!serviceThere) return false;
    shown.push_back(n);
    return true;
  }
  std::optional<std::string> WaitForTap(int) override { return std::exchange(click, std::nullopt); }
  int open() const override { return int(shown.size()); }
};

Sdk::LocalDateTime At(int day, int h, int m, int s) { return {2024, 3, day, h, m, s}; }

struct ProviderFixture : ::testing::Test {
  std::string dir = (fs::temp_directory_path() / ("bl-reminders-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                        .string();
  Sdk::LocalDateTime now = At(5, 12, 0, 0);
  std::unique_ptr<Sdk::LocalNotificationProvider> provider;
  FakeNotifier notifier;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    provider = std::make_unique<Sdk::LocalNotificationProvider>(dir);
    provider->SetClock([this] { return now; });
    Sdk::NotificationChannel channel;
    channel.id = "default";
    provider->RegisterChannel(channel);
  }
  void TearDown() override { fs::remove_all(dir); }
  void Schedule(const std::string& id, const Sdk::LocalDateTime& when) {
    provider->Schedule({"Title " + id, "Body " + id, when, "bl_notification_icon", id, "default"});
  }
  std::vector<std::string> Fire() {
    std::vector<std::string> ids;
    for (const auto& n : provider->FireDue(&notifier)) ids.push_back(n.intentData);
    return ids;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> ids;
    for (const auto& n : notifier.shown) ids.push_back(n.intentData);
    return ids;
  }
};

using Reminders = ProviderFixture;

TEST_F(Reminders, AReminderAppearsAtItsTimeAndOnce) {
  Schedule("evening", At(5, 18, 30, 0));
  Schedule("tomorrow", At(6, 18, 30, 0));
  now = At(5, 18, 29, 59);
  EXPECT_TRUE(Fire().empty());
  EXPECT_TRUE(notifier.shown.empty());

  now = At(5, 18, 30, 0);
  EXPECT_EQ(Fire(), std::vector<std::string>{"evening"});
  ASSERT_EQ(Shown(), std::vector<std::string>{"evening"});
  EXPECT_EQ(notifier.shown[0].title, "Title evening");
  EXPECT_EQ(notifier.shown[0].body, "Body evening");
  // Shown once: the schedule no longer holds it, the next day's still waits.
  now = At(5, 18, 45, 0);
  EXPECT_TRUE(Fire().empty());
  EXPECT_EQ(Shown().size(), 1u);
  ASSERT_EQ(provider->Pending().size(), 1u);
  EXPECT_EQ(provider->Pending()[0].intentData, "tomorrow");
}

TEST_F(Reminders, MissedRemindersShowWhileFreshAndGoWhenStale) {
  now = At(4, 12, 0, 0);
  Schedule("fresh", At(5, 18, 30, 0));
  Schedule("stale", At(4, 18, 30, 0));
  // The computer was off all evening and comes back at 23:00: this evening's reminder still
  // shows; yesterday's is taken off unshown.
  now = At(5, 23, 0, 0);
  EXPECT_EQ(Fire(), (std::vector<std::string>{"stale", "fresh"}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"fresh"});
}

TEST_F(Reminders, WithoutANotificationServiceNothingBreaks) {
  notifier.serviceThere = false;
  Schedule("evening", At(5, 18, 30, 0));
  now = At(5, 18, 31, 0);
  EXPECT_EQ(Fire(), std::vector<std::string>{"evening"});
  EXPECT_TRUE(provider->Pending().empty());
  // And the real service on a bus that is not there answers false, once told in the log.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  auto real = Sdk::MakeFreedesktopNotifier();
  EXPECT_FALSE(real->Show({"t", "b", now, "", "x", "default"}));
  EXPECT_FALSE(real->Show({"t", "b", now, "", "y", "default"}));
  EXPECT_FALSE(real->WaitForTap(0));
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(Reminders, TheTimerFollowsTheScheduleOnceInstalled) {
  const std::string units = dir + "/units";
  std::vector<std::string> ran;
  auto timerFor = [&](const std::string& folder) {
    auto t = std::make_unique<Sdk::ReminderTimer>(units, "/opt/bayline/bayline", folder);
    t->SetRunner([&](const std::vector<std::string>& argv) {
      std::string line;
      for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
      ran.push_back(line);
      return true;
    });
    return t;
  };
  provider->SetTimer(timerFor);
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };

  // Not installed: scheduling writes no unit and runs nothing.
  Schedule("a", At(5, 18, 30, 0));
  EXPECT_FALSE(fs::exists(units));
  EXPECT_TRUE(ran.empty());

  auto timer = timerFor(dir);
  ASSERT_TRUE(timer->Install({At(5, 18, 30, 0)}));
  EXPECT_EQ(ran, (std::vector<std::string>{"systemctl --user daemon-reload",
                                           "systemctl --user enable --now bayline-reminders.timer"}));
  const std::string service = read(timer->ServicePath());
  EXPECT_NE(service.find("ExecStart=\"/opt/bayline/bayline\" notifications fire-due --data-dir \"" + dir + "\""),
            std::string::npos)
      << service;
  EXPECT_NE(service.find("KillMode=process"), std::string::npos);

  // Every change of the schedule rewrites the timer's times and reloads them.
  ran.clear();
  Schedule("b", At(6, 18, 30, 17));
  const std::string text = read(timer->TimerPath());
  EXPECT_NE(text.find("OnCalendar=2024-03-05 18:30:00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OnCalendar=2024-03-06 18:30:17\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Persistent=true"), std::string::npos);
  EXPECT_EQ(ran.front(), "systemctl --user daemon-reload");
  // What fire-due took off leaves the timer too.
  now = At(5, 18, 30, 5);
  Fire();
  EXPECT_EQ(read(timer->TimerPath()).find("OnCalendar=2024-03-05 18:30:00"), std::string::npos);

  // A timer serving another data folder is not this provider's to touch.
  EXPECT_FALSE(timerFor(dir + "-other")->Installed());
  ASSERT_TRUE(timer->Uninstall());
  EXPECT_FALSE(fs::exists(timer->TimerPath()));
  EXPECT_FALSE(fs::exists(timer->ServicePath()));
}

// The booted game: the core's manager shows reminders while it runs and asks the permission.
struct GameReminders : ::testing::Test {
  TestSupport::BootedCore game{"bl-game-reminders"};
  std::shared_ptr<Sdk::LocalNotificationProvider> provider;
  std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
  NotificationManager* manager = nullptr;
  DateTime now;

  void SetUp() override {
    DateTime::SetClock([this] { return now; });
    provider = std::make_shared<Sdk::LocalNotificationProvider>(game.dir);
    provider->SetClock([this] {
      const auto d = now.date();
      return Sdk::LocalDateTime{d.year, d.month, d.day, now.hour(), now.minute(), now.second()};
    });
    Sdk::LocalNotificationProvider::Default() = provider;
  }
  void TearDown() override {
    game.Shutdown();
    Sdk::LocalNotificationProvider::Default() = std::make_shared<Sdk::LocalNotificationProvider>();
    DateTime::SetClock({});
    Engine::Platform::headless = true;
    Engine::Platform::unattended = false;
  }
  void Boot(const DateTime& at) {
    now = at;
    ASSERT_NE(game.Boot(), nullptr);
    manager = Core::instance->_notificationManager;
    ASSERT_NE(manager, nullptr);
    manager->SetRandomSeconds([] { return 0; });
    manager->SetNotifier(notifier);
    manager->fireWhileRunning = true;
    game.app->Frame();  // the frame that schedules
  }
  void RunSeconds(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) game.app->Frame();
  }
  static DateTime Day(int n, int h = 0, int m = 0) {
    return NotificationManager::BaseDateTime().AddDays(n).AddSeconds(h * 3600 + m * 60);
  }
  Engine::UI::Button* DialogButton(const std::string& name) {
    Engine::Object* d = manager->authorizationDialog();
    if (!d) return nullptr;
    Engine::Transform* card = d->transform().GetChild(0);
    for (int i = 0; i < card->childCount(); ++i)
      if (card->GetChild(i)->gameObject().name() == name)
        return card->GetChild(i)->gameObject().GetComponent<Engine::UI::Button>();
    return nullptr;
  }
};

TEST_F(GameReminders, TheRunningGameShowsTheEveningReminderAndHearsTheClick) {
  Boot(Day(1500, 9, 0));
  ASSERT_EQ(provider->Pending().size(), 7u);
  const Sdk::ScheduledNotification second = provider->Pending()[1];  // day 1502 at 18:30
  now = Day(1502, 18, 29);
  RunSeconds(6);
  EXPECT_TRUE(notifier->shown.empty());
  // The first reminder (day 1501, at the launch's 09:00) is long past by now: dropped unshown.
  now = Day(1502, 18, 30);
  RunSeconds(6);
  ASSERT_EQ(notifier->shown.size(), 1u);
  EXPECT_EQ(notifier->shown[0].intentData, second.intentData);
  EXPECT_FALSE(manager->GetRespondedNotificationId());
  // The player clicks it: that is the notification's response.
  notifier->click = second.intentData;
  RunSeconds(6);
  EXPECT_EQ(manager->GetRespondedNotificationId(), second.intentData);
}

TEST_F(GameReminders, ARefusalIsKeptAndSchedulesNothing) {
  Boot(Day(1500, 9, 0));
  ASSERT_EQ(provider->Pending().size(), 7u);
  // Headless, or autoplayed in a window, nobody could answer: nothing is asked.
  for (bool headless : {true, false}) {
    Engine::Platform::headless = headless;
    Engine::Platform::unattended = !headless;
    manager->RequestAuthorization();
    EXPECT_EQ(manager->authorizationDialog(), nullptr) << (headless ? "headless" : "autoplayed in a window");
    EXPECT_EQ(manager->authorization(), NotificationManager::Authorization::NotAsked);
  }

  Engine::Platform::unattended = false;
  manager->RequestAuthorization();
  Engine::UI::Button* refuse = DialogButton("Refuse");
  ASSERT_NE(refuse, nullptr);
  refuse->onClick.Invoke();
  EXPECT_EQ(manager->authorization(), NotificationManager::Authorization::Denied);
  EXPECT_TRUE(provider->Pending().empty()) << "the week already scheduled is cancelled";
  game.app->Frame();
  EXPECT_EQ(manager->authorizationDialog(), nullptr);

  // The next launch, days later, keeps the answer: no week, no question.
  game.Shutdown();
  Boot(Day(1503, 9, 0));
  EXPECT_EQ(manager->authorization(), NotificationManager::Authorization::Denied);
  EXPECT_TRUE(provider->Pending().empty());
  manager->RequestAuthorization();
  EXPECT_EQ(manager->authorizationDialog(), nullptr);
}

TEST_F(GameReminders, AnAllowanceSchedulesTheWeek) {
  Boot(Day(1500, 9, 0));
  provider->CancelAllScheduled();
  Engine::Platform::headless = false;
  manager->RequestAuthorization();
  Engine::UI::Button* allow = DialogButton("Allow");
  ASSERT_NE(allow, nullptr);
  // A later ask while the dialog is open opens no second one.
  Engine::Object* dialog = manager->authorizationDialog();
  manager->RequestAuthorization();
  EXPECT_EQ(manager->authorizationDialog(), dialog);
  Common::user().SetNotificationDays(0);
  allow->onClick.Invoke();
  EXPECT_EQ(manager->authorization(), NotificationManager::Authorization::Granted);
  EXPECT_EQ(provider->Pending().size(), 7u);
}

}  // namespace
