#include "presentation/vibrator.h"

#include "engine/core.h"
#include "engine/platform.h"

namespace Quillon::HyperCasual {

Vibrator::Vibrator(std::function<double()> clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<double>(Engine::Time::realtimeSinceStartup); };
  Enabled = Engine::Haptics::HasVibrator();
  (void)pattern_;
}

void Vibrator::VibrateWeak() { Fire(AndroidWeakDuration); }
void Vibrator::VibrateStrong() { Fire(AndroidStrongDuration); }
void Vibrator::VibrateDefault() { Fire(AndroidStrongDuration); }

void Vibrator::Fire(int milliseconds) {
  const double now = clock_();
  // A small tolerance: frame clocks are floats, and 0.125 s of frames must count as 0.125 s.
  // A clock that went back (a new app restarts it) does not hold pulses back.
  if (now >= lastFireTime && now - lastFireTime < kMinInterval - 1e-6) return;
  lastFireTime = now;
  std::string error;
  const auto result = Engine::Haptics::Pulse(milliseconds, &error);
  if (result == Engine::Haptics::Result::Done) ++pulseCount_;
  // No vibrator is not a failure: the switch must not turn itself off on a desktop without a
  // controller.
  if (result == Engine::Haptics::Result::Failed && OnError) OnError(error);
}

}  // namespace Quillon::HyperCasual
