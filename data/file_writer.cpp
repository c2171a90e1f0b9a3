/*
 * Saves files one at a time on a worker thread and loads each file on a thread of its own, then
 * hands the results to callbacks on the main thread. A save goes from the queue through StartHead
 * into the job slot, WorkerLoop writes it and leaves the outcome in writeDone, and RunCompletions
 * calls back, drops the head and starts the next. The queue belongs to the main thread; the mutex
 * guards what the threads share.
 */
#include "data/file_writer.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core.h"

namespace Quillon {
namespace {

MaybeError WriteWhole(const std::string& path, const FileWriter::Bytes& bytes) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  // The result of MakeDirs is not read here; a folder that could not be made shows up as an error
  // from the write.
  if (!dir.empty() && !Engine::AtomicFile::Exists(dir)) Engine::AtomicFile::MakeDirs(dir);
  std::string error;
  if (!Engine::AtomicFile::Write(path, bytes.data(), bytes.size(), &error)) return Error{"IOError", error};
  return std::nullopt;
}

struct LoadResult {
  FileWriter::LoadDelegate onComplete;
  std::optional<FileWriter::Bytes> bytes;
  MaybeError error;
};

}  // namespace

struct FileWriter::Impl : std::enable_shared_from_this<Impl> {
  struct Job {
    std::string path;
    Bytes bytes;
    Engine::App* app = nullptr;
  };

  // Main thread only.
  std::deque<Item> queue;

  // Shared with the worker and the readers.
  mutable std::mutex mutex;
  std::condition_variable workCv;  // worker waits for a job
  std::condition_variable doneCv;  // Flush waits for results
  // One slot is enough, because StartHead runs only when no write is in progress.
  std::optional<Job> job;
  // The outer optional says that a write has finished, the inner one holds its error: an engaged
  // outer with an empty inner means success.
  std::optional<MaybeError> writeDone;
  std::vector<LoadResult> loadsDone;
  int loadsRunning = 0;
  bool stop = false;
  std::thread worker;

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex, so the worker cannot miss it between testing its condition and going
      // to sleep.
      stop = true;
    }
    workCv.notify_all();
    if (worker.joinable()) worker.join();
  }

  void PostCompletion(Engine::App* app) {
    if (!app) return;
    // The task holds a weak pointer, so it does nothing if it runs after the writer is gone.
    // Without an app nothing is posted, and results wait for a call to RunCompletions or Flush.
    app->PostToMainThread([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->RunCompletions();
    });
  }

  void WorkerLoop() {
    for (;;) {
      Job current;
      {
        std::unique_lock lock(mutex);
        workCv.wait(lock, [&] { return stop || job.has_value(); });
        // A waiting job goes before stop: it is still written, and the thread ends on the next
        // round.
        if (!job) return;
        current = std::move(*job);
        job.reset();
      }
      // Runs without the lock, so a slow disk does not block the main thread.
      MaybeError error = WriteWhole(current.path, current.bytes);
      {
        std::lock_guard lock(mutex);
        writeDone = std::move(error);
      }
      doneCv.notify_all();
      PostCompletion(current.app);
    }
  }

  void StartHead() {
    Item& head = queue.front();
    {
      std::lock_guard lock(mutex);
      // Moves the bytes out but leaves the item in the queue, where its callback is still needed.
      // The queue must not be empty here.
      job = Job{head.path, std::move(head.bytes), Engine::App::current()};
      if (!worker.joinable()) worker = std::thread([this] { WorkerLoop(); });
    }
    workCv.notify_all();
  }

  void Enqueue(Item item) {
    queue.push_back(std::move(item));
    // A size of 1 means nothing was in progress; otherwise RunCompletions starts this item in its
    // turn.
    if (queue.size() == 1) StartHead();
  }

  void RunCompletions() {
    std::optional<MaybeError> done;
    std::vector<LoadResult> loads;
    {
      std::lock_guard lock(mutex);
      // Results are swapped out under the lock and delivered after it is released, since a
      // callback may start a load, which takes the same mutex.
      done.swap(writeDone);
      loads.swap(loadsDone);
    }
    for (auto& load : loads)
      if (load.onComplete) load.onComplete(std::move(load.bytes), load.error);
    if (done && !queue.empty()) {
      // The head stays queued while its callback runs, so a save made from the callback waits
      // behind it instead of starting a second write.
      CompleteDelegate callback = std::move(queue.front().onComplete);
      if (callback) callback(*done);
      // If the callback of A saved B, the queue is now A, B with B not started; dropping A lets
      // the next line start it.
      queue.pop_front();
      if (!queue.empty()) StartHead();
    }
  }

  // Blocks the caller and runs callbacks on its thread, until no save, load or undelivered result
  // remains. Work added by those callbacks is waited for as well.
  void Flush() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        if (queue.empty() && loadsRunning == 0 && !writeDone && loadsDone.empty()) return;
        doneCv.wait(lock, [&] { return writeDone.has_value() || !loadsDone.empty() || (queue.empty() && loadsRunning == 0); });
      }
      RunCompletions();
    }
  }
};

FileWriter::FileWriter() : impl_(std::make_shared<Impl>()) {}

// Waits for pending work, so callbacks can still run during destruction.
FileWriter::~FileWriter() { Flush(); }

void FileWriter::SaveAsync(const std::string& path, std::string_view text, CompleteDelegate onComplete) {
  SaveAsync(path, Bytes(text.begin(), text.end()), std::move(onComplete));
}

void FileWriter::SaveAsync(const std::string& path, Bytes bytes, CompleteDelegate onComplete) {
  impl_->Enqueue(Item{path, std::move(bytes), std::move(onComplete)});
}

void FileWriter::LoadBinaryAsync(const std::string& path, LoadDelegate onComplete) {
  Engine::App* app = Engine::App::current();
  {
    std::lock_guard lock(impl_->mutex);
    // Counted before the thread starts, so a Flush right after this call waits for the load.
    ++impl_->loadsRunning;
  }
  // The detached thread shares ownership of the Impl, which therefore outlives the read.
  std::thread([self = impl_, path, onComplete = std::move(onComplete), app]() mutable {
    LoadResult result{std::move(onComplete), std::nullopt, std::nullopt};
    if (auto text = Engine::AtomicFile::ReadAll(path)) {
      result.bytes = Bytes(text->begin(), text->end());
    } else if (!Engine::AtomicFile::Exists(path)) {
      result.error = Error{"FileNotFoundError", "Could not find file \"" + path + "\""};
    } else {
      result.error = Error{"IOError", "Could not read file \"" + path + "\""};
    }
    {
      std::lock_guard lock(self->mutex);
      // Stored under the same lock as the decrement, so Flush never sees zero loads running with
      // this result missing.
      self->loadsDone.push_back(std::move(result));
      --self->loadsRunning;
    }
    self->doneCv.notify_all();
    self->PostCompletion(app);
  }).detach();
}

// Looks at saves only, not loads. A save counts until its callback has returned.
bool FileWriter::IsIdle() const { return impl_->queue.empty(); }
size_t FileWriter::queueCount() const { return impl_->queue.size(); }
void FileWriter::RunCompletions() { impl_->RunCompletions(); }
void FileWriter::Flush() { impl_->Flush(); }

}  // namespace Quillon
