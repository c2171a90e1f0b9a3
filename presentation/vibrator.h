#pragma once
// The device vibrator: short weak ticks and longer strong pulses, never closer together than
// 0.125 s (a burst of ticks from a fast drag would otherwise blur into one long buzz).
#include <array>
#include <functional>
#include <limits>
#include <string>

namespace Quillon::HyperCasual {

class Vibrator {
 public:
  static constexpr double kMinInterval = 0.125;

  /// Asks the platform whether there is a vibrator. `clock` gives seconds (default: the
  /// engine's realtime clock).
  explicit Vibrator(std::function<double()> clock = {});

  bool Enabled = false;
  int AndroidWeakDuration = 5;      // milliseconds
  int AndroidStrongDuration = 100;  // milliseconds
  bool IosOldVibratorReplacementEnabled = false;
  bool IosHasOldVibrator = false;
  std::function<void(const std::string& error)> OnError;

  void VibrateWeak();
  void VibrateStrong();
  /// The platform's default pulse (the strong one here).
  void VibrateDefault();

  /// Pulses actually sent to the platform.
  int pulseCount() const { return pulseCount_; }

 private:
  void Fire(int milliseconds);
  std::function<double()> clock_;
  double lastFireTime = -std::numeric_limits<double>::infinity();
  // A pattern for the platform's pattern call; the weak and strong pulses do not read it.
  std::array<long, 6> pattern_{0, 20, 40, 20, 40, 20};
  int pulseCount_ = 0;
};

}  // namespace Quillon::HyperCasual
