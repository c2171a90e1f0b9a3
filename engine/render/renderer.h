#pragma once
// The frame's drawing: every enabled camera in depth order, then the overlay (UI) passes.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace Engine {

class Camera;
class RenderTexture;
class QuadBatch;

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;       // instanced draws of the 3D pass, shadows included
  int shadowDrawCalls = 0;
  int objects = 0;         // renderer sub-meshes drawn in the 3D pass
  int quadDrawCalls = 0;   // overlay batches
  int quads = 0;
  int64_t triangles = 0;
};

class Renderer {
 public:
  /// Overlay passes see each camera after its 3D pass (quads in that camera's pixels), then
  /// nullptr once all cameras are drawn (quads in screen pixels, over everything).
  using OverlayPass = std::function<void(const Camera* camera, QuadBatch& quads)>;

  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// The renderer of the process's GL context, making an offscreen context first when there is
  /// none (a window makes its own). nullptr, with a log line, when GL cannot be had.
  static Renderer* Acquire();
  /// The renderer if one exists, without making a context.
  static Renderer* current();
  /// Drops the renderer's GPU resources (the context is going away).
  static void Release();

  /// Draws every active, enabled camera in increasing depth, then the screen overlays.
  /// `screenTarget` takes the place of the window for cameras without a target texture.
  void RenderFrame(RenderTexture* screenTarget = nullptr);
  /// The window's frame, drawn only when it would differ from the last one this drew: every
  /// input of the picture (cameras, lights, renderers with their meshes, sprites, materials and
  /// textures by version, the overlay quads, the screen size) is compared with that frame's.
  /// True when it drew (present it), false when the picture on screen is still right.
  bool RenderFrameIfChanged();
  /// The next RenderFrameIfChanged draws whatever it finds (the window was uncovered, or its
  /// contents were lost).
  static void Invalidate();
  /// Frames RenderFrameIfChanged drew.
  uint64_t windowFramesDrawn() const;
  /// Draws one camera now, even a disabled one (thumbnail cameras), with its overlays.
  void RenderCamera(Camera& camera, RenderTexture* screenTarget = nullptr);

  /// Registers an overlay pass; lower `order` runs first. Returns an id for RemoveOverlayPass.
  /// Safe to call before any renderer exists.
  static int AddOverlayPass(OverlayPass pass, int order = 0);
  static void RemoveOverlayPass(int id);

  /// Figures of the last RenderFrame (or RenderCamera).
  const RenderStats& stats() const;
  /// The GL_VERSION string of the context.
  static std::string GlVersion();

 private:
  Renderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
