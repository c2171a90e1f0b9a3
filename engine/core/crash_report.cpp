/*
 * Turns a fatal end of the process into a small text file and, on a later start, into a Report.
 * Install must run first: it fills the fixed buffers and registers OnFatalSignal and OnTerminate,
 * which both go through WriteReport. That side writes raw facts such as Unix seconds and mangled
 * names; TakePending finds them again by their line labels, makes them readable and scrubs them. A
 * report not taken before the next crash is overwritten.
 */
#include "engine/core/crash_report.h"

#include <cxxabi.h>
#include <dlfcn.h>
#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <sstream>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/privacy.h"

namespace Engine::CrashReport {

namespace {
// Everything the handler touches is fixed in size and filled before any crash.
char g_path[4096];
char g_build[256];
char g_what[512];
volatile sig_atomic_t g_written = 0;
#ifndef __EMSCRIPTEN__
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
// A stack overflow leaves no stack to run the handler on: it gets one of its own.
alignas(16) char g_altStack[64 * 1024];
#endif

// Cuts the text to size - 1 bytes and always terminates it, so g_build holds 255 at most. `size`
// must not be 0, or size - 1 wraps.
void Copy(char* dst, size_t size, const std::string& src) {
  size_t n = std::min(size - 1, src.size());
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// ---- async-signal-safe writing ----
void Put(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}
// Fills the buffer from its end, as digits come out lowest first: 31 in base 16 gives 'f', then
// '1', and prints "0x1f". The do-while makes 0 print a digit. The digit table allows bases up to
// 16.
void PutNumber(int fd, unsigned long long v, int base) {
  char buf[32];
  int i = sizeof buf - 1;
  buf[i] = '\0';
  do {
    buf[--i] = "0123456789abcdef"[v % unsigned(base)];
    v /= unsigned(base);
  } while (v && i > 0);
  if (base == 16) Put(fd, "0x");
  Put(fd, buf + i);
}
const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
  }
  return "signal";
}
#ifndef __EMSCRIPTEN__
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}
#endif

// The report: a header, then the frames. `sig` 0: an uncaught exception (g_what).
void WriteReport(int sig) {
  int fd = ::open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // TakePending matches these labels at the start of a line, so both sides must change together.
  Put(fd, "Bay Line crash report\nbuild: ");
  Put(fd, g_build);
  Put(fd, "\ntime: ");
  // Plain seconds, as calendar formatting is not async-signal-safe; IsoTime converts them when the
  // report is read.
  PutNumber(fd, static_cast<unsigned long long>(::time(nullptr)), 10);
  if (sig) {
    Put(fd, "\nsignal: ");
    Put(fd, SignalName(sig));
    Put(fd, " (");
    PutNumber(fd, unsigned(sig), 10);
    Put(fd, ")");
  } else {
    Put(fd, "\nexception: ");
    Put(fd, g_what);
  }
  Put(fd, "\nstack:\n");
#ifndef __EMSCRIPTEN__  // The browser has no backtrace(3): its reports name no frames.
  void* frames[kMaxFrames];
  int n = ::backtrace(frames, kMaxFrames);
  for (int i = 0; i < n; ++i) {
    Dl_info info{};
    Put(fd, "  ");
    if (::dladdr(frames[i], &info) && info.dli_fname) {
      Put(fd, BaseName(info.dli_fname));
      if (info.dli_sname) {
        Put(fd, "(");
        Put(fd, info.dli_sname);
        Put(fd, "+");
        PutNumber(fd, reinterpret_cast<uintptr_t>(frames[i]) - reinterpret_cast<uintptr_t>(info.dli_saddr), 16);
        Put(fd, ")");
      } else {
        // Without a symbol, the offset counts from the module's load address: a frame at 0x5234 in
        // a module loaded at 0x5000 prints "(+0x234)".
        Put(fd, "(+");
        PutNumber(fd, reinterpret_cast<uintptr_t>(frames[i]) - reinterpret_cast<uintptr_t>(info.dli_fbase), 16);
        Put(fd, ")");
      }
    }
    Put(fd, " [");
    PutNumber(fd, reinterpret_cast<uintptr_t>(frames[i]), 16);
    Put(fd, "]\n");
  }
#endif
  ::fsync(fd);
  ::close(fd);
}

#ifndef __EMSCRIPTEN__
// The signal is blocked while its own handler runs, so the one raised at the end arrives, with the
// default action, once the handler returns.
void OnFatalSignal(int sig) {
  // An abort after an uncaught exception has written its report already.
  if (!g_written) {
    // Set before the writing starts, so a different fatal signal raised by WriteReport itself ends
    // the process instead of truncating the report and starting again.
    g_written = 1;
    WriteReport(sig);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}
#endif

void OnTerminate() {
  std::string what = "unknown exception";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      // Rethrowing gives access to the exception's type and message; one not derived from
      // std::exception stays "unknown exception".
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = std::string(typeid(ex).name()) + ": " + ex.what();
      int status = 0;
      if (char* d = abi::__cxa_demangle(typeid(ex).name(), nullptr, nullptr, &status)) {
        what = std::string(d) + ": " + ex.what();
        std::free(d);
      }
    } catch (...) {
    }
  } else {
    what = "std::terminate without an exception";
  }
  // The report is read back line by line: a message with a line of its own reading "stack:" would
  // otherwise start the stack early.
  for (char& c : what)
    if (c == '\n') c = ' ';
  Copy(g_what, sizeof g_what, what);
  if (!g_written) {
    g_written = 1;
    WriteReport(0);
  }
  std::abort();
}

// Text with anything after the number comes back as it is; "86400" gives "1970-01-02T00:00:00Z".
std::string IsoTime(const std::string& unixSeconds) {
  char* end = nullptr;
  long long t = std::strtoll(unixSeconds.c_str(), &end, 10);
  if (!end || *end) return unixSeconds;
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// "module(_ZN3Foo3barEv+0x12) [0x...]" reads "module(Foo::bar()+0x12) [0x...]".
std::string Demangle(const std::string& line) {
  // The plus is searched from the bracket on, so those in "libstdc++.so.6(" are passed over.
  // "(+0x12)" has no name between the two and comes back unchanged.
  size_t open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
  std::string name = line.substr(open + 1, plus - open - 1);
  int status = 0;
  char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (!d) return line;
  std::string out = line.substr(0, open + 1) + d + line.substr(plus);
  std::free(d);
  return out;
}
}  // namespace

void Install(const std::string& dataFolder, const std::string& build) {
  Copy(g_path, sizeof g_path, dataFolder + "/" + kFileName);
  Copy(g_build, sizeof g_build, build);
  g_written = 0;
#ifndef __EMSCRIPTEN__  // No signal handler in the browser: a trap there ends in the page's console.
  // backtrace loads its unwinder on first use, which may allocate: do that now, not in the handler.
  void* warm[1];
  ::backtrace(warm, 1);
  // sigaltstack applies to the calling thread; SA_ONSTACK below makes the handler run on this
  // stack.
  stack_t ss{};
  ss.ss_sp = g_altStack;
  ss.ss_size = sizeof g_altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
#endif
  std::set_terminate(OnTerminate);
}

std::optional<Report> TakePending(const std::string& dataFolder) {
  const std::string path = dataFolder + "/" + kFileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  auto raw = AtomicFile::ReadAll(path, 256 * 1024);
  // Sent once whatever it holds: an unreadable report must not come back at every launch.
  std::filesystem::remove(path, ec);
  if (!raw) return std::nullopt;
  Report r;
  std::string what, build, time;
  std::istringstream in(*raw);
  std::string line, stack;
  bool inStack = false;
  std::ostringstream text;
  while (std::getline(in, line)) {
    if (inStack) {
      // npos needs its own case because substr would throw on it. A line of spaces becomes an
      // empty frame, left out of `stack` but still a line in `text`.
      std::string frame = Demangle(line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                                                : line.find_first_not_of(' ')));
      if (!frame.empty()) stack += frame + "\n";
      text << "  " << frame << "\n";
      continue;
    }
    if (line.rfind("build: ", 0) == 0) build = line.substr(7);
    if (line.rfind("signal: ", 0) == 0) what = line.substr(8);
    if (line.rfind("exception: ", 0) == 0) what = "exception " + line.substr(11);
    if (line.rfind("time: ", 0) == 0) {
      time = IsoTime(line.substr(6));
      line = "time: " + time;
    }
    if (line == "stack:") inStack = true;
    text << line << "\n";
  }
  r.summary = Privacy::Scrub((what.empty() ? std::string("a crash") : what) + " in " + build + " at " + time);
  r.stack = Privacy::Scrub(stack);
  r.text = Privacy::Scrub(text.str());
  std::string error;
  // A failed write costs only the kept copy; the caller still gets the report.
  if (!AtomicFile::Write(path + ".sent", r.text, &error))
    Log::Warning("CrashReport: cannot keep the sent report: " + error);
  return r;
}

}  // namespace Engine::CrashReport
