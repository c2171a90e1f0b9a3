#pragma once
// The device's vibrator: the phone's vibration motor on Android, a game controller's rumble
// on desktop, nothing headless.
#include <functional>
#include <string>

namespace Engine {

class Haptics {
 public:
  enum class Result { Done, NoDevice, Failed };

  /// Whether a vibrator is there (opens SDL's haptic and controller layers on first use).
  static bool HasVibrator();
  /// One pulse of `milliseconds` at full strength. Failed carries SDL's reason in `error`;
  /// NoDevice is not an error (there is simply nothing to shake).
  static Result Pulse(int milliseconds, std::string* error = nullptr);

  /// Replaces the device with a stand-in (tests, or a platform layer of its own); an empty
  /// backend goes back to SDL.
  struct Backend {
    std::function<bool()> hasVibrator;
    std::function<Result(int milliseconds, std::string* error)> pulse;
  };
  static void SetBackend(Backend backend);
  /// Closes the devices SDL opened.
  static void Shutdown();
};

}  // namespace Engine
