#pragma once
// The player's vibration switch. Vibration is on unless the player switched it off; the choice
// is kept in the stored preference "bay-line-vibration-off" (its presence means off).
#include <string>
#include <vector>

namespace Quillon::HyperCasual {
class IVibrator;
}

namespace Bayline {

class Vibration {
 public:
  enum class Type { Weak = 0, Strong = 1 };

  static bool IsEnabled();
  static bool IsSwitchable() { return true; }
  static void SetEnable(bool flag);
  static void SwitchEnable();
  static void Weak();
  static void Strong();
  static void Vibrate(Type type);
  /// `count` pulses of `type`, `interval` seconds apart (the first at once).
  static void Vibrate(Type type, int count, float interval);
  static void Vibrate(const std::vector<Type>& types, float interval);
  /// A platform error while vibrating: vibration goes off, and stays off.
  static void OnError(const std::string& error);

  /// The service hub pulses go through. Without one, a built-in hub drives the device
  /// vibrator directly.
  static void SetHub(Quillon::HyperCasual::IVibrator* hub);
  static Quillon::HyperCasual::IVibrator& Hub();

  /// Forgets the state of this process, as a restart would (the stored preference stays).
  static void ResetState();

 private:
  static void EnsureInitialized();
  static inline bool _initialized = false;
  static inline bool _enabled = true;
  static inline const char* const _pfKey = "bay-line-vibration-off";
};

}  // namespace Bayline
