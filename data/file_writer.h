#pragma once
// A first-in-first-out queue of whole-file writes.
//
// The bytes of each write go to disk on a worker thread, one file at a time, in the order of
// the calls; everything else (the queue, callbacks, starting the next write) happens on the
// main thread. Completions reach the main thread through Engine::App::PostToMainThread; where
// no app runs (tools, tests) Flush() waits and runs them on the caller.
//
// Every write replaces its file atomically (a temporary file in the same folder, flushed and
// fsynced, then renamed over the old one), so an interrupted save leaves the previous complete
// file in place.
//
// Flush a writer before the App it posts to is destroyed; destroying the writer itself
// finishes every queued write first, so nothing saved is dropped at exit.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/save_error.h"

namespace Quillon {

class FileWriter {
 public:
  using Bytes = std::vector<uint8_t>;
  using CompleteDelegate = std::function<void(const MaybeError& error)>;
  using LoadDelegate = std::function<void(std::optional<Bytes> bytes, const MaybeError& error)>;

  struct Item {
    std::string path;
    Bytes bytes;
    CompleteDelegate onComplete;  // may be empty
  };

  FileWriter();
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  /// Queues `text` as UTF-8 bytes (no byte-order mark).
  void SaveAsync(const std::string& path, std::string_view text, CompleteDelegate onComplete = {});
  /// Queues a whole-file write and returns at once.
  void SaveAsync(const std::string& path, Bytes bytes, CompleteDelegate onComplete = {});
  /// Reads a whole file in the background, outside the queue; `onComplete` gets the bytes, or
  /// none and the error.
  void LoadBinaryAsync(const std::string& path, LoadDelegate onComplete);

  /// True when no write is queued or being written.
  bool IsIdle() const;
  /// Number of queued writes, the one being written included.
  size_t queueCount() const;

  /// Runs the callbacks of work that finished, and starts the next write. Called on the main
  /// thread through the app's post; harmless to call at any time on the main thread.
  void RunCompletions();
  /// Waits until every queued write and background read has finished, running their callbacks
  /// on the caller (including writes those callbacks queue).
  void Flush();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace Quillon
