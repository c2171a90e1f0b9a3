#pragma once
// The screens the play scene opens on top of itself through its scene stack: each lives in a
// scene file named after its Scene class and is reached through that scene's `manager`.
//
// `manager` points at the screen as the play scene sees it: an interface with the screen's Show
// entry point and its completion callback, nothing more. Each screen's controller implements its
// interface; a test puts a fake of its own behind the same interface. The Scene does not own the
// screen: both are components of the screen's scene file and go with it. A screen whose scene
// file is not there is skipped by the play scene with a log line, so a level end never waits on
// it.
#include <functional>

#include "common/scene_manager.h"

namespace Bayline {

class LevelBundle;

/// The coin reward after a bonus level: `getCoins` won on top of the player's `coins`, with an
/// offer to multiply them (`ratio` when the screen has no roulette).
class ICoinRewardScreen {
 public:
  virtual ~ICoinRewardScreen() = default;
  /// `onComplete` runs once, when the screen has closed.
  virtual void Show(int coins, int getCoins, int ratio, std::function<void(bool rewardWatched)> onComplete) = 0;
};

/// The key reward: boxes opened with the keys the player collected.
class IKeyRewardScreen {
 public:
  virtual ~IKeyRewardScreen() = default;
  /// `onComplete` runs once, when the screen has closed.
  virtual void Show(std::function<void(bool rewardWatched)> onComplete) = 0;
};

/// The point reward: a new parking look offered when the point gauge is full.
class IPointRewardScreen {
 public:
  virtual ~IPointRewardScreen() = default;
  /// `onComplete` runs once, when the screen has closed.
  virtual void Show(std::function<void()> onComplete) = 0;
};

/// The surprise reward: a gift box with a surprise car skin, or coins.
class ISurpriseRewardScreen {
 public:
  virtual ~ISurpriseRewardScreen() = default;
  /// `onComplete` runs once, when the screen has closed.
  virtual void Show(std::function<void(bool rewardWatched)> onComplete) = 0;
};

/// The skin screen, with the way into the level selection. The play scene calls Show, then
/// maybe OpenLevelSelection, then Prepare.
class ISkinScreen {
 public:
  virtual ~ISkinScreen() = default;
  /// `levelBundle` may be null (no level selection then).
  virtual void Show(int levelCompleteCount, const LevelBundle* levelBundle) = 0;
  /// Opens the level selection at the level `selectedIndex` of the bundle.
  virtual void OpenLevelSelection(int selectedIndex) = 0;
  /// `onClosed` runs once, when the screen has closed.
  virtual void Prepare(std::function<void()> onClosed) = 0;
  /// The level picked in the level selection, read once the screen has closed; negative when
  /// none was picked.
  virtual int selectedLevelIndexInBundle() const = 0;
};

class SurpriseRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "SurpriseRewardScene";
  ISurpriseRewardScreen* manager = nullptr;
};

class CoinRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "CoinRewardScene";
  ICoinRewardScreen* manager = nullptr;
};

class PointRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "PointRewardScene";
  IPointRewardScreen* manager = nullptr;
};

class KeyRewardScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "KeyRewardScene";
  IKeyRewardScreen* manager = nullptr;
};

class SkinScene : public Merrow::SceneManagement::Scene {
 public:
  static constexpr const char* kClassName = "SkinScene";
  ISkinScreen* manager = nullptr;
};

}  // namespace Bayline
