/*
 * Sets up a small separate scene: a root, a turned parent for the model, and a camera that draws
 * them into a texture for a UI image. The caller puts its model under modelRoot and then calls
 * MoveToPreviewLayer, as the camera sees only that layer.
 */
#include "rewards/preview_stage.h"

#include <cmath>

#include "engine/render.h"
#include "engine/ui.h"

namespace Bayline::Rewards {

PreviewStage MakePreviewStage(const char* name, Engine::Transform* parent, const PreviewStageSettings& s,
                              Engine::UI::RawImage* image) {
  PreviewStage stage;
  stage.root = Engine::Object::Create(name, parent);
  // A world position, so the stage stands at the origin asked for wherever its parent is.
  stage.root->transform().SetPosition(s.origin);
  stage.root->SetLayer(kPreviewLayer);

  Engine::Object* model = Engine::Object::Create("Model", &stage.root->transform());
  model->SetLayer(kPreviewLayer);
  model->transform().SetLocalRotation(Engine::Math::Euler({0, s.modelYaw, 0}));
  stage.modelRoot = &model->transform();

  Engine::Object* camObj = Engine::Object::Create("Camera", &stage.root->transform());
  camObj->SetLayer(kPreviewLayer);
  const float pitch = s.pitch * Engine::Math::Deg2Rad;
  // Behind the model along -z, raised so that the camera looks down at `pitch`.
  Engine::Vec3 eye = s.lookOffset + Engine::Vec3(0, std::sin(pitch), -std::cos(pitch)) * s.distance;
  // With distance 8.5, pitch 52 and no offset the eye is at about (0, 6.7, -5.2); the equal pitch
  // below aims it back at the look point.
  camObj->transform().SetLocalPosition(eye);
  camObj->transform().SetLocalRotation(Engine::Math::Euler({s.pitch, 0, 0}));
  auto& cam = camObj->AddComponent<Engine::Camera>();
  cam.fieldOfView = s.fieldOfView;
  cam.nearClipPlane = 0.1f;
  cam.farClipPlane = s.distance * 3;
  cam.clearFlags = Engine::CameraClearFlags::SolidColor;
  cam.backgroundColor = {0, 0, 0, 0};  // transparent around the model: the panel shows through
  cam.cullingMask = 1u << unsigned(kPreviewLayer);
  cam.depth = -50;  // before the cameras whose canvases show the texture
  stage.texture = std::make_shared<Engine::RenderTexture>(s.textureWidth, s.textureHeight, 24);
  // The camera gets a plain pointer; ownership stays with the shared one.
  cam.targetTexture = stage.texture.get();
  stage.camera = &cam;
  if (image) image->texture = stage.texture;
  return stage;
}

void MoveToPreviewLayer(Engine::Object& model) { model.SetLayerRecursively(kPreviewLayer); }

}  // namespace Bayline::Rewards
