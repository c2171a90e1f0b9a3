#pragma once
// The scene's light: directional lights as components, and the ambient and shadow settings.
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace Engine {

enum class LightShadows { None, Hard, Soft };

/// A directional light shining along its transform's forward (+z). The renderer lights with the
/// brightest enabled one.
class Light : public Component {
 public:
  Light();
  ~Light() override;

  Color color{1, 0.956f, 0.839f, 1};
  float intensity = 1;
  LightShadows shadows = LightShadows::Soft;
  float shadowStrength = 1;  // 0 no darkening, 1 full
  float shadowBias = 0.05f;  // world units along the light
  uint32_t cullingMask = 0xFFFFFFFFu;

  Vec3 direction() const { return transform().forward(); }

  static const std::vector<Light*>& all();
  /// The light the renderer uses: the enabled one with the highest intensity, or nullptr.
  static Light* Main();
};

/// Scene-wide lighting and quality settings.
struct RenderSettings {
  static inline Color ambientLight{0.5f, 0.5f, 0.55f, 1};
  static inline float ambientIntensity = 1;
  /// Shadows are drawn out to this distance from the camera.
  static inline float shadowDistance = 50;
  static inline int shadowMapSize = 1024;
  /// Fraction of the screen's pixels the 3D pass renders (the UI always draws at full size).
  /// The game's service hub tunes it between levels.
  static inline float renderScale = 1;
  /// Whether the 3D pass renders smaller than the screen: a scale above 0 and below 1.
  static bool Scaled();
  /// The size the 3D pass renders at on a screen of `screen` pixels: each side times
  /// renderScale, rounded up to a whole pixel (at least 1); the screen itself when not Scaled().
  static Vec2 ScaledSize(Vec2 screen);
};

}  // namespace Engine
