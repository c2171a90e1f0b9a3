/*
 * Shows, lists and schedules the daily reminders without starting the game's own loop. Each
 * command first settles the data folder through DataFolder, then opens a notification provider or
 * a reminder timer on it, so they all work on the schedule of the same --data-dir.
 * FireDueNotifications can also wait for a click and launch the game as a separate process,
 * handing over the folder and the clicked reminder.
 */
#include "app/notifications_cli.h"

#include <spawn.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core.h"
#include "engine/platform.h"
#include "sdk/notifications/desktop_notifier.h"
#include "sdk/notifications/notification_provider.h"
#include "sdk/notifications/reminder_timer.h"

extern char** environ;

namespace Bayline::App {

namespace {
// Also sets the global data path, so engine code that reads it agrees with the folder returned.
std::string DataFolder(const Options& opt) {
  Engine::Platform::dataPath = opt.dataDir.empty() ? Engine::Platform::DefaultDataPath() : opt.dataDir;
  return Engine::Platform::dataPath;
}

// Starts the game on its own, in a new session, so it outlives this run (and the timer's unit).
bool StartGame(const std::string& dataFolder, const std::string& intent) {
  std::error_code ec;
  // The link leads to the running executable, so the click starts this same build.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) exe = "bayline";
  std::vector<std::string> argv = {exe, "--data-dir", dataFolder, "--notification-response", intent};
  // These pointers refer to the strings in argv, which must stay unchanged until the spawn. The
  // list has to end with a null pointer.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // The child inherits this environment. A zero result means only that it was started: nobody
  // waits for it or reads its status.
  const int rc = posix_spawn(&pid, exe.c_str(), nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}
}  // namespace

int FireDueNotifications(const NotificationsOptions& notifications, const Options& opt) {
  const std::string folder = DataFolder(opt);
  Sdk::LocalNotificationProvider provider(folder);
  provider.SetTimer([](const std::string& f) { return std::make_unique<Sdk::ReminderTimer>(Sdk::ReminderTimer::ForUser(f)); });
  std::unique_ptr<Sdk::DesktopNotifier> notifier = Sdk::MakeFreedesktopNotifier();
  const auto due = provider.FireDue(notifier.get());
  if (due.empty()) std::printf("nothing due\n");
  for (const auto& n : due) std::printf("due %s  %s: %s  (%s)\n", n.fireTime.ToString().c_str(), n.title.c_str(),
                                        n.body.c_str(), n.intentData.c_str());
  // The wait below can last minutes, so the lines are pushed out first for anyone reading through
  // a pipe.
  std::fflush(stdout);
  // With no wait asked for, or no notification open, there is no click to wait for.
  if (notifications.waitSeconds <= 0 || notifier->open() == 0) return 0;
  // The wait is passed in milliseconds: 600 seconds become 600000. No click in that time is a
  // normal end, with status 0.
  if (std::optional<std::string> tapped = notifier->WaitForTap(notifications.waitSeconds * 1000)) {
    std::printf("clicked %s: starting the game\n", tapped->c_str());
    if (!StartGame(folder, *tapped)) {
      Engine::Log::Error("notifications fire-due: cannot start the game");
      return 1;
    }
  }
  return 0;
}

int ListNotifications(const Options& opt) {
  Sdk::LocalNotificationProvider provider(DataFolder(opt));
  const auto pending = provider.Pending();
  if (pending.empty()) std::printf("no reminder scheduled\n");
  for (const auto& n : pending)
    std::printf("%s  %s: %s  (%s)\n", n.fireTime.ToString().c_str(), n.title.c_str(), n.body.c_str(), n.intentData.c_str());
  return 0;
}

int InstallReminderTimer(const Options& opt) {
  const std::string folder = DataFolder(opt);
  // The folder may not exist yet if the game has never run, and failing to make it is status 2,
  // apart from 1 for a failed install.
  if (!Engine::AtomicFile::MakeDirs(folder)) {
    Engine::Log::Error("cannot create the data folder " + folder);
    return 2;
  }
  Sdk::LocalNotificationProvider provider(folder);
  // The timer gets the times pending now, and an empty schedule is still installed, with 0 times.
  std::vector<Sdk::LocalDateTime> times;
  for (const auto& n : provider.Pending()) times.push_back(n.fireTime);
  Sdk::ReminderTimer timer = Sdk::ReminderTimer::ForUser(folder);
  if (!timer.Install(times)) return 1;
  std::printf("installed %s (%zu reminder times) for %s\n", timer.TimerPath().c_str(), times.size(), folder.c_str());
  return 0;
}

int RemoveReminderTimer(const Options& opt) {
  Sdk::ReminderTimer timer = Sdk::ReminderTimer::ForUser(DataFolder(opt));
  // Nothing to remove counts as success, so the command can be repeated.
  if (!timer.Installed()) {
    std::printf("no reminder timer for this data folder\n");
    return 0;
  }
  return timer.Uninstall() ? 0 : 1;
}

}  // namespace Bayline::App
