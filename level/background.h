#pragma once
// The play screen's background picture. A small thumbnail shows at once; the full picture is
// loaded in the background and replaces it when it arrives. Only one full picture stays loaded.
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/render.h"

namespace Engine {
class Camera;
class Light;
class MeshRenderer;
class RendererComponent;
}  // namespace Engine

namespace Bayline {

class LightConfigurator;

class Background : public Engine::Component {
 public:
  /// Small versions of the backgrounds; the last one is the bonus background.
  std::vector<Engine::TexturePtr> thumbnailTextures;
  Engine::MaterialPtr originalMaterial;
  Engine::MeshRenderer* meshRenderer = nullptr;
  /// A spotlight drawn just above the picture (an unbought challenge level).
  Engine::RendererComponent* spotRenderer = nullptr;
  LightConfigurator* lightConfigurator = nullptr;

  Engine::MaterialPtr copiedMaterial;
  Engine::TexturePtr texture;     // the full picture loaded last
  Engine::TextureRequestPtr req;  // the full picture being loaded
  int currentIndex = -1;
  Engine::Camera* mainCamera = nullptr;

  static constexpr int kBackgroundSortingOrder = -32767;
  static constexpr int kSpotSortingOrder = -32766;

  int NormalCount() const { return int(thumbnailTextures.size()) - 1; }

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void Init(Engine::Camera* camera);
  /// Shows normal background `index`; an index outside the normal ones logs an error.
  void Set(int index);
  void SetBonus();
  void SetSpotEnabled(bool enabled);
  /// Takes a finished full picture (the engine calls it after each frame's update).
  void ManualLateUpdate();

  /// The thumbnails under "Background/Thumbnails", sorted by name, the bonus picture (the
  /// name with "Bonus" in it) last.
  static std::vector<Engine::TexturePtr> LoadThumbnails();
  /// Builds the background surface and its spotlight as children of `camera`, filling its view
  /// at `distance`, with the thumbnails loaded and the presets of
  /// "Background/LightConfiguration" for `sun`.
  static Background& Create(Engine::Camera& camera, Engine::Light* sun, float distance = 90.0f);

 private:
  void SetInternal(int index);
};

}  // namespace Bayline
