#include "level/car.h"

#include "engine/core.h"
#include "engine/render.h"
#include "looks/car_skin.h"
#include "looks/color_assist.h"
#include "looks/parking_marks.h"
#include "level/level.h"
#include "level/level_fx.h"
#include "level/vehicle.h"

namespace Bayline {

namespace {
const LevelTuning kDefaultTuning{};
// The roof shape: about half the car's width, a hair above the highest part of its model.
constexpr float kDecalSize = 0.66f;
constexpr float kDecalLift = 0.03f;
}

void Car::ConnectVehicleEvents() {
  if (_eventsConnected || !_vehicle) return;
  _eventsConnected = true;
  // The vehicle outlives none of these calls without the car: both sit on the same object.
  _vehicle->_onPlay.AddListener([this](Vehicle&) { OnPlay(); });
  _vehicle->_onMove.AddListener([this](Vehicle& v, int before, int after) { OnMove(v, before, after); });
  _vehicle->_onRestore.AddListener([this](Vehicle&) { OnRestore(); });
  _vehicle->_onCompleteRun.AddListener([this](Vehicle&) { OnCompleteRun(); });
  _vehicle->_onCrash.AddListener([this](const Engine::Collision& c) { OnCrashVehicle(c); });
}

void Car::Init(Level* level, CrashDeformationParams* crashDeformParam) {
  _level = level;
  if (!_vehicle) _vehicle = gameObject().GetComponent<Vehicle>();
  const LevelTuning& tuning = level ? level->tuning() : kDefaultTuning;
  SetEnabled(false);
  ConnectVehicleEvents();
  if (_vehicle) {
    _vehicle->SetEnabled(false);
    _vehicle->Init(crashDeformParam, tuning.animationSpeed);
  }
  if (_animator) {
    _animator->SetEnabled(true);
    _animator->Play("Idle");
  }
  UpdateCarSkin();
  if (!_listening) {
    _listening = true;
    ColorAssist::Listen(*this, [this](bool) { ApplyColorAssist(); });
  }
  ApplyColorAssist();
  // The contact box shrinks toward the ground: its bottom face stays where it was.
  if (auto* box = dynamic_cast<Engine::BoxCollider*>(_collider)) {
    const float s = tuning.carColliderScale;
    Engine::Vec3 c = box->center();
    const Engine::Vec3 size = box->size();
    c.y -= (1 - s) * size.y * 0.5f;
    box->SetCenter(c);
    box->SetSize(size * s);
  }
}

void Car::UpdateCarSkin() {
  if (_bodyColor == GameColor::Bulldozer) return;
  if (Engine::Object* old = _skinInstance.get()) Engine::Destroy(old);
  _skinInstance.Reset();
  _carSkin = nullptr;
  if (_vehicle && _vehicle->isAuto()) {
    SetAutoCarSkin();
    return;
  }
  if (_autoCarSkin) _autoCarSkin->gameObject().SetActive(false);
  const Engine::Object* prefab = (_level && _level->manager()) ? _level->manager()->selectedCarSkinTemplate() : nullptr;
  Engine::Object* instance = nullptr;
  if (prefab) {
    Engine::Transform* parent = _defaultCarSkin ? _defaultCarSkin->transform().parent() : &transform();
    instance = Engine::Instantiate(*prefab, parent);
  }
  CarSkin* skin = instance ? instance->GetComponent<CarSkin>() : nullptr;
  if (skin) {
    if (_defaultCarSkin) _defaultCarSkin->gameObject().SetActive(false);
    instance->transform().SetLocalPosition({0, 0, 0});
    instance->transform().SetLocalRotation(Engine::Math::Identity);
    instance->transform().SetLocalScale({1, 1, 1});
    _skinInstance = instance;
    _carSkin = skin;
  } else {
    // A template without a skin component is no skin at all: keep the built-in model.
    if (instance) Engine::Destroy(instance);
    if (_defaultCarSkin) _defaultCarSkin->gameObject().SetActive(true);
    _carSkin = _defaultCarSkin;
  }
  SetColor();
  // Another model, another roof height.
  if (_shapeDecal) ApplyColorAssist();
}

void Car::ApplyColorAssist() {
  const bool automatic = _vehicle && _vehicle->isAuto();
  const bool show = ColorAssist::IsEnabled() && !automatic && !_enemy;
  if (!show) {
    if (auto* d = _shapeDecal.get()) d->gameObject().SetActive(false);
    return;
  }
  // It rides on the model's root, so it tilts, jumps and tumbles with the car.
  Engine::Transform* holder = _animator ? &_animator->transform() : &transform();
  Engine::SpriteRenderer* decal = _shapeDecal.get();
  if (!decal) {
    Engine::Object* o = Engine::Object::Create("ShapeDecal", holder);
    o->SetLayer(gameObject().layer());
    o->transform().SetLocalRotation(Engine::Math::Euler(90, 0, 0));
    decal = &o->AddComponent<Engine::SpriteRenderer>();
    decal->size = {kDecalSize, kDecalSize};
    decal->castShadows = false;
    _shapeDecal = decal;
  }
  decal->gameObject().SetActive(false);  // out of its own measure
  // The top of what the car shows now, in the holder's frame.
  float top = 0;
  bool any = false;
  for (auto* f : gameObject().GetComponentsInChildren<Engine::MeshFilter>(false)) {
    if (!f->mesh || f->mesh->vertices.empty()) continue;
    const auto [lo, hi] = f->mesh->Bounds();
    for (int i = 0; i < 8; ++i) {
      const Engine::Vec3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
      const float y = holder->InverseTransformPoint(f->transform().TransformPoint(corner)).y;
      top = any ? std::max(top, y) : y;
      any = true;
    }
  }
  decal->transform().SetLocalPosition({0, (any ? top : 1.0f) + kDecalLift, 0});
  decal->sprite = ParkingMarks::ShapeMark(_bodyColor);
  decal->gameObject().SetActive(true);
}

void Car::SetColor() {
  CarSkin* skin = _carSkin ? _carSkin : _defaultCarSkin;
  if (skin) skin->SetColor(_bodyColor);
}

void Car::SetColor(GameColor gameColor) {
  _bodyColor = gameColor;
  SetColor();
}

Engine::Color Car::GetRouteLineColor() const {
  if (_vehicle && _vehicle->isAuto()) return _enemy ? Engine::Color(0, 0, 0, 1) : Engine::Color(0.8f, 0.8f, 0.8f, 1);
  return GameColorExtension::GetColor(_bodyColor);
}

void Car::SetAutoCarSkin() {
  if (_defaultCarSkin) _defaultCarSkin->gameObject().SetActive(false);
  if (!_autoCarSkin) return;
  _autoCarSkin->gameObject().SetActive(true);
  if (!_enemy || !_enemyCarBodyMaterial) return;
  for (auto* r : _autoCarSkin->gameObject().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
    bool replaced = false;
    std::vector<Engine::MaterialPtr> mats = r->sharedMaterials;
    for (auto& m : mats)
      if (m && m->name.find("Carbody") != std::string::npos) {
        m = _enemyCarBodyMaterial;
        replaced = true;
      }
    if (replaced) r->sharedMaterials = std::move(mats);
  }
}

void Car::PlayArrived() {
  if (!_animator) return;
  _animator->SetEnabled(true);
  _animator->Play("Arrive");
}

void Car::OnPlay() {
  if (!_animator) return;
  _animator->SetEnabled(true);
  _animator->Play("Idle");
}

void Car::OnRestore() { OnPlay(); }

void Car::OnMove(Vehicle&, int beforeIndex, int afterIndex) {
  if (beforeIndex != afterIndex) {
    _moveStoppedDuration = 0;
    return;
  }
  const float before = _moveStoppedDuration;
  _moveStoppedDuration += Engine::Time::fixedDeltaTime;
  // A car pinned against something that is not a crash counts as done after a while.
  if (before < kStallDuration && _moveStoppedDuration >= kStallDuration && _level) _level->OnFinishRun(*this);
}

void Car::OnCompleteRun() {
  if (_animator) _animator->SetEnabled(false);
  if (isArrivedRoute) OnArrived();
  if (_level) _level->OnFinishRun(*this);
}

void Car::OnArrived() {
  SetEnabled(false);
  if (_level) _level->OnArrived(*this);
}

void Car::OnCrashVehicle(const Engine::Collision& collision) {
  if (_level) _level->OnContactCars(collision, *this);
  if (_animator) _animator->SetEnabled(false);
}

}  // namespace Bayline
