#pragma once
// Lighting presets that go with the backgrounds, and the player that blends between them.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core.h"

namespace Engine {
class Camera;
class Light;
}  // namespace Engine

namespace Bayline {

/// The lighting presets, one per background (same index). Authored in
/// assets/Background/LightConfiguration.json.
class LightConfiguration {
 public:
  struct Item {
    std::string name;
    float sunAngleX = 50;  // degrees
    float sunAngleY = -30;
    Engine::Color sunColor{1, 0.96f, 0.88f, 1};
    Engine::Color clearColor{0.4f, 0.6f, 0.8f, 1};  // the camera's background colour
    float sunIntensity = 1;
    float ambientIntensity = 1;
    // Kept with the presets for a bloom pass; nothing applies them.
    float bloomThreshold = 1;
    float bloomStrength = 0;
  };

  std::vector<Item> items;

  int Count() const { return int(items.size()); }
  /// The preset at `index`, or nullptr outside the list.
  const Item* Get(int index) const;

  /// Reads presets from a JSON resource ({"items": [...]}, keys as the field names, colours as
  /// [r, g, b, a]). A missing or broken file logs an error and gives no presets; a preset with
  /// missing or wrong fields keeps the defaults for those fields.
  static LightConfiguration Load(const std::string& resourcePath);
  /// The same from the file's text; `source` names it in log lines.
  static LightConfiguration Parse(std::string_view text, const std::string& source);
};

class LightConfigurator : public Engine::Component {
 public:
  /// The directional light that plays the sun.
  Engine::Light* sun = nullptr;
  LightConfiguration configuration;
  float interpolationDuration = 1.0f;  // seconds
  int previousConfigurationIndex = -1;
  int currentConfigurationIndex = -1;
  /// Negative while idle.
  float interpolationTime = -std::numeric_limits<float>::max();
  /// Whose background colour follows the presets; left empty, the main camera.
  Engine::Camera* mainCamera = nullptr;

  void Awake() override;
  void Update() override;

  /// Switches to a preset: the first one at once, later ones blended over
  /// `interpolationDuration`. An index outside the presets logs an error and changes nothing.
  void Set(int confIndex);
  /// The same without the check against the number of presets.
  void StartApply(int confIndex);
  /// Advances the blend (the engine calls it each frame with the frame time).
  void Interpolate(float deltaTime);
  bool isInterpolating() const { return interpolationTime >= 0; }
};

}  // namespace Bayline
