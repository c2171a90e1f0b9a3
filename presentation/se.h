#pragma once
// The game's sound effects and the two ways the game plays them.
#include <string>

namespace Quillon {
class SoundManager;
}

namespace Bayline::Sound {

enum class Se {
  CoinGet = 0,
  CoinRewardOpen = 1,
  KeyGet = 2,
  CarGoal = 3,
  LevelComplete = 4,
  SurpriseBoxOpen = 5,
  CarRewardGet = 6,
  SkinUnlockSelect = 7,
  CarSelect = 8,
  PointGauge = 9,
  PointGaugeComplete = 10,
  ParkingGet = 11,
  CarContact = 12,
  CommonClick = 13,
  PageSlide = 14,
  StarGet = 15,
};

/// The clip file of an effect ("coin_get"); empty for a value outside the table.
const char* FileName(Se se);
/// "Sounds/Se/" + the file name.
std::string ResourcePath(Se se);

/// The manager the shortcuts play through (the service hub's, set when the hub starts). Held
/// weakly: a destroyed manager simply silences the shortcuts.
void SetSoundManager(Quillon::SoundManager* manager);
Quillon::SoundManager* GetSoundManager();

/// Plays the effect once on a free channel, restarting it if it already plays.
void Play(Se se, float volumeDb = 0);
/// `count` plays at 0 dB, `interval` seconds apart (the first at once).
void Play(Se se, int count, float interval);

}  // namespace Bayline::Sound
