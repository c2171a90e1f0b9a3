/*
 * Reads lighting presets from JSON and blends the sun, the ambient light and the camera's
 * background colour from one preset to the next. Load fetches the text and hands it to Parse,
 * which fills the item list. Set checks an index against that list, StartApply notes the pair of
 * presets and rewinds the timer, and Interpolate, run from Update with the frame time, writes the
 * mixed values out. The timer doubles as the state: negative is idle, zero or more is blending.
 * The list has to be filled before Set, which refuses an index beyond it.
 */
#include "level/light_configurator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "engine/core.h"
#include "engine/render.h"

namespace Bayline {

namespace Math = Engine::Math;
using Engine::Color;

namespace {

constexpr float kIdle = -std::numeric_limits<float>::max();

using Json = nlohmann::json;
using Fields = Data::JsonFields::Reader<Json>;

constexpr Engine::BoundedJson::Limits kPresetLimits{
    .maxBytes = 256 * 1024, .maxDepth = 8, .maxValues = 20000, .maxEntries = 1000, .maxStringBytes = 256};

// Three or four numbers, each clamped to 0..1; alpha is 1 when left out.
void ReadColor(const Fields& f, const char* key, Color& out) {
  const Json* v = f.Find(key);
  if (!v) return;
  if (!v->is_array() || v->size() < 3 || v->size() > 4) return f.Problem(f.Name(key), "is not [r, g, b] or [r, g, b, a]");
  // The numbers collect here and reach `out` only after the last one converts, so a bad third
  // number keeps the whole default colour instead of a mix.
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < v->size(); ++i) {
    double d = 0;
    if (std::string bad = Data::JsonFields::ToNumber((*v)[i], {}, d); !bad.empty())
      return f.Problem(f.Name(key), "holds a value that " + bad);
    c[i] = float(std::clamp(d, 0.0, 1.0));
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
  Json json;
  std::string why;
  const Json* items = nullptr;
  if (!Engine::BoundedJson::Parse(text, kPresetLimits, json, &why)) {
    Engine::Log::Error("LightConfiguration.Load: no presets in " + source + ": the file " + why);
    return conf;
  }
  // A top level that is not an object, or "items" that is not an array, leaves the pointer null
  // and ends in the error below.
  if (json.is_object()) {
    auto it = json.find("items");
    if (it != json.end() && it->is_array()) items = &*it;
  }
  if (!items) {
    Engine::Log::Error("LightConfiguration.Load: no presets in " + source);
    return conf;
  }
  // Lenient: a field that is unusable keeps the preset's default, the rest of the preset stays.
  const Fields top(json, Data::JsonFields::Mode::Lenient, "LightConfiguration.Load " + source);
  for (size_t i = 0; i < items->size(); ++i) {
    const Json& j = (*items)[i];
    Item item;
    // The entry still takes its slot: presets are matched to backgrounds by index, so dropping it
    // would shift all later ones.
    if (!j.is_object()) {
      Engine::Log::Warning("LightConfiguration.Load: a preset that is not an object keeps the defaults");
      conf.items.push_back(item);
      continue;
    }
    const Fields f = top.At(j, "items[" + std::to_string(i) + "]");
    f.Read("name", item.name);
    f.Read("sunAngleX", item.sunAngleX);
    f.Read("sunAngleY", item.sunAngleY);
    ReadColor(f, "sunColor", item.sunColor);
    ReadColor(f, "clearColor", item.clearColor);
    f.Read("sunIntensity", item.sunIntensity);
    f.Read("ambientIntensity", item.ambientIntensity);
    f.Read("bloomThreshold", item.bloomThreshold);
    f.Read("bloomStrength", item.bloomStrength);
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
    // A step of the full duration makes the fraction 1, and the same call then puts the timer back
    // to idle.
    Interpolate(interpolationDuration);
  }
}

void LightConfigurator::Interpolate(float deltaTime) {
  if (interpolationTime < 0) return;
  const LightConfiguration::Item* from = configuration.Get(previousConfigurationIndex);
  const LightConfiguration::Item* to = configuration.Get(currentConfigurationIndex);
  // StartApply does not check its index, so a missing preset turns up here. Going idle logs the
  // error once instead of on each frame.
  if (!from || !to) {
    Engine::Log::Error("LightConfigurator.Interpolate: no preset " + std::to_string(currentConfigurationIndex));
    interpolationTime = kIdle;
    return;
  }
  interpolationTime += deltaTime;
  // A duration of zero or less counts as finished, which also avoids the division.
  const float x = interpolationDuration > 0 ? interpolationTime / interpolationDuration : 1.0f;
  // With a duration of 1 and 0.25 s gone, c is 0.25: the sun is a quarter of the way, the
  // background already at 0.25 * 2.5 = 0.625.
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
  // Tested after the values are written, so the last frame shows the target preset before the
  // blend stops.
  if (interpolationTime >= interpolationDuration) interpolationTime = kIdle;
}

}  // namespace Bayline
