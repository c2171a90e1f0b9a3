/*
 * Runs a camera for a single rendered frame. Execute enables it, and the overlay hook registered
 * in Awake disables it again once its 3D pass is done. OnDestroy removes the hook, so the two must
 * stay paired.
 */
#include "level/shader_compile_camera.h"

#include <string>

#include "engine/core.h"
#include "engine/render.h"

namespace Quillon {

Engine::Camera* ShaderCompileCamera::Target() {
  if (!camera) camera = gameObject().GetComponent<Engine::Camera>();
  return camera;
}

void ShaderCompileCamera::Awake() {
  // The renderer calls every overlay pass right after each camera's 3D pass: that is the
  // moment this camera has rendered.
  Engine::Ref<ShaderCompileCamera> self(this);
  overlayId_ = Engine::Renderer::AddOverlayPass([self](const Engine::Camera* cam, Engine::QuadBatch&) {
    ShaderCompileCamera* s = self.get();
    // The hook fires for every camera, so it reacts only to this one, and only while it is
    // enabled.
    if (s && cam && cam == s->camera && s->camera->enabled()) s->OnCameraRendered();
  });
  // Resolved here because the hook compares against the stored pointer.
  Target();
}

void ShaderCompileCamera::OnDestroy() {
  if (overlayId_) Engine::Renderer::RemoveOverlayPass(overlayId_);
  overlayId_ = 0;
}

void ShaderCompileCamera::Execute() {
  Engine::Camera* cam = Target();
  if (!cam) {
    Engine::Log::Error("ShaderCompileCamera: no camera");
    return;
  }
  cam->SetEnabled(true);
  Engine::Log::Info("ShaderCompileCamera: Enabled : " + std::to_string(Engine::Time::frameCount));
}

void ShaderCompileCamera::OnCameraRendered() {
  if (!camera) return;
  camera->SetEnabled(false);
  Engine::Log::Info("ShaderCompileCamera: Disabled : " + std::to_string(Engine::Time::frameCount));
}

}  // namespace Quillon
