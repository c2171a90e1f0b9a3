#pragma once
// `bayline notifications ...`: the daily reminders outside the game. `fire-due` shows what is
// due and takes it off the schedule (the systemd timer runs it); a click on a reminder it showed
// starts the game, which reports the click as the notification's response.
#include <string>

#include "app/run.h"

namespace Bayline::App {

struct NotificationsOptions {
  /// How long fire-due waits for a click on what it showed (0: it does not wait).
  int waitSeconds = 600;
};

int FireDueNotifications(const NotificationsOptions& notifications, const Options& options);
/// Prints the schedule, soonest first.
int ListNotifications(const Options& options);
/// Writes the systemd user timer for this data folder and starts it; remove-timer undoes it.
int InstallReminderTimer(const Options& options);
int RemoveReminderTimer(const Options& options);

}  // namespace Bayline::App
