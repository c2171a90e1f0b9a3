/*
 * Shows a picture behind the level and swaps in a sharper one once it has loaded. `Create` builds
 * the surface, the spotlight and the light presets and ends with `Init`. `Set` and `SetBonus`
 * check the index and go through `SetInternal`, which shows the thumbnail and starts the load.
 * `ManualLateUpdate` then polls the request each frame and puts the full picture into the same
 * copied material.
 */
#include "level/background.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/render.h"
#include "level/light_configurator.h"

namespace Bayline {

namespace {

// The pictures are portrait, 9 by 16.
constexpr float kPictureAspect = 9.0f / 16.0f;

// A soft dark veil with a round clearing in the middle, for the challenge spotlight.
Engine::TexturePtr SpotTexture() {
  constexpr int w = 90, h = 160;
  Engine::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = (x + 0.5f - w * 0.5f) / (w * 0.5f);
      // Both axes are divided by half the width, so the clearing stays round on the tall picture.
      // Its centre lies at 0.56 of the height.
      float dy = (y + 0.5f - h * 0.56f) / (w * 0.5f);
      float r = std::sqrt(dx * dx + dy * dy);
      // Fully clear up to r = 0.55, about 25 pixels from the centre, and at full strength from r =
      // 1.05, about 47 pixels.
      float a = std::clamp((r - 0.55f) / 0.5f, 0.0f, 1.0f);
      // The cubic eases both ends of the ramp, so no ring shows at its edges. At r = 0.8, a is 0.5
      // and the veil's alpha is 0.36.
      img.SetPixel(x, y, {0.02f, 0.02f, 0.06f, 0.72f * a * a * (3 - 2 * a)});
    }
  auto tex = Engine::Texture::FromImage(std::move(img), "BackgroundSpot");
  return tex;
}

}  // namespace

void Background::Awake() { SetDriven(DriveLateUpdate); }

void Background::LateUpdate() { ManualLateUpdate(); }

void Background::OnDestroy() {
  // The surface may already be gone with its object; the copy is ours alone.
  copiedMaterial.reset();
  req.reset();
}

void Background::Init(Engine::Camera* camera) {
  mainCamera = camera;
  // Works on a copy, so changing pictures never alters `originalMaterial`.
  copiedMaterial = originalMaterial ? originalMaterial->Clone() : Engine::Material::Create(Engine::Shader::Unlit, "Background");
  if (meshRenderer) {
    meshRenderer->SetSharedMaterial(copiedMaterial);
    meshRenderer->sortingOrder = kBackgroundSortingOrder;
  }
  if (spotRenderer) spotRenderer->sortingOrder = kSpotSortingOrder;
  SetSpotEnabled(false);
  if (lightConfigurator && camera) lightConfigurator->mainCamera = camera;
}

void Background::Set(int index) {
  // A negative index is as far out of range as one past the normal pictures.
  if (index >= 0 && index < NormalCount()) {
    SetInternal(index);
  } else {
    Engine::Log::Error("Background.Set() : Index Out Of Range. " + std::to_string(index) +
                       " >= " + std::to_string(NormalCount()));
  }
}

void Background::SetBonus() {
  if (thumbnailTextures.empty()) {
    Engine::Log::Error("Background.SetBonus() : no backgrounds");
    return;
  }
  SetInternal(int(thumbnailTextures.size()) - 1);
}

void Background::SetSpotEnabled(bool enabled) {
  if (spotRenderer) spotRenderer->SetEnabled(enabled);
}

void Background::SetInternal(int index) {
  if (index == currentIndex) return;
  currentIndex = index;
  // Drops a load still running for the previous picture; otherwise it could finish later and
  // replace the new thumbnail.
  req.reset();
  const Engine::TexturePtr& thumb = thumbnailTextures[size_t(index)];
  if (!copiedMaterial) Init(mainCamera);
  copiedMaterial->mainTexture = thumb;
  if (lightConfigurator) lightConfigurator->Set(index);
  if (!thumb) {
    Engine::Log::Error("Background.SetInternal: no thumbnail " + std::to_string(index));
    return;
  }
  // The full picture shares its thumbnail's name, which `LoadThumbnails` takes from the last part
  // of the path.
  req = Engine::TextureRequest::LoadAsync("Background/Textures/" + thumb->name);
}

void Background::ManualLateUpdate() {
  if (!req || !req->isDone()) return;
  if (const Engine::TexturePtr& full = req->texture()) {
    if (copiedMaterial) copiedMaterial->mainTexture = full;
    // The previous full picture goes with the last reference to it.
    texture = full;
  }
  // Also reached when the load ended without a picture: the thumbnail then stays and the request
  // is not polled again.
  req.reset();
}

std::vector<Engine::TexturePtr> Background::LoadThumbnails() {
  std::vector<std::string> paths = Engine::Resources::List("Background/Thumbnails");
  // The partition keeps the listed order within each group: A, Bonus, B becomes A, B, Bonus.
  // `NormalCount` and `SetBonus` rely on the bonus being last.
  std::stable_partition(paths.begin(), paths.end(),
                        [](const std::string& p) { return p.find("Bonus") == std::string::npos; });
  std::vector<Engine::TexturePtr> out;
  for (const std::string& p : paths) {
    Engine::TexturePtr t = Engine::Texture::Load(Engine::Resources::Locate(p));
    if (!t) continue;
    t->name = p.substr(p.find_last_of('/') + 1);
    out.push_back(std::move(t));
  }
  if (out.empty()) Engine::Log::Error("Background.LoadThumbnails: no thumbnails under Background/Thumbnails");
  return out;
}

Background& Background::Create(Engine::Camera& camera, Engine::Light* sun, float distance) {
  Engine::Object* root = Engine::Object::Create("Background", &camera.transform());
  root->transform().SetLocalPosition({0, 0, 0});

  // Big enough to cover the view at its distance, keeping the picture's shape.
  const float viewH = 2 * distance * std::tan(camera.fieldOfView * 0.5f * Engine::Math::Deg2Rad) * 1.1f;
  const float viewW = viewH * camera.aspect();
  // A wide view is limited by its width. With `viewH` 110 and aspect 1, h becomes 110 / 0.5625,
  // about 196; at aspect 0.5 the width needs only 98, so h stays 110. The size is worked out once,
  // here, and does not follow later camera changes.
  const float h = std::max(viewH, viewW / kPictureAspect);
  const Engine::Vec2 size(h * kPictureAspect, h);

  Engine::Object* surface = Engine::Object::Create("Surface", &root->transform());
  surface->transform().SetLocalPosition({0, 0, distance});
  surface->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Quad(size);
  auto& mr = surface->AddComponent<Engine::MeshRenderer>();
  mr.castShadows = false;
  mr.receiveShadows = false;

  Engine::Object* spot = Engine::Object::Create("Spot", &root->transform());
  spot->transform().SetLocalPosition({0, 0, distance - 0.5f});
  spot->AddComponent<Engine::MeshFilter>().mesh = Engine::Primitives::Quad(size);
  auto& sr = spot->AddComponent<Engine::MeshRenderer>();
  sr.castShadows = false;
  sr.receiveShadows = false;
  auto spotMat = Engine::Material::Create(Engine::Shader::Unlit, "BackgroundSpot", {1, 1, 1, 1}, SpotTexture());
  spotMat->blend = Engine::BlendMode::Alpha;
  spotMat->depthWrite = false;
  spotMat->renderQueue = 2000;  // right after the picture, before anything of the level
  sr.SetSharedMaterial(spotMat);

  auto& lights = root->AddComponent<LightConfigurator>();
  lights.sun = sun;
  lights.configuration = LightConfiguration::Load("Background/LightConfiguration");

  auto& bg = root->AddComponent<Background>();
  bg.thumbnailTextures = LoadThumbnails();
  bg.originalMaterial = Engine::Material::Create(Engine::Shader::Unlit, "Background");
  bg.originalMaterial->depthWrite = false;
  bg.meshRenderer = &mr;
  bg.spotRenderer = &sr;
  bg.lightConfigurator = &lights;
  // Comes last because it uses the material, renderers and light configurator assigned above. No
  // picture is chosen yet: `currentIndex` stays -1 until `Set` or `SetBonus`.
  bg.Init(&camera);
  return bg;
}

}  // namespace Bayline
