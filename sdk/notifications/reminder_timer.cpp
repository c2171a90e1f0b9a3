/*
 * Writes, updates and removes a pair of systemd user units: a timer holding the fire times, and
 * the one-shot service it starts. Both files carry a comment line naming the data folder, and
 * Installed looks for that line in the timer file to tell whether the units serve this object's
 * folder. Install writes both files and enables the timer, while Update rewrites only the timer
 * file, and only when Installed says yes. Each systemctl call goes through Run, which uses the
 * injected runner if there is one and otherwise spawns the program and waits for it.
 */
#include "sdk/notifications/reminder_timer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core.h"

extern char** environ;

namespace Sdk {

namespace {
namespace fs = std::filesystem;

// Quoting for a systemd command line: every argument in double quotes, with \ and " escaped.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Installed compares whole lines with this text, so changing the wording makes timers already on
// disk look foreign, and Update then leaves them alone.
std::string DataFolderLine(const std::string& folder) { return "# data folder: " + folder; }
}  // namespace

ReminderTimer::ReminderTimer(std::string unitFolder, std::string executable, std::string dataFolder)
    : unitFolder_(std::move(unitFolder)), executable_(std::move(executable)), dataFolder_(std::move(dataFolder)) {}

ReminderTimer ReminderTimer::ForUser(const std::string& dataFolder) {
  // A variable that is set but empty counts as unset. With neither usable, the unit folder ends up
  // empty, which Installed answers with false and Install refuses.
  std::string config;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) config = x;
  else if (const char* home = std::getenv("HOME"); home && *home) config = std::string(home) + "/.config";
  std::error_code ec;
  // The link names the running binary by its full path; if it cannot be read, the bare program
  // name goes into the service instead.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ReminderTimer(config.empty() ? std::string() : config + "/systemd/user", ec ? "bayline" : exe.string(),
                       dataFolder);
}

std::string ReminderTimer::TimerPath() const { return unitFolder_ + "/" + kUnitName + ".timer"; }
std::string ReminderTimer::ServicePath() const { return unitFolder_ + "/" + kUnitName + ".service"; }

std::string ReminderTimer::TimerText(const std::vector<LocalDateTime>& times) const {
  std::ostringstream out;
  out << "# Written by Bay Line: its daily reminders. Rewritten whenever the schedule changes.\n"
      << DataFolderLine(dataFolder_) << "\n"
      << "[Unit]\nDescription=Bay Line reminders\n\n[Timer]\n"
      // A daily look keeps the timer valid with an empty schedule, and catches a missed time.
      << "OnCalendar=daily\n";
  // Repeated OnCalendar lines add up, so the timer fires at each of them, for example
  // "OnCalendar=2024-03-05 18:30:12".
  for (const LocalDateTime& t : times) out << "OnCalendar=" << t.ToString() << "\n";
  // A time passed while the computer was off runs at the next start.
  out << "Persistent=true\nAccuracySec=1s\n\n[Install]\nWantedBy=timers.target\n";
  return out.str();
}

std::string ReminderTimer::ServiceText() const {
  return "# Written by Bay Line: shows the reminders that are due.\n" + DataFolderLine(dataFolder_) +
         "\n[Unit]\nDescription=Bay Line reminders\n\n[Service]\nType=oneshot\n"
         // The game a click starts outlives this run: only the run itself is stopped at its end.
         "KillMode=process\nExecStart=" + Quote(executable_) +
         " notifications fire-due --data-dir " + Quote(dataFolder_) + "\n";
}

bool ReminderTimer::Installed() const {
  if (unitFolder_.empty()) return false;
  // A missing timer file fails to open, the loop never runs, and the answer is false.
  std::ifstream in(TimerPath());
  std::string line;
  while (std::getline(in, line))
    if (line == DataFolderLine(dataFolder_)) return true;
  return false;
}

bool ReminderTimer::Install(const std::vector<LocalDateTime>& times) {
  if (unitFolder_.empty()) {
    Engine::Log::Error("ReminderTimer: neither XDG_CONFIG_HOME nor HOME is set; nowhere to put the timer");
    return false;
  }
  std::string error;
  // The service is written before the timer, so the file Installed checks appears only once its
  // service is in place.
  if (!Engine::AtomicFile::MakeDirs(unitFolder_) || !Engine::AtomicFile::Write(ServicePath(), ServiceText(), &error) ||
      !Engine::AtomicFile::Write(TimerPath(), TimerText(times), &error)) {
    Engine::Log::Error("ReminderTimer: cannot write the units in " + unitFolder_ + ": " + error);
    return false;
  }
  // The reload comes first so that systemd knows the new files when it enables the timer; if it
  // fails, enabling is not tried.
  return Run({"systemctl", "--user", "daemon-reload"}) &&
         Run({"systemctl", "--user", "enable", "--now", std::string(kUnitName) + ".timer"});
}

bool ReminderTimer::Uninstall() {
  // Disabling comes while the unit files still exist. Its result is ignored so that the files go
  // even if the timer was not active; the return value tells only whether the final reload worked.
  Run({"systemctl", "--user", "disable", "--now", std::string(kUnitName) + ".timer"});
  std::error_code ec;
  fs::remove(TimerPath(), ec);
  fs::remove(ServicePath(), ec);
  return Run({"systemctl", "--user", "daemon-reload"});
}

void ReminderTimer::Update(const std::vector<LocalDateTime>& times) {
  if (!Installed()) return;
  std::string error;
  if (!Engine::AtomicFile::Write(TimerPath(), TimerText(times), &error)) {
    Engine::Log::Error("ReminderTimer: cannot rewrite " + TimerPath() + ": " + error);
    return;
  }
  // systemd reads the new times on a reload; restarting the timer re-arms it with them.
  Run({"systemctl", "--user", "daemon-reload"});
  Run({"systemctl", "--user", "restart", std::string(kUnitName) + ".timer"});
}

bool ReminderTimer::Run(const std::vector<std::string>& argv) const {
  if (runner_) return runner_(argv);
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the spawn, and the list must end with a null
  // pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    Engine::Log::Warning("ReminderTimer: cannot run " + argv[0]);
    return false;
  }
  int status = 0;
  // Blocks until the program ends. Death by a signal counts as failure, just like a non-zero exit
  // code.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
    Engine::Log::Warning("ReminderTimer: \"" + line + "\" failed");
    return false;
  }
  return true;
}

}  // namespace Sdk
