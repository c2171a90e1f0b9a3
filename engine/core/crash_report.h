#pragma once
// Crash reports: a fatal signal or an exception nobody caught writes a short report (the build,
// the time, the signal or the exception, the stack) into the data folder before the process
// ends; the next launch takes it, sends it, and keeps it as "crash_report.txt.sent".
//
// The signal handler may run with the heap or the C library's locks broken, so it allocates
// nothing and writes with write(2) alone: the path and the build are copied into fixed buffers
// when the handlers are installed, and frames are named by dladdr into the module's file name
// (never its folder: no home path) and the nearest exported symbol. Names are demangled when
// the report is read, outside the handler.
#include <optional>
#include <string>

namespace Engine::CrashReport {

inline constexpr const char* kFileName = "crash_report.txt";

/// Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and for
/// std::terminate, writing into `dataFolder`. After the report the signal is raised again with
/// its default action, so the process ends as it would have.
void Install(const std::string& dataFolder, const std::string& build);

struct Report {
  /// One line: what ended the run, the build and the time ("SIGSEGV (11) in 0.1.0 at ...").
  std::string summary;
  /// The frames, one a line, innermost first.
  std::string stack;
  /// The whole report as sent (without home path or user name).
  std::string text;
};

/// The report an earlier run left in `dataFolder`, once: it is rewritten as
/// crash_report.txt.sent (readable, scrubbed, names demangled) and the original removed.
std::optional<Report> TakePending(const std::string& dataFolder);

}  // namespace Engine::CrashReport
