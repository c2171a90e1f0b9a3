#pragma once
// Crash-safe whole-file writes and reads.
//
// A write goes to "name.tmp" in full, is flushed and fsynced, closed, renamed over "name", and
// the folder is fsynced: a crash, power loss or full disk never leaves a half-written file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Engine::AtomicFile {

using Bytes = std::vector<uint8_t>;

/// Replaces `path` atomically. Returns false (and leaves the old file as it was) on any failure;
/// `error` then says what failed.
bool Write(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
inline bool Write(const std::string& path, const std::string& text, std::string* error = nullptr) {
  return Write(path, text.data(), text.size(), error);
}

/// What became of the writes so far. Every Write and MakeDirs leaves its outcome under its path,
/// so the game can tell the player when saving stops working, and a run can tell at its end
/// whether its latest saves reached the disk. Safe from any thread.
struct WriteFailure {
  std::string path;
  std::string reason;  // what failed, with the system's words ("No space left on device")
};
/// The paths whose latest write failed, in the order they first failed.
std::vector<WriteFailure> FailedWrites();
/// How many writes have failed since the start; it only grows, so a caller can notice a new one.
uint64_t WriteFailureCount();
/// Tests: every write to a path for which `fault` returns an errno fails with it, as a full disk
/// (ENOSPC) or a read-only folder (EROFS) would, before anything is touched. Empty: no faults.
void SetWriteFault(std::function<int(const std::string& path)> fault);

/// No size limit on a read.
inline constexpr size_t kAnySize = ~size_t(0);

/// Reads a whole file; nullopt if it does not exist, cannot be read, or is larger than
/// `maxBytes` (then refused unread, and `tooLarge` set).
std::optional<std::string> ReadAll(const std::string& path, size_t maxBytes = kAnySize, bool* tooLarge = nullptr);

bool Exists(const std::string& path);
bool Remove(const std::string& path);
bool Rename(const std::string& from, const std::string& to);
bool MakeDirs(const std::string& dir);

/// Where a load came from.
enum class Source { Primary, Temporary, Backup, None };

/// Loads with fall-backs: the primary, a complete "name.tmp" left by a crash, "name.bak".
/// `accept` parses and validates the contents (return false to reject). When the primary is
/// accepted, it is copied to "name.bak" as the last copy known good. A rejected primary, or one
/// larger than `maxBytes` (refused unread), is kept aside (see KeepAside), and `keptAside` says
/// where it went.
Source Load(const std::string& path, const std::function<bool(const std::string&)>& accept,
            std::string* keptAside = nullptr, size_t maxBytes = kAnySize);

/// How many damaged copies of one file are kept; older ones are deleted.
inline constexpr int kKeptAsideCopies = 3;

/// Renames a damaged file to "path.bad-<n>", n one past the highest in use (1 for the first),
/// and deletes all but the newest kKeptAsideCopies; returns the new name, empty on failure.
std::string KeepAside(const std::string& path);

}  // namespace Engine::AtomicFile
