/*
 * Loads pictures on a detached worker and hands them over when the owner polls. The worker fills a
 * shared State under its mutex and sets done; isDone() then moves the result out once and builds
 * the texture on the calling thread. texture() and error() go through isDone() first, while Wait()
 * only blocks until done is set.
 */
#include "engine/render/texture_request.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/threads.h"
#include "engine/render/image.h"

namespace Engine {

namespace {

// A thumbnail is small; anything far larger is not one of ours and is refused unread.
constexpr std::uintmax_t kMaxFileBytes = 32u << 20;

bool ReadFileBytes(const std::string& file, std::vector<uint8_t>& bytes, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = "no file " + file;
    return false;
  }
  if (size > kMaxFileBytes) {
    error = file + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  bytes.resize(size_t(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    error = "cannot read " + file;
    return false;
  }
  return true;
}

}  // namespace

// Shared by the request and its worker, so a request dropped mid-load leaves the worker
// writing into memory that still exists.
struct TextureRequest::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::optional<Image> image;
  std::string error;
};

std::shared_ptr<TextureRequest> TextureRequest::LoadAsync(const std::string& resourcePath) {
  auto req = std::make_shared<TextureRequest>();
  req->path_ = resourcePath;
  req->state_ = std::make_shared<State>();
  std::string file = Resources::Locate(resourcePath);
  if (file.empty()) {
    Log::Error("TextureRequest: no image at " + resourcePath);
    // No worker has been started, so the flag can be set without the lock.
    req->state_->done = true;
    return req;
  }
  RunDetached([state = req->state_, file] {
    std::optional<Image> img = Image::Load(file);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->image = std::move(img);
    state->done = true;
    state->cv.notify_all();
  });
  return req;
}

std::shared_ptr<TextureRequest> TextureRequest::LoadFile(const std::string& uri) {
  auto req = std::make_shared<TextureRequest>();
  req->path_ = uri;
  req->state_ = std::make_shared<State>();
  constexpr std::string_view kScheme = "file://";
  std::string file = uri.compare(0, kScheme.size(), kScheme) == 0 ? uri.substr(kScheme.size()) : uri;
  RunDetached([state = req->state_, file = std::move(file)] {
    std::string error;
    std::optional<Image> img;
    std::vector<uint8_t> bytes;
    // A failed read skips the decode and keeps its own error; a picture that decodes but is empty
    // counts as a failure too.
    if (ReadFileBytes(file, bytes, error) && (!(img = Image::Decode(bytes, &error)) || img->empty())) {
      img.reset();
      if (error.empty()) error = "not a picture";
    }
    // Locked only after the slow work, so isDone() does not stall on a decode in progress.
    std::lock_guard<std::mutex> lock(state->mutex);
    state->image = std::move(img);
    state->error = std::move(error);
    state->done = true;
    state->cv.notify_all();
  });
  return req;
}

bool TextureRequest::isDone() {
  if (finished_) return true;
  std::optional<Image> img;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->done) return false;
    // The result is moved out, so this must happen only once; finished_ answers later calls at the
    // top.
    img = std::move(state_->image);
    error_ = std::move(state_->error);
  }
  finished_ = true;
  if (img && !img->empty()) {
    std::string name = path_;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    texture_ = Texture::FromImage(std::move(*img), name);
  } else if (error_.empty()) {
    // LoadAsync() passes no error text along, so its failures get this one; a failed LoadFile()
    // brings its own and is not logged here.
    error_ = "could not decode";
    Log::Error("TextureRequest: could not decode " + path_);
  }
  return true;
}

const std::string& TextureRequest::error() {
  isDone();
  return error_;
}

const TexturePtr& TextureRequest::texture() {
  isDone();
  return texture_;
}

void TextureRequest::Wait() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The predicate covers a worker that finished before the wait began. The texture is still built
  // by the next isDone().
  state_->cv.wait(lock, [this] { return state_->done; });
}

}  // namespace Engine
