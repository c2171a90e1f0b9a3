// Daily reminders: the week scheduled at the first launch, the top-up after the background, the
// message rotation and language, and the local schedule file that survives damage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/support/booted_core.h"
#include "data/date_time.h"
#include "data/file_writer.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/platform.h"
#include "presentation/localization_manager.h"
#include "sdk/notifications/notification_provider.h"
#include "services/notification_manager.h"
#include "common/common.h"
#include "core/core.h"

using namespace Bayline;
using Bayline::Data::DateTime;
using Bayline::Notification::MessageData;
using Bayline::Notification::MessageDataBundle;
using Bayline::Notification::NotificationManager;
namespace fs = std::filesystem;

namespace {

constexpr int kMessages = 10;  // per language in the shipped bundles

// Runs the booted core against a clock and a schedule file that the test controls. Moving now
// moves the time for both the game and the provider, and the same provider serves across
// relaunches, so reminders set in one launch are still there in the next.
struct Notifications : ::testing::Test {
  TestSupport::BootedCore game{"bl-notify"};
  // These two are references into game, which must therefore stay declared above them.
  std::string& dir = game.dir;
  std::unique_ptr<Engine::App>& app = game.app;
  std::shared_ptr<Sdk::LocalNotificationProvider> provider;
  NotificationManager* manager = nullptr;
  DateTime now;

  void SetUp() override {
    // Both clocks read now at the time of the call, so a test can change the date without setting
    // them again.
    DateTime::SetClock([this] { return now; });
    provider = std::make_shared<Sdk::LocalNotificationProvider>(dir);
    provider->SetClock([this] {
      const auto d = now.date();
      return Sdk::LocalDateTime{d.year, d.month, d.day, now.hour(), now.minute(), now.second()};
    });
  }
  void TearDown() override {
    // The core goes first, while the provider and the clock it uses are still in place. Afterwards
    // the shared provider and the clock are replaced, because both hold on to this fixture through
    // their lambdas.
    Shutdown();
    Sdk::LocalNotificationProvider::Default() = std::make_shared<Sdk::LocalNotificationProvider>();
    Engine::Platform::OverrideLanguage(Engine::SystemLanguage::Unknown);
    DateTime::SetClock({});
  }
  /// Boots the core and a manager at `launch`, and runs the frame that schedules.
  void Launch(const DateTime& launch) {
    // The time must be set before booting, since the launch date decides what gets scheduled.
    now = launch;
    // The core's own manager schedules, through the test's provider.
    Sdk::LocalNotificationProvider::Default() = provider;
    Core* core = game.Boot();
    ASSERT_NE(core, nullptr);
    manager = core->_notificationManager;
    ASSERT_NE(manager, nullptr);
    // Fixes the drawn seconds at 42, so a tuned reminder fires at exactly 18:30:42. This has to
    // come before the frame below, which does the scheduling.
    manager->SetRandomSeconds([] { return 42; });
    app->Frame();
  }
  // The manager belongs to the core, so the pointer is dropped along with it. Tests call this
  // before Launch and TearDown calls it again, so it must bear being called with nothing running.
  void Shutdown() {
    game.Shutdown();
    manager = nullptr;
  }
  // Days are counted from the manager's base date. Day(1501, 18, 30, 42) is that date plus 1501
  // days and 66642 seconds.
  static DateTime Day(int dayNumber, int h = 0, int m = 0, int s = 0) {
    return NotificationManager::BaseDateTime().AddDays(dayNumber).AddSeconds(h * 3600 + m * 60 + s);
  }
  static Sdk::LocalDateTime Local(const DateTime& t) {
    const auto d = t.date();
    return {d.year, d.month, d.day, t.hour(), t.minute(), t.second()};
  }
  std::string MessageIdFor(int dayNumber) const {
    char buf[16];
    // The user's group shifts the rotation, and the day number moves it on by one message a day.
    // For group 3 on day 1501, 1504 % 10 is 4, and adding 1 gives daily_05.
    std::snprintf(buf, sizeof buf, "daily_%02d", (Common::user().userGroup() + dayNumber) % kMessages + 1);
    return buf;
  }
  /// Pending notifications by calendar day; fails on a second one the same day.
  std::map<std::string, Sdk::ScheduledNotification> ByDay() const {
    std::map<std::string, Sdk::ScheduledNotification> out;
    for (const auto& n : provider->Pending()) {
      // The first ten characters of the time are its date, as in 2024-03-05.
      std::string day = n.fireTime.ToString().substr(0, 10);
      EXPECT_FALSE(out.count(day)) << "two notifications on " << day;
      out[day] = n;
    }
    return out;
  }
};

TEST_F(Notifications, FirstLaunchSchedulesTheComingWeek) {
  // Something left over from an earlier install is cleared by the first schedule.
  Sdk::NotificationChannel channel;
  // The channel has to be registered before the stale reminder is added, because a notification
  // for an unknown channel is dropped.
  channel.id = "default";
  provider->RegisterChannel(channel);
  provider->Schedule({"old", "old", Local(Day(1600)), "", "stale", "default"});

  Launch(Day(1500, 10, 15, 20));
  // The horizon is the last day covered: launch day 1500 plus 7.
  EXPECT_EQ(Common::user().notificationDays(), 1507);
  auto pending = provider->Pending();
  // The stale reminder for day 1600 is still in the future, so an eighth entry would show that it
  // had not been cleared.
  ASSERT_EQ(pending.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const auto& n = pending[size_t(i)];
    // The first reminder of a new player comes a day after the first launch, the rest at 18:30
    // plus the drawn seconds.
    const DateTime expected = i == 0 ? Day(1501, 10, 15, 20) : Day(1501 + i, 18, 30, 42);
    EXPECT_EQ(n.fireTime, Local(expected)) << n.fireTime.ToString();
    EXPECT_EQ(n.intentData, MessageIdFor(1501 + i));
    EXPECT_EQ(n.channelId, "default");
    EXPECT_EQ(n.smallIcon, "bl_notification_icon");
    EXPECT_FALSE(n.title.empty());
    EXPECT_FALSE(n.body.empty());
  }
  auto channels = provider->Channels();
  // Still one channel: the manager registers the same id, "default", and its name and description
  // take the place of the bare entry above.
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].name, "Bay Line Channel");
  EXPECT_EQ(channels[0].description, "Generic notifications");
  EXPECT_EQ(channels[0].importance, Sdk::NotificationImportance::High);
  EXPECT_EQ(channels[0].lockScreenVisibility, Sdk::LockScreenVisibility::Private);
  EXPECT_FALSE(channels[0].enableVibration || channels[0].enableLights || channels[0].canShowBadge ||
               channels[0].canBypassDnd);

  // The record was saved with the new horizon.
  Shutdown();
  EXPECT_EQ(Common::user().notificationDays(), 1507);
}

TEST_F(Notifications, ResumesTopUpOnlyTheMissingDays) {
  Launch(Day(1500, 9, 0, 0));
  // Leaving and coming back the same day changes nothing.
  manager->OnApplicationPause(true);
  manager->OnApplicationPause(false);
  // The same work is asked for once more without a pause, and must also find nothing to add.
  manager->OnLaunchOrResume();
  EXPECT_EQ(provider->Pending().size(), 7u);

  // Three days later: days 1508 to 1510 join, nothing earlier is touched or repeated.
  now = Day(1503, 20, 0, 0);
  manager->OnApplicationPause(false);
  // Day 1503 plus 7. The days up to 1507 were covered already, so three new ones are added.
  EXPECT_EQ(Common::user().notificationDays(), 1510);
  auto days = ByDay();
  ASSERT_EQ(days.size(), 7u);  // day 1503's reminder (18:30) has been shown by 20:00
  for (int d = 1504; d <= 1510; ++d) {
    SCOPED_TRACE(d);
    auto key = Local(Day(d)).ToString().substr(0, 10);
    ASSERT_TRUE(days.count(key));
    EXPECT_EQ(days[key].intentData, MessageIdFor(d)) << "the rotation follows the day number";
    EXPECT_EQ(days[key].fireTime, Local(Day(d, 18, 30, 42)));
  }

  // A relaunch later that day schedules nothing new either.
  Shutdown();
  // The horizon of 1510 has to come back from the saved record here. Had it been lost, this launch
  // would look like a first one and its reminders would be set anew.
  Launch(Day(1503, 21, 0, 0));
  EXPECT_EQ(ByDay().size(), 7u);
}

TEST_F(Notifications, AfterTwentyDaysAwayOnlyTheComingWeekIsCovered) {
  Launch(Day(1500, 12, 0, 0));
  Shutdown();
  Launch(Day(1527, 8, 0, 0));  // scheduled until 1507, twenty days ago
  // The new horizon counts from today, 1527 plus 7, and not from the old one. The days from 1508
  // to 1527 are past and get no reminder.
  EXPECT_EQ(Common::user().notificationDays(), 1534);
  auto days = ByDay();
  ASSERT_EQ(days.size(), 7u);
  for (int d = 1528; d <= 1534; ++d) {
    auto key = Local(Day(d)).ToString().substr(0, 10);
    ASSERT_TRUE(days.count(key)) << d;
    EXPECT_EQ(days[key].fireTime, Local(Day(d, 18, 30, 42))) << "not a first schedule: the tuned time";
    EXPECT_EQ(days[key].intentData, MessageIdFor(d));
  }
}

TEST_F(Notifications, ADateSetBackDoesNotSilenceRemindersForMonths) {
  Launch(Day(1800, 12, 0, 0));  // the clock ran a year ahead
  Shutdown();
  // The saved horizon is now 1807, far beyond the coming week. Taken at its word, it would mean no
  // new reminder until the calendar caught up, so the schedule has to start again.
  Launch(Day(1500, 12, 0, 0));  // and was set right again
  EXPECT_EQ(Common::user().notificationDays(), 1507);
  auto pending = provider->Pending();
  // The old reminders for days 1801 to 1807 are still ahead of the corrected clock, so a count of
  // seven also shows that they were removed.
  ASSERT_EQ(pending.size(), 7u);
  // The schedule starts over as for a new player: the first reminder comes one day after the
  // launch, at its hour, and the others at the tuned time.
  EXPECT_EQ(pending.front().fireTime, Local(Day(1501, 12, 0, 0)));
  EXPECT_EQ(pending.back().fireTime, Local(Day(1507, 18, 30, 42)));
}

TEST_F(Notifications, MessagesAreInTheDeviceLanguage) {
  struct Case {
    Engine::SystemLanguage lang;
    const char* code;
  };
  for (const Case& c : {Case{Engine::SystemLanguage::English, "en"}, Case{Engine::SystemLanguage::Japanese, "ja"},
                        Case{Engine::SystemLanguage::ChineseSimplified, "cn"}}) {
    SCOPED_TRACE(c.code);
    Engine::Platform::OverrideLanguage(c.lang);
    // The core keeps its data in this folder, so it is shut down before the folder is emptied. The
    // empty folder then makes each language a first launch.
    Shutdown();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Launch(Day(1500, 12, 0, 0));
    // A second manager, made under the same language, loads the expected messages independently of
    // the ones the core used.
    Localization::LocalizationManager loc;
    auto json = loc.LoadNotificationMessages();
    ASSERT_TRUE(json);
    auto bundle = MessageDataBundle::FromJson(*json);
    ASSERT_TRUE(bundle);
    ASSERT_EQ(bundle->_messages.size(), size_t(kMessages));
    std::map<std::string, MessageData> byId;
    for (const auto& m : bundle->_messages) byId[m.id()] = m;
    auto pending = provider->Pending();
    ASSERT_EQ(pending.size(), 7u);
    for (const auto& n : pending) {
      // Checked first, because the map lookups below would quietly insert an empty message for an
      // unknown id.
      ASSERT_TRUE(byId.count(n.intentData)) << n.intentData;
      EXPECT_EQ(n.title, byId[n.intentData].title());
      EXPECT_EQ(n.body, byId[n.intentData].body());
    }
  }
}

TEST(NotificationMessages, ShippedBundlesShareTheirIdsAndDisabledIdsLeaveTheRotation) {
  std::vector<std::string> ids;
  for (const char* code : {"en", "ja", "cn"}) {
    auto json = Engine::Resources::LoadJson(std::string("Notification/") + code);
    ASSERT_TRUE(json) << code;
    auto bundle = MessageDataBundle::FromJson(*json);
    ASSERT_TRUE(bundle) << code;
    std::vector<std::string> these;
    for (const auto& m : bundle->_messages) these.push_back(m.id());
    if (ids.empty()) ids = these;
    // Whole lists are compared, so the order counts too. The rotation picks by position, and a
    // different order would give a player another message after a change of language.
    EXPECT_EQ(these, ids) << code << " rotates through other messages";
  }
  auto bundle = *MessageDataBundle::FromJson(*Engine::Resources::LoadJson("Notification/en"));
  EXPECT_EQ(bundle.GetMessagesForScheduling(std::set<std::string>{""}).size(), size_t(kMessages));
  // Two of the three ids exist and leave the rotation, so eight messages remain; the unknown one
  // changes nothing.
  auto kept = bundle.GetMessagesForScheduling(std::set<std::string>{"daily_02", "daily_07", "nope"});
  ASSERT_EQ(kept.size(), size_t(kMessages - 2));
  for (const auto& m : kept) EXPECT_TRUE(m.id() != "daily_02" && m.id() != "daily_07");

  // Entries missing a text are skipped; a document of another shape is no bundle.
  auto partial = MessageDataBundle::FromJson(nlohmann::json::parse(
      R"({"_messages":[{"id":"a","title":"T","body":"B"},{"id":"b","title":"T"},7,{"title":"x","body":"y"}]})"));
  ASSERT_TRUE(partial);
  // Entry "b" has no body, 7 is not an object and the last entry has no id, which leaves "a"
  // alone.
  ASSERT_EQ(partial->_messages.size(), 1u);
  EXPECT_EQ(partial->_messages[0].id(), "a");
  // Here the document itself is a list; in the next case "_messages" is an object where a list is
  // needed.
  EXPECT_FALSE(MessageDataBundle::FromJson(nlohmann::json::parse("[1,2]")));
  EXPECT_FALSE(MessageDataBundle::FromJson(nlohmann::json::parse(R"({"_messages":{}})")));
}

TEST_F(Notifications, DamagedScheduleFileIsKeptAsideAndTheWeekRescheduled) {
  // Three kinds of damage: JSON cut off in the middle, bytes that are not JSON, and valid JSON of
  // the wrong shape, which a check for syntax alone would let through.
  for (const char* damage : {"{\"channels\": [{\"id\": \"default\"", "\x01\x02garbage", "[]"}) {
    SCOPED_TRACE(damage);
    Shutdown();
    // Emptying the folder on every pass means that the kept copy gets the number 1 again.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the damage is on disk before
    // the launch reads it.
    std::ofstream(dir + "/local_notifications.json") << damage;
    Launch(Day(1500, 12, 0, 0));
    EXPECT_EQ(provider->Pending().size(), 7u);
    // The file is whole again, and the damaged one was kept for a look.
    std::ifstream in(dir + "/local_notifications.json");
    // With exceptions turned off, a failed parse returns a discarded value, which the next line
    // can test.
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["scheduled"].size(), 7u);
    EXPECT_TRUE(fs::exists(dir + "/local_notifications.json.bad-1"));
  }
}

TEST_F(Notifications, ScheduleFileEntriesThatDoNotReadAreSkipped) {
  std::ofstream(dir + "/local_notifications.json") << R"({
    "channels": [{"id": "default"}, {"name": "no id"}],
    "scheduled": [
      {"fireTime": "2030-01-02 18:30:00", "title": "ok", "intentData": "a", "channel": "default"},
      {"fireTime": "2030-02-30 18:30:00", "title": "no such day"},
      {"fireTime": "tomorrow", "title": "not a time"},
      {"title": "no time"}, 5
    ]})";
  now = DateTime::FromLocal(2030, 1, 1);
  auto pending = provider->Pending();
  // Of the five entries, one names a 30th of February, one has a time that is not a date, one has
  // no time and one is a bare number. The first alone can be read.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].title, "ok");
  // The entry without an id is skipped, since notifications refer to their channel by it.
  EXPECT_EQ(provider->Channels().size(), 1u);
  // A notification for a channel nobody registered is dropped, as the system does.
  provider->Schedule({"t", "b", {2030, 1, 3, 9, 0, 0}, "", "x", "other"});
  EXPECT_EQ(provider->Pending().size(), 1u);
  // Past notifications have been shown.
  now = DateTime::FromLocal(2030, 1, 3);
  // The clock now stands at midnight on the 3rd, after the remaining reminder's time of 18:30 on
  // the 2nd.
  EXPECT_TRUE(provider->Pending().empty());
}

TEST(LocalDateTime, ReadsOnlyRealTimes) {
  EXPECT_EQ(Sdk::LocalDateTime::Parse("2024-02-29 23:59:59"), (Sdk::LocalDateTime{2024, 2, 29, 23, 59, 59}));
  // In order: a 29th of February outside a leap year, month 13, hour 24, missing seconds, a
  // trailing character, no text at all, and year, month and day of which the year is zero.
  for (const char* bad : {"2023-02-29 10:00:00", "2024-13-01 10:00:00", "2024-01-01 24:00:00", "2024-01-01 10:00",
                          "2024-01-01 10:00:00x", "", "0000-01-01 00:00:00"})
    EXPECT_FALSE(Sdk::LocalDateTime::Parse(bad)) << bad;
  // Single digits are padded with a zero, which keeps the date ten characters long for code that
  // cuts it out.
  EXPECT_EQ((Sdk::LocalDateTime{2024, 3, 5, 8, 7, 6}).ToString(), "2024-03-05 08:07:06");
}

TEST_F(Notifications, TappedNotificationIdIsHandedBack) {
  Launch(Day(1500, 12, 0, 0));
  // Before any tap there is no id to return; after Respond, the id comes back exactly as the
  // notification carried it.
  EXPECT_FALSE(manager->GetRespondedNotificationId());
  provider->Respond("daily_03");
  EXPECT_EQ(manager->GetRespondedNotificationId(), "daily_03");
  EXPECT_TRUE(manager->notificationEnabled());
}

}  // namespace
