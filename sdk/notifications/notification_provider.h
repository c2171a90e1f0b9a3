#pragma once
// The device's local-notification service. A phone build binds the system's scheduler here; the
// desktop build keeps the schedule in a JSON file in the data folder (LocalNotificationProvider),
// so anyone can read which reminders would be shown and when.
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Sdk {

/// A wall-clock date-time on the device, as notification schedulers take it.
struct LocalDateTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  auto operator<=>(const LocalDateTime&) const = default;
  /// "2024-03-05 18:30:12".
  std::string ToString() const;
  /// Reads ToString's form; nothing for anything else (including impossible dates).
  static std::optional<LocalDateTime> Parse(const std::string& text);
  /// The device's current local time.
  static LocalDateTime Now();
  /// Seconds from 0001-01-01 00:00:00 on this wall clock (for differences between two times).
  int64_t Seconds() const;
};

enum class NotificationImportance { None, Low, Default, High };
enum class LockScreenVisibility { Secret, Private, Public };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  std::string group;  // empty: no group
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  std::vector<long> vibrationPattern;  // empty: none
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct ScheduledNotification {
  std::string title;
  std::string body;
  LocalDateTime fireTime;
  std::string smallIcon;
  /// Handed back to the application when the player taps the notification.
  std::string intentData;
  std::string channelId;
};

class NotificationProvider {
 public:
  virtual ~NotificationProvider() = default;
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  /// Cancels every notification of this application that has not been shown yet.
  virtual void CancelAllScheduled() = 0;
  virtual void Schedule(const ScheduledNotification& notification) = 0;
  /// The intent data of the notification whose tap opened the application, if any.
  virtual std::optional<std::string> GetLastRespondedIntent() = 0;
};

class DesktopNotifier;
class ReminderTimer;

/// Keeps the channels and the pending notifications in "local_notifications.json" in the data
/// folder. Every operation reads the file and writes it back whole and atomically, so the file
/// is always the schedule. A damaged file is kept aside and the schedule starts empty.
///
/// The desktop shows a notification when FireDue runs at or after its time: the running game
/// calls it every few seconds, and while the game is not running the systemd user timer (once
/// installed, sdk/notifications/reminder_timer.h) runs `bayline notifications fire-due`. A
/// notification more than kStaleSeconds overdue is dropped unshown (a reminder of yesterday
/// evening is no reminder), and one that nobody showed is dropped at the next write after that.
class LocalNotificationProvider : public NotificationProvider {
 public:
  static constexpr const char* kFileName = "local_notifications.json";
  static constexpr int64_t kStaleSeconds = 12 * 3600;

  /// `dataFolder` empty: Engine::Platform::dataPath at the time of each operation.
  explicit LocalNotificationProvider(std::string dataFolder = {});

  void RegisterChannel(const NotificationChannel& channel) override;
  void CancelAllScheduled() override;
  void Schedule(const ScheduledNotification& notification) override;
  std::optional<std::string> GetLastRespondedIntent() override;

  /// What the file holds now: the channels and the notifications not yet shown, by fire time.
  std::vector<NotificationChannel> Channels() const;
  std::vector<ScheduledNotification> Pending() const;
  /// The player tapped the notification with this intent (the debug console, tests).
  void Respond(std::string intentData) { responded_ = std::move(intentData); }
  /// Replaces the clock deciding which notifications are due (empty: the device's).
  void SetClock(std::function<LocalDateTime()> clock) { clock_ = std::move(clock); }
  std::string FilePath() const;

  /// Shows every notification that is due through `notifier` (none: nothing is shown) and takes
  /// them off the schedule; returns them, oldest first. Those overdue by more than
  /// kStaleSeconds are taken off without being shown. Two processes firing at once show each
  /// notification once (the file is locked meanwhile).
  std::vector<ScheduledNotification> FireDue(DesktopNotifier* notifier);
  /// The systemd timer kept in step with the schedule, for the data folder in use (none: no
  /// timer). The default provider looks for the user's installed timer.
  void SetTimer(std::function<std::unique_ptr<ReminderTimer>(const std::string& dataFolder)> timer) {
    timer_ = std::move(timer);
  }
  /// The timer for the data folder in use, or nullptr.
  std::unique_ptr<ReminderTimer> Timer() const;

  /// The provider the game uses unless a test or a phone build installs another.
  static std::shared_ptr<NotificationProvider>& Default();

 private:
  struct State {
    std::vector<NotificationChannel> channels;
    std::vector<ScheduledNotification> pending;
  };
  State Read() const;
  void Write(State state) const;
  LocalDateTime NowLocal() const { return clock_ ? clock_() : LocalDateTime::Now(); }

  std::string DataFolder() const;

  std::string dataFolder_;
  std::function<LocalDateTime()> clock_;
  std::function<std::unique_ptr<ReminderTimer>(const std::string&)> timer_;
  std::optional<std::string> responded_;
};

}  // namespace Sdk
