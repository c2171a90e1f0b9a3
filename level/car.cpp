/*
 * Connects a vehicle's events to the car's animation and skin and to the level that owns the run.
 * Init comes first: it stores the level, connects the handlers and then initialises the vehicle,
 * after which control arrives through those callbacks. A run is reported finished either when the
 * vehicle completes it or when the route index has stood still for kStallDuration. The level may
 * be null, and then the reports are dropped while the look still works.
 */
#include "level/car.h"

#include "engine/core.h"
#include "engine/render.h"
#include "looks/car_skin.h"
#include "level/level.h"
#include "level/level_fx.h"
#include "level/vehicle.h"

namespace Bayline {

namespace {
const LevelTuning kDefaultTuning{};
}

void Car::ConnectVehicleEvents() {
  // The flag keeps a second Init from adding each handler again, which would report one event
  // twice. With no vehicle it stays false, so a later Init can still connect.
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
  // Without a level, the animation speed and collider scale come from the default tuning.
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
  // The contact box shrinks toward the ground: its bottom face stays where it was.
  if (auto* box = dynamic_cast<Engine::BoxCollider*>(_collider)) {
    const float s = tuning.carColliderScale;
    Engine::Vec3 c = box->center();
    const Engine::Vec3 size = box->size();
    // With s = 0.8, height 1 and centre 0.5, the centre drops by 0.1 to 0.4 and the height becomes
    // 0.8, so the bottom stays at 0.
    c.y -= (1 - s) * size.y * 0.5f;
    box->SetCenter(c);
    box->SetSize(size * s);
  }
}

void Car::UpdateCarSkin() {
  // A car of this colour keeps the look it has; the return comes before anything is destroyed.
  if (_bodyColor == GameColor::Bulldozer) return;
  // The old instance and both references to it go before the choice below, since the automatic
  // branch returns without setting _carSkin again.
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
    // The chosen skin hangs beside the built-in model, so it moves with the same parent.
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
}

void Car::SetColor() {
  // For an automatic car _carSkin is null, so the colour lands on the hidden built-in model and
  // the automatic one keeps its own.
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
    // The list is edited as a copy and written back only after a match, so renderers without body
    // paint keep their materials.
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
  // Only the step that crosses the limit reports: 2.99 to 3.01 does, the next one starts above 3
  // and stays silent. A change of index restarts the count.
  const float before = _moveStoppedDuration;
  _moveStoppedDuration += Engine::Time::fixedDeltaTime;
  // A car pinned against something that is not a crash counts as done after a while.
  if (before < kStallDuration && _moveStoppedDuration >= kStallDuration && _level) _level->OnFinishRun(*this);
}

void Car::OnCompleteRun() {
  if (_animator) _animator->SetEnabled(false);
  // The level hears of the arrival before the end of the run; a run that ends elsewhere sends only
  // the latter.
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
