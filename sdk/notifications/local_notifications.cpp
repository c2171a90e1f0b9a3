/*
 * Keeps notification channels and scheduled reminders in one JSON file in the data folder and
 * hands over those whose time has come. The provider holds no copy of the schedule: each change
 * reads the whole file into a State, alters it and writes it back, and Write then passes the
 * remaining times to the optional timer. FireDue takes due reminders out of the file under a lock
 * before showing them, so two processes firing together do not both show one. Times are local
 * wall-clock values, stored as fixed-width text and compared as seconds. A channel has to be
 * registered before a reminder for it is accepted.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/core.h"
#include "engine/platform.h"
#include "sdk/notifications/desktop_notifier.h"
#include "sdk/notifications/notification_provider.h"
#include "sdk/notifications/reminder_timer.h"

namespace Sdk {

namespace {
using Json = nlohmann::ordered_json;

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must already be 1 to 12, as it indexes the table directly.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

const char* ImportanceName(NotificationImportance i) {
  switch (i) {
    case NotificationImportance::None: return "None";
    case NotificationImportance::Low: return "Low";
    case NotificationImportance::Default: return "Default";
    case NotificationImportance::High: return "High";
  }
  // Reached only by a value outside the enum, for instance one made by a cast.
  return "Default";
}
// Must accept the spellings ImportanceName writes. Unknown or missing text becomes Default, so an
// odd entry does not cost the whole channel.
NotificationImportance ParseImportance(const std::string& s) {
  if (s == "None") return NotificationImportance::None;
  if (s == "Low") return NotificationImportance::Low;
  if (s == "High") return NotificationImportance::High;
  return NotificationImportance::Default;
}
const char* VisibilityName(LockScreenVisibility v) {
  switch (v) {
    case LockScreenVisibility::Secret: return "Secret";
    case LockScreenVisibility::Private: return "Private";
    case LockScreenVisibility::Public: return "Public";
  }
  return "Private";
}
// The counterpart of VisibilityName; anything unknown falls back to Private, not to the more
// revealing Public.
LockScreenVisibility ParseVisibility(const std::string& s) {
  if (s == "Secret") return LockScreenVisibility::Secret;
  if (s == "Public") return LockScreenVisibility::Public;
  return LockScreenVisibility::Private;
}

// A missing key and a value of another type both give an empty string, so callers can't tell them
// from a stored empty one.
std::string Str(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Only a literal true counts; a missing key, a number or the string "true" reads as false.
bool Flag(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// The keys are the file format and must match those ChannelFromJson looks up; a key renamed on one
// side alone would silently read back as a default.
Json ToJson(const NotificationChannel& c) {
  Json pattern = Json::array();
  for (long v : c.vibrationPattern) pattern.push_back(v);
  return Json{{"id", c.id},
              {"name", c.name},
              {"description", c.description},
              {"importance", ImportanceName(c.importance)},
              {"group", c.group},
              {"canBypassDnd", c.canBypassDnd},
              {"canShowBadge", c.canShowBadge},
              {"enableLights", c.enableLights},
              {"enableVibration", c.enableVibration},
              {"vibrationPattern", pattern},
              {"lockScreenVisibility", VisibilityName(c.lockScreenVisibility)}};
}

// Only the id is required, since reminders refer to a channel by it. Other fields fall back one by
// one, and non-integer vibration entries are skipped.
std::optional<NotificationChannel> ChannelFromJson(const Json& j) {
  if (!j.is_object() || Str(j, "id").empty()) return std::nullopt;
  NotificationChannel c;
  c.id = Str(j, "id");
  c.name = Str(j, "name");
  c.description = Str(j, "description");
  c.importance = ParseImportance(Str(j, "importance"));
  c.group = Str(j, "group");
  c.canBypassDnd = Flag(j, "canBypassDnd");
  c.canShowBadge = Flag(j, "canShowBadge");
  c.enableLights = Flag(j, "enableLights");
  c.enableVibration = Flag(j, "enableVibration");
  if (auto it = j.find("vibrationPattern"); it != j.end() && it->is_array())
    for (const Json& v : *it)
      if (v.is_number_integer()) c.vibrationPattern.push_back(v.get<long>());
  c.lockScreenVisibility = ParseVisibility(Str(j, "lockScreenVisibility"));
  return c;
}

// Note that channelId is stored under "channel"; NotificationFromJson reads the same key.
Json ToJson(const ScheduledNotification& n) {
  return Json{{"fireTime", n.fireTime.ToString()}, {"title", n.title},         {"body", n.body},
              {"smallIcon", n.smallIcon},          {"intentData", n.intentData}, {"channel", n.channelId}};
}

// A reminder without a valid time can't be ordered or fired, so it is rejected; missing texts
// merely stay empty.
std::optional<ScheduledNotification> NotificationFromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto fire = LocalDateTime::Parse(Str(j, "fireTime"));
  if (!fire) return std::nullopt;
  ScheduledNotification n;
  n.fireTime = *fire;
  n.title = Str(j, "title");
  n.body = Str(j, "body");
  n.smallIcon = Str(j, "smallIcon");
  n.intentData = Str(j, "intentData");
  n.channelId = Str(j, "channel");
  return n;
}
}  // namespace

// Zero padding makes the text 19 characters long for years up to 9999, as in "2024-03-05
// 18:30:00", which is the length Parse insists on.
std::string LocalDateTime::ToString() const {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

// Wants exactly six conversions: the extra %c catches leftover text. "2024-3-5 8:30:00xxx" has 19
// characters too, but the x makes a seventh conversion and it is refused.
std::optional<LocalDateTime> LocalDateTime::Parse(const std::string& text) {
  LocalDateTime t;
  char tail = 0;
  if (text.size() != 19 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                  &t.second, &tail) != 6)
    return std::nullopt;
  // The month is checked before DaysInMonth is called, which would otherwise index outside its
  // table. 2023-02-29 fails here, 2024-02-29 passes.
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
      t.second < 0 || t.second > 59)
    return std::nullopt;
  return t;
}

// Years are counted from March, which puts the leap day last and lets one formula give the days
// before each month. For 2024-03-05: era 5, yoe 24, mp 0, doy 4, so days is 730485 + 8760 + 6 - 0
// + 4 = 739255. The year must be at least 1, as the divisions don't handle a negative y. No time
// zone enters, so results are meant for comparing and subtracting among themselves.
int64_t LocalDateTime::Seconds() const {
  // Days from civil (proleptic Gregorian), counted from 0001-01-01.
  int y = year - (month <= 2 ? 1 : 0);
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t days = int64_t(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalDateTime::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_sec may be 60 in a leap second; capping it at 59 keeps the value within what Parse accepts.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59)};
}

LocalNotificationProvider::LocalNotificationProvider(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

// Looked up at each call rather than stored, so with no folder of its own the provider follows the
// platform path even if that is set after construction.
std::string LocalNotificationProvider::DataFolder() const {
  return dataFolder_.empty() ? Engine::Platform::dataPath : dataFolder_;
}

// Empty when there is no data folder; Read, Write and FireDue each test for that before touching
// the disk.
std::string LocalNotificationProvider::FilePath() const {
  const std::string folder = DataFolder();
  return folder.empty() ? std::string() : folder + "/" + kFileName;
}

// Builds a timer anew for each use; null when no factory was set or there is no folder.
std::unique_ptr<ReminderTimer> LocalNotificationProvider::Timer() const {
  const std::string folder = DataFolder();
  return timer_ && !folder.empty() ? timer_(folder) : nullptr;
}

// Gives an empty State when there is no folder or no usable file. The callback's result tells Load
// whether a text is acceptable.
LocalNotificationProvider::State LocalNotificationProvider::Read() const {
  State state;
  const std::string path = FilePath();
  if (path.empty()) return state;
  std::string keptAside;
  auto source = Engine::AtomicFile::Load(
      path,
      [&state](const std::string& text) {
        // With exceptions turned off, broken JSON comes back as a discarded value, which is
        // refused here like any text that isn't an object.
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return false;
        State read;
        if (auto it = j.find("channels"); it != j.end() && it->is_array())
          for (const Json& c : *it)
            if (auto channel = ChannelFromJson(c)) read.channels.push_back(*channel);
        if (auto it = j.find("scheduled"); it != j.end() && it->is_array())
          for (const Json& n : *it) {
            if (auto notification = NotificationFromJson(n)) read.pending.push_back(*notification);
            else Engine::Log::Warning("LocalNotificationProvider: skipped an unreadable notification entry");
          }
        // Assigned only after the whole text has been walked, so a refused text leaves nothing
        // half-read in state.
        state = std::move(read);
        return true;
      },
      &keptAside);
  if (!keptAside.empty())
    Engine::Log::Warning("LocalNotificationProvider: the schedule file was damaged; kept aside as " + keptAside +
                         (source == Engine::AtomicFile::Source::None ? ", starting empty" : ", using the last good copy"));
  return state;
}

// Takes its own copy because it prunes and sorts before saving.
void LocalNotificationProvider::Write(State state) const {
  const std::string path = FilePath();
  if (path.empty()) {
    Engine::Log::Warning("LocalNotificationProvider: no data folder; the schedule is not kept");
    return;
  }
  // The file lists what is still to be shown, soonest first; what is too late to show goes.
  const int64_t now = NowLocal().Seconds();
  // Overdue reminders within kStaleSeconds stay in the file, so that a later FireDue can still
  // show them.
  std::erase_if(state.pending,
                [now](const ScheduledNotification& n) { return now - n.fireTime.Seconds() > kStaleSeconds; });
  // Stable, so reminders for the same second keep the order they were in.
  std::stable_sort(state.pending.begin(), state.pending.end(),
                   [](const ScheduledNotification& a, const ScheduledNotification& b) { return a.fireTime < b.fireTime; });
  Json channels = Json::array();
  for (const auto& c : state.channels) channels.push_back(ToJson(c));
  Json scheduled = Json::array();
  for (const auto& n : state.pending) scheduled.push_back(ToJson(n));
  Json j{{"channels", channels}, {"scheduled", scheduled}};
  std::string error;
  if (!Engine::AtomicFile::Write(path, j.dump(2) + "\n", &error)) {
    Engine::Log::Error("LocalNotificationProvider: could not write " + path + ": " + error);
    return;
  }
  // Reached only once the file is saved, so the timer isn't given times from a schedule that
  // failed to save. An empty list is passed on too, which is how it learns that nothing is left.
  if (auto timer = Timer()) {
    std::vector<LocalDateTime> times;
    for (const auto& n : state.pending) times.push_back(n.fireTime);
    timer->Update(times);
  }
}

// Returns each reminder taken out of the schedule, soonest first, including those too late to
// show; with a null notifier they are removed and returned without being shown.
std::vector<ScheduledNotification> LocalNotificationProvider::FireDue(DesktopNotifier* notifier) {
  const std::string path = FilePath();
  if (path.empty()) return {};
  // The game and the timer's run may fire at the same moment: one of them at a time reads,
  // shows and writes back.
  const std::string lockPath = path + ".lock";
  // O_CLOEXEC matters because an flock lasts as long as a descriptor for it is open: a program
  // started meanwhile would otherwise inherit the descriptor and could keep the lock. If opening
  // fails, the work goes on without a lock.
  int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  // Waits until another holder is done; the file is read only after that, so reminders it has
  // already taken out are not seen here.
  if (lock >= 0) ::flock(lock, LOCK_EX);
  State state = Read();
  const int64_t now = NowLocal().Seconds();
  std::vector<ScheduledNotification> due;
  std::erase_if(state.pending, [&](const ScheduledNotification& n) {
    // A reminder due in this very second counts as due.
    if (n.fireTime.Seconds() > now) return false;
    due.push_back(n);
    return true;
  });
  // With nothing due, neither the file nor the timer is touched.
  if (!due.empty()) Write(state);
  // Closing the descriptor releases the lock. Showing comes after it, so a slow notification
  // service doesn't hold up the other process.
  if (lock >= 0) ::close(lock);
  std::stable_sort(due.begin(), due.end(),
                   [](const ScheduledNotification& a, const ScheduledNotification& b) { return a.fireTime < b.fireTime; });
  for (const auto& n : due) {
    if (now - n.fireTime.Seconds() > kStaleSeconds) {
      Engine::Log::Info("LocalNotificationProvider: \"" + n.intentData + "\" of " + n.fireTime.ToString() +
                        " is too late to show; dropped");
      continue;
    }
    if (notifier) notifier->Show(n);
  }
  return due;
}

// Registering an id again replaces the stored settings in place, so repeating it at each start
// adds no duplicates.
void LocalNotificationProvider::RegisterChannel(const NotificationChannel& channel) {
  State state = Read();
  auto it = std::find_if(state.channels.begin(), state.channels.end(),
                         [&channel](const NotificationChannel& c) { return c.id == channel.id; });
  if (it != state.channels.end()) *it = channel;
  else state.channels.push_back(channel);
  Write(std::move(state));
}

// Channels are kept, so new reminders can be scheduled without registering them again.
void LocalNotificationProvider::CancelAllScheduled() {
  State state = Read();
  state.pending.clear();
  Write(std::move(state));
}

// Entries are not compared with those already pending: scheduling the same reminder twice stores
// it twice. One already older than kStaleSeconds is pruned by Write straight away.
void LocalNotificationProvider::Schedule(const ScheduledNotification& notification) {
  State state = Read();
  const bool knownChannel = std::any_of(state.channels.begin(), state.channels.end(),
                                        [&notification](const NotificationChannel& c) { return c.id == notification.channelId; });
  // The system drops a notification for a channel that was never registered.
  if (!knownChannel) {
    Engine::Log::Warning("LocalNotificationProvider: no channel \"" + notification.channelId + "\"; notification \"" +
                         notification.intentData + "\" dropped");
    return;
  }
  state.pending.push_back(notification);
  Write(std::move(state));
}

std::optional<std::string> LocalNotificationProvider::GetLastRespondedIntent() { return responded_; }

std::vector<NotificationChannel> LocalNotificationProvider::Channels() const { return Read().channels; }

// Leaves out reminders whose time has passed, even if the file still holds them for FireDue; only
// the returned list is filtered, nothing is written.
std::vector<ScheduledNotification> LocalNotificationProvider::Pending() const {
  State state = Read();
  const LocalDateTime now = NowLocal();
  std::erase_if(state.pending, [&now](const ScheduledNotification& n) { return n.fireTime < now; });
  return state.pending;
}

// Returns a reference to the shared pointer itself, so a caller can put another provider in its
// place. The local one is built on the first call.
std::shared_ptr<NotificationProvider>& LocalNotificationProvider::Default() {
  static std::shared_ptr<NotificationProvider> provider = [] {
    auto p = std::make_shared<LocalNotificationProvider>();
    // The user's timer, if they installed one for this data folder.
    p->SetTimer([](const std::string& folder) { return std::make_unique<ReminderTimer>(ReminderTimer::ForUser(folder)); });
    return p;
  }();
  return provider;
}

}  // namespace Sdk
