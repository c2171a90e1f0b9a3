#pragma once
// A systemd user timer that shows the reminders while the game is not running: at each fire
// time of the schedule it runs `bayline notifications fire-due`, which shows what is due and
// takes it off the schedule. The timer exists only once someone installs it
// (`bayline notifications install-timer`); from then on every change of the schedule rewrites
// its times and asks systemd to read them again. It serves one data folder, named in its file,
// so a run on any other folder (every test's temporary one) leaves it alone.
#include <functional>
#include <string>
#include <vector>

#include "sdk/notifications/notification_provider.h"

namespace Sdk {

class ReminderTimer {
 public:
  static constexpr const char* kUnitName = "bayline-reminders";
  using Runner = std::function<bool(const std::vector<std::string>& argv)>;

  /// `unitFolder`: where user units live; `executable` and `dataFolder`: what the service runs.
  ReminderTimer(std::string unitFolder, std::string executable, std::string dataFolder);
  /// $XDG_CONFIG_HOME/systemd/user (else ~/.config/systemd/user), this executable, `dataFolder`.
  static ReminderTimer ForUser(const std::string& dataFolder);

  /// Replaces how systemctl is run (default: run and waited for; false when it failed).
  void SetRunner(Runner runner) { runner_ = std::move(runner); }

  /// Writes both units for `times`, reloads systemd and starts the timer.
  bool Install(const std::vector<LocalDateTime>& times);
  /// Stops the timer and removes both units.
  bool Uninstall();
  /// The timer is installed, for this data folder.
  bool Installed() const;
  /// Rewrites the timer's times when it is installed; does nothing otherwise.
  void Update(const std::vector<LocalDateTime>& times);

  std::string TimerPath() const;
  std::string ServicePath() const;
  std::string TimerText(const std::vector<LocalDateTime>& times) const;
  std::string ServiceText() const;

 private:
  bool Run(const std::vector<std::string>& argv) const;
  std::string unitFolder_, executable_, dataFolder_;
  Runner runner_;
};

}  // namespace Sdk
