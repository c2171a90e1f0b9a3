#include "level/light_configurator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"

namespace Bayline {

namespace Math = Engine::Math;
using Engine::Color;

namespace {

constexpr float kIdle = -std::numeric_limits<float>::max();

void ReadFloat(const nlohmann::json& j, const char* key, float& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_number()) out = it->get<float>();
}

void ReadColor(const nlohmann::json& j, const char* key, Color& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() < 3 || it->size() > 4) return;
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < it->size(); ++i) {
    if (!(*it)[i].is_number()) return;
    c[i] = std::clamp((*it)[i].get<float>(), 0.0f, 1.0f);
  }
  out = {c[0], c[1], c[2], c[3]};
}

}  // namespace

const LightConfiguration::Item* LightConfiguration::Get(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &items[size_t(index)];
}

LightConfiguration LightConfiguration::Load(const std::string& resourcePath) {
  auto text = Engine::Resources::LoadText(resourcePath);
  if (!text) {
    Engine::Log::Error("LightConfiguration.Load: no presets in " + resourcePath);
    return {};
  }
  return Parse(*text, resourcePath);
}

LightConfiguration LightConfiguration::Parse(std::string_view text, const std::string& source) {
  LightConfiguration conf;
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("items") || !json["items"].is_array()) {
    Engine::Log::Error("LightConfiguration.Load: no presets in " + source);
    return conf;
  }
  for (const auto& j : json["items"]) {
    Item item;
    if (!j.is_object()) {
      Engine::Log::Warning("LightConfiguration.Load: a preset that is not an object keeps the defaults");
      conf.items.push_back(item);
      continue;
    }
    if (auto it = j.find("name"); it != j.end() && it->is_string()) item.name = it->get<std::string>();
    ReadFloat(j, "sunAngleX", item.sunAngleX);
    ReadFloat(j, "sunAngleY", item.sunAngleY);
    ReadColor(j, "sunColor", item.sunColor);
    ReadColor(j, "clearColor", item.clearColor);
    ReadFloat(j, "sunIntensity", item.sunIntensity);
    ReadFloat(j, "ambientIntensity", item.ambientIntensity);
    ReadFloat(j, "bloomThreshold", item.bloomThreshold);
    ReadFloat(j, "bloomStrength", item.bloomStrength);
    conf.items.push_back(std::move(item));
  }
  return conf;
}

void LightConfigurator::Awake() { SetDriven(DriveUpdate); }

void LightConfigurator::Update() { Interpolate(Engine::Time::deltaTime); }

void LightConfigurator::Set(int confIndex) {
  if (confIndex >= configuration.Count() || confIndex < 0) {
    Engine::Log::Error("LightConfigurator.Set() : Index Out Of Range. ");
    return;
  }
  StartApply(confIndex);
}

void LightConfigurator::StartApply(int confIndex) {
  previousConfigurationIndex = currentConfigurationIndex;
  currentConfigurationIndex = confIndex;
  interpolationTime = 0;
  if (previousConfigurationIndex == -1) {
    // Nothing to blend from: the first preset shows completely at once.
    previousConfigurationIndex = confIndex;
    Interpolate(interpolationDuration);
  }
}

void LightConfigurator::Interpolate(float deltaTime) {
  if (interpolationTime < 0) return;
  const LightConfiguration::Item* from = configuration.Get(previousConfigurationIndex);
  const LightConfiguration::Item* to = configuration.Get(currentConfigurationIndex);
  if (!from || !to) {
    Engine::Log::Error("LightConfigurator.Interpolate: no preset " + std::to_string(currentConfigurationIndex));
    interpolationTime = kIdle;
    return;
  }
  interpolationTime += deltaTime;
  const float x = interpolationDuration > 0 ? interpolationTime / interpolationDuration : 1.0f;
  const float c = Math::Clamp01(x);
  if (sun) {
    sun->transform().SetRotation(
        Math::Euler(Math::Lerp(from->sunAngleX, to->sunAngleX, c), Math::Lerp(from->sunAngleY, to->sunAngleY, c), 0));
    sun->color = Color::Lerp(from->sunColor, to->sunColor, c);
    sun->intensity = Math::Lerp(from->sunIntensity, to->sunIntensity, c);
  }
  Engine::RenderSettings::ambientIntensity = Math::Lerp(from->ambientIntensity, to->ambientIntensity, c);
  // The sky settles first, at half the blend, so the picture never waits on it. The curve
  // takes the clamped fraction: past the end 3x - 2x^2 falls again, and a long last frame
  // would leave the sky stuck part way back to the previous preset.
  if (Engine::Camera* cam = mainCamera ? mainCamera : Engine::Camera::main())
    cam->backgroundColor = Color::Lerp(from->clearColor, to->clearColor, Math::Clamp01(c * (3 - 2 * c)));
  if (interpolationTime >= interpolationDuration) interpolationTime = kIdle;
}

}  // namespace Bayline
