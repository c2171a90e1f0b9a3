/*
 * Keeps the player's vibration choice and sends pulses to a hub while it is on. The first query or
 * change reads the stored preference; later changes are written back and passed to the hub. Single
 * pulses test the choice and then call the hub, while sequences run as a routine that sends each
 * pulse through the same test. With no hub set, a built-in one creates the device vibrator on
 * first use, and its errors come back to switch vibration off.
 */
#include "presentation/vibration.h"

#include <memory>

#include "engine/core.h"
#include "engine/routine.h"
#include "presentation/ivibrator.h"
#include "presentation/vibrator.h"

namespace Bayline {
namespace {

// Stands in for the service hub until one is set: a flag of its own in memory and the device
// vibrator behind it.
class DeviceHub final : public Quillon::HyperCasual::IVibrator {
 public:
  bool HasVibrator() override { return Device().Enabled; }
  bool VibrationEnabled() override { return enabled_; }
  void SetEnableVibration(bool enabled) override { enabled_ = enabled; }
  void VibrateWeak() override {
    if (enabled_) Device().VibrateWeak();
  }
  void VibrateStrong() override {
    if (enabled_) Device().VibrateStrong();
  }
  void Reset() {
    enabled_ = true;
    device_.reset();
  }

 private:
  Quillon::HyperCasual::Vibrator& Device() {
    if (!device_) {
      device_ = std::make_unique<Quillon::HyperCasual::Vibrator>();
      device_->OnError = [](const std::string& e) { Vibration::OnError(e); };
    }
    return *device_;
  }
  bool enabled_ = true;
  std::unique_ptr<Quillon::HyperCasual::Vibrator> device_;
};

// Set by the service hub for its run.
Quillon::HyperCasual::IVibrator*& HubSlot() {
  static Engine::RunValue<Quillon::HyperCasual::IVibrator*> hub;
  return hub.value;
}

DeviceHub& Fallback() {
  static DeviceHub hub;
  return hub;
}

// Takes the list by value because the routine outlives the call that started it; a reference would
// dangle after the first wait. Each pulse tests the choice afresh, so switching off midway
// silences the rest.
Engine::Routine CoVibrate(std::vector<Vibration::Type> types, float interval) {
  for (Vibration::Type t : types) {
    Vibration::Vibrate(t);
    co_await Engine::Seconds(interval);
  }
}

// Without an app there is nothing to run the routine, so only the first pulse is sent. The empty
// check also protects front().
void StartSequence(std::vector<Vibration::Type> types, float interval) {
  if (types.empty()) return;
  Engine::App* app = Engine::App::current();
  if (!app) {
    Vibration::Vibrate(types.front());
    return;
  }
  app->routines().Start(CoVibrate(std::move(types), interval));
}

}  // namespace

void Vibration::SetHub(Quillon::HyperCasual::IVibrator* hub) { HubSlot() = hub; }

Quillon::HyperCasual::IVibrator& Vibration::Hub() {
  auto* hub = HubSlot();
  return hub ? *hub : Fallback();
}

void Vibration::EnsureInitialized() {
  if (_initialized) return;
  // Set before SetEnable, which calls back into this method; set afterwards, the two would call
  // each other without end.
  _initialized = true;
  Engine::Log::Info("Vibration.Vibration()");
  Engine::App* app = Engine::App::current();
  SetEnable(!(app && app->prefs().HasKey(_pfKey)));
}

// The stored choice is read from the run's preferences: the next run reads it again.
const Engine::AtRunEnd kForgetVibrationState([] { Vibration::ResetState(); });

void Vibration::ResetState() {
  _initialized = false;
  _enabled = true;
  Fallback().Reset();
}

bool Vibration::IsEnabled() {
  EnsureInitialized();
  return _enabled;
}

void Vibration::SetEnable(bool flag) {
  EnsureInitialized();  // the first use reads the stored choice before this call changes it
  _enabled = flag;
  Engine::Log::Info(std::string("Vibration.SetEnable(") + (flag ? "True" : "False") + ")");
  if (Engine::App* app = Engine::App::current()) {
    auto& prefs = app->prefs();
    if (flag)
      prefs.DeleteKey(_pfKey);
    else
      prefs.SetInt(_pfKey, 0);  // only its presence matters
    if (!prefs.Save()) Engine::Log::Warning("Vibration.SetEnable: the preference could not be saved");
  } else {
    Engine::Log::Warning("Vibration.SetEnable: no app, the choice is not stored");
  }
  Hub().SetEnableVibration(flag);
}

void Vibration::SwitchEnable() { SetEnable(!IsEnabled()); }

void Vibration::Weak() {
  if (IsEnabled()) Hub().VibrateWeak();
}

void Vibration::Strong() {
  if (IsEnabled()) Hub().VibrateStrong();
}

void Vibration::Vibrate(Type type) {
  if (type == Type::Strong)
    Strong();
  else
    Weak();
}

void Vibration::Vibrate(Type type, int count, float interval) {
  // A negative count cast to size_t would become a huge length, so it must stop here.
  if (count <= 0) return;
  StartSequence(std::vector<Type>(static_cast<size_t>(count), type), interval);
}

void Vibration::Vibrate(const std::vector<Type>& types, float interval) { StartSequence(types, interval); }

void Vibration::OnError(const std::string& error) {
  Engine::Log::Warning("Vibration.OnError: " + error);
  SetEnable(false);
}

}  // namespace Bayline
