#include "engine/render/texture_request.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/image.h"

namespace Engine {

// Shared by the request and its worker, so a request dropped mid-load leaves the worker
// writing into memory that still exists.
struct TextureRequest::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::optional<Image> image;
};

std::shared_ptr<TextureRequest> TextureRequest::LoadAsync(const std::string& resourcePath) {
  auto req = std::make_shared<TextureRequest>();
  req->path_ = resourcePath;
  req->state_ = std::make_shared<State>();
  std::string file = Resources::Locate(resourcePath);
  if (file.empty()) {
    Log::Error("TextureRequest: no image at " + resourcePath);
    req->state_->done = true;
    return req;
  }
  std::thread([state = req->state_, file] {
    std::optional<Image> img = Image::Load(file);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->image = std::move(img);
    state->done = true;
    state->cv.notify_all();
  }).detach();
  return req;
}

bool TextureRequest::isDone() {
  if (finished_) return true;
  std::optional<Image> img;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->done) return false;
    img = std::move(state_->image);
  }
  finished_ = true;
  if (img && !img->empty()) {
    std::string name = path_;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    texture_ = Texture::FromImage(std::move(*img), name);
  } else {
    Log::Error("TextureRequest: could not decode " + path_);
  }
  return true;
}

const TexturePtr& TextureRequest::texture() {
  isDone();
  return texture_;
}

void TextureRequest::Wait() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->cv.wait(lock, [this] { return state_->done; });
}

}  // namespace Engine
