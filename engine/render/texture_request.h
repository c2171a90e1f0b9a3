#pragma once
// Textures loaded in the background: the file is read and decoded on a worker thread, and the
// texture appears on the main thread when the owner next looks.
#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace Engine {

class TextureRequest {
 public:
  /// Starts loading the image resource at `resourcePath` (no extension: .png or .jpg under the
  /// resource root). A path that finds no file gives a request that is done at once, without
  /// a texture, after a log line.
  static std::shared_ptr<TextureRequest> LoadAsync(const std::string& resourcePath);
  /// Starts loading an image file named by a "file://" URI (or a plain path) outside the
  /// resources: a picture the game wrote into its data folder. A missing, unreadable or
  /// undecodable file ends the request with an error() text and no texture.
  static std::shared_ptr<TextureRequest> LoadFile(const std::string& uri);

  /// True once the decode has finished (well or not). Call on the main thread.
  bool isDone();
  /// The loaded texture, named after the resource's last path element; null until done or
  /// when the file did not decode.
  const TexturePtr& texture();
  const std::string& path() const { return path_; }
  /// Once done: empty when a texture came back, otherwise why not (no file, not a picture).
  const std::string& error();

  /// Waits for the worker (tests and shutdown).
  void Wait();

  struct State;

 private:
  std::string path_;
  std::shared_ptr<State> state_;
  TexturePtr texture_;
  std::string error_;
  bool finished_ = false;
};

using TextureRequestPtr = std::shared_ptr<TextureRequest>;

}  // namespace Engine
