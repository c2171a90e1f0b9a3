/*
 * Replaces, reads and recovers whole files through POSIX calls, and remembers which paths failed
 * last. Write runs WriteFile and records the result in a mutex-guarded store that MakeDirs also
 * feeds. Load ties the rest together: it reads the primary with ReadAll, lets the caller judge it
 * and refreshes the backup through Write, or moves a bad file away with KeepAside and tries the
 * temporary file, then the backup.
 */
#include "engine/core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/web.h"

namespace Engine::AtomicFile {
namespace {
// Reads errno, so it must run before any close or unlink that could change it.
std::string Errno(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}
// A rename changes the folder's entry, so the folder needs its own fsync for the new name to
// survive a power loss. This is best effort: a failure is not reported. A bare name such as
// "save.json" has no parent, so "." is synced.
void SyncDir(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);  // EINVAL on some file systems: nothing to do about it
  ::close(fd);
}

struct Outcomes {
  std::mutex mutex;
  std::vector<WriteFailure> failing;  // latest outcome of each path that failed
  uint64_t failures = 0;
  std::function<int(const std::string&)> fault;
};
Outcomes& outcomes() {
  static Outcomes o;
  return o;
}
// A null `failure` means success and drops the path's entry. A repeated failure replaces the
// reason in place, so the path keeps its position.
void NoteOutcome(const std::string& path, const std::string* failure) {
  Outcomes& o = outcomes();
  std::lock_guard lock(o.mutex);
  auto it = std::find_if(o.failing.begin(), o.failing.end(), [&](const WriteFailure& f) { return f.path == path; });
  if (!failure) {
    if (it != o.failing.end()) o.failing.erase(it);
    return;
  }
  ++o.failures;
  if (it != o.failing.end()) it->reason = *failure;
  else o.failing.push_back({path, *failure});
}
int InjectedFault(const std::string& path) {
  Outcomes& o = outcomes();
  std::lock_guard lock(o.mutex);
  // The callback runs with the mutex held, so it must not call Write, MakeDirs or the outcome
  // functions, which lock the same non-recursive mutex.
  return o.fault ? o.fault(path) : 0;
}

bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error) {
  // The temporary file sits in the same folder because rename cannot cross file systems, and Load
  // looks for it under this name.
  const std::string tmp = path + ".tmp";
  auto fail = [&](std::string msg) {
    if (error) *error = std::move(msg);
    ::unlink(tmp.c_str());
    return false;
  };
  if (int injected = InjectedFault(path)) {
    errno = injected;
    return fail(Errno("write", tmp));
  }
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(Errno("open", tmp));
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  // write may accept fewer bytes than asked: if it takes 60 of 100, p moves by 60 and the loop
  // goes on with 40.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string msg = Errno("write", tmp);
      ::close(fd);
      return fail(msg);
    }
    p += n;
    left -= size_t(n);
  }
  // The data must be on disk before the rename, or a power loss could leave the new name on
  // incomplete contents. EINVAL means the file does not support syncing and is let through.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    std::string msg = Errno("fsync", tmp);
    ::close(fd);
    return fail(msg);
  }
  if (::close(fd) != 0) return fail(Errno("close", tmp));
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(Errno("rename", tmp));
  SyncDir(path);
  return true;
}
}  // namespace

bool Write(const std::string& path, const void* data, size_t size, std::string* error) {
  std::string reason;
  bool ok = WriteFile(path, data, size, &reason);
  NoteOutcome(path, ok ? nullptr : &reason);
  // In the browser the file is in memory until the data folder is copied to the page's storage.
  if (ok) Web::PersistData();
  if (error) *error = reason;
  return ok;
}

std::vector<WriteFailure> FailedWrites() {
  Outcomes& o = outcomes();
  std::lock_guard lock(o.mutex);
  return o.failing;
}
uint64_t WriteFailureCount() {
  Outcomes& o = outcomes();
  std::lock_guard lock(o.mutex);
  return o.failures;
}
void SetWriteFault(std::function<int(const std::string& path)> fault) {
  Outcomes& o = outcomes();
  std::lock_guard lock(o.mutex);
  o.fault = std::move(fault);
}

std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes, bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  auto refuse = [&] {
    if (tooLarge) *tooLarge = true;
    std::fclose(f);
    return std::nullopt;
  };
  // The size on disk is checked before a byte is read; the count while reading catches a file
  // that grows meanwhile (or a device that reports no size).
  struct stat st;
  if (::fstat(fileno(f), &st) == 0 && st.st_size > 0 && uint64_t(st.st_size) > maxBytes) return refuse();
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // `out` never exceeds maxBytes, so the subtraction cannot wrap. With a limit of 100000, a
    // first chunk of 65536 leaves 34464, and a second of 40000 is refused.
    if (n > maxBytes - out.size()) return refuse();
    out.append(buf, n);
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
  // before fclose.
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return std::nullopt;
  return out;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}
bool Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
bool MakeDirs(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A path that is already a folder is fine; one that names a file (or lies under one) is not.
  if (!ec && !std::filesystem::is_directory(dir, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  std::string reason = "create folder " + dir + ": " + ec.message();
  NoteOutcome(dir, ec ? &reason : nullptr);
  return !ec;
}

std::string KeepAside(const std::string& path) {
  // One look at the folder finds the copies already kept; numbers only grow, so the highest is
  // the newest and a new copy never lands on an old one.
  namespace fs = std::filesystem;
  fs::path p(path);
  fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  const std::string prefix = p.filename().string() + ".bad-";
  std::vector<uint64_t> kept;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    uint64_t n = 0;
    auto r = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), n);
    // The whole suffix must be a number: "a.bad-3" counts, "a.bad-3.txt" does not.
    if (r.ec == std::errc() && r.ptr == name.data() + name.size()) kept.push_back(n);
  }
  uint64_t next = 1;
  for (uint64_t n : kept) next = std::max(next, n + 1);
  std::string target = path + ".bad-" + std::to_string(next);
  if (!Rename(path, target)) return {};
  // With copies 1, 2 and 3 present, next is 4: 1 + 3 <= 4 removes the first and leaves 2, 3 and 4.
  // Deleting comes after the rename, so a failed rename costs no old copy.
  for (uint64_t n : kept)
    if (n + kKeptAsideCopies <= next) Remove(path + ".bad-" + std::to_string(n));
  return target;
}

// The contents reach the caller through `accept` alone. It can run up to three times, so it must
// not keep anything from a rejected try. A primary that is missing or unreadable goes straight to
// the fall-backs, with nothing kept aside.
Source Load(const std::string& path, const std::function<bool(const std::string&)>& accept,
            std::string* keptAside, size_t maxBytes) {
  bool tooLarge = false;
  auto primary = ReadAll(path, maxBytes, &tooLarge);
  if (tooLarge) {
    std::string aside = KeepAside(path);
    if (keptAside) *keptAside = aside;
    Log::Warning("AtomicFile.Load " + path + " is larger than " + std::to_string(maxBytes) +
                 " bytes; refused unread and kept aside as " + aside);
  } else if (primary) {
    if (accept(*primary)) {
      // The backup is the last copy known good; rewriting it when it already matches would
      // cost an fsync on every start.
      auto bak = ReadAll(path + ".bak");
      if (!bak || *bak != *primary) Write(path + ".bak", *primary);
      return Source::Primary;
    }
    std::string aside = KeepAside(path);
    if (keptAside) *keptAside = aside;
    Log::Warning("AtomicFile.Load damaged file " + path + " kept aside as " + aside);
  }
  // A crash can cut the temporary file short, so `accept` decides whether it is usable. Recovered
  // contents are not moved back to `path` here; that takes a later Write.
  if (auto tmp = ReadAll(path + ".tmp", maxBytes)) {
    if (accept(*tmp)) {
      Log::Warning("AtomicFile.Load recovered " + path + " from its temporary file");
      return Source::Temporary;
    }
  }
  if (auto bak = ReadAll(path + ".bak", maxBytes)) {
    if (accept(*bak)) {
      Log::Warning("AtomicFile.Load recovered " + path + " from its backup");
      return Source::Backup;
    }
  }
  return Source::None;
}

}  // namespace Engine::AtomicFile
