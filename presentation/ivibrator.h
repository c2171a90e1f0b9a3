#pragma once
// What the game's vibration switch asks of the service hub.
namespace Quillon::HyperCasual {

class IVibrator {
 public:
  virtual ~IVibrator() = default;
  virtual bool HasVibrator() = 0;
  virtual bool VibrationEnabled() = 0;
  virtual void SetEnableVibration(bool enabled) = 0;
  virtual void VibrateWeak() = 0;
  virtual void VibrateStrong() = 0;
};

}  // namespace Quillon::HyperCasual
