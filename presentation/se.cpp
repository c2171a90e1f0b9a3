/*
 * Maps sound effects to clip paths and plays them through a manager registered from outside.
 * SetSoundManager has to come first, because without a manager the single Play does nothing. The
 * repeating Play starts a routine that calls the single one at intervals.
 */
#include "presentation/se.h"

#include "engine/core.h"
#include "engine/routine.h"
#include "presentation/sound_manager.h"

namespace Bayline::Sound {
namespace {

// Set by the core for its run.
Engine::Ref<Quillon::SoundManager>& Manager() {
  static Engine::RunValue<Engine::Ref<Quillon::SoundManager>> m;
  return m.value;
}

// Waits after the last play too: 3 plays 0.2 s apart sound at about 0, 0.2 and 0.4 s, and the
// routine ends near 0.6 s.
Engine::Routine CoPlayRepeated(Se se, int count, float interval) {
  for (int i = 0; i < count; ++i) {
    Play(se, 0);
    co_await Engine::Seconds(interval);
  }
}

}  // namespace

const char* FileName(Se se) {
  switch (se) {
    case Se::CoinGet: return "coin_get";
    case Se::CoinRewardOpen: return "coin_reward_open";
    case Se::KeyGet: return "key_get";
    case Se::CarGoal: return "car_goal";
    case Se::LevelComplete: return "level_complete";
    case Se::SurpriseBoxOpen: return "surprise_box_open";
    case Se::CarRewardGet: return "car_reward_get";
    case Se::SkinUnlockSelect: return "skin_unlock_select";
    case Se::CarSelect: return "car_select";
    case Se::PointGauge: return "point_gauge";
    case Se::PointGaugeComplete: return "point_gauge_complete";
    case Se::ParkingGet: return "parking_get";
    case Se::CarContact: return "car_contact";
    case Se::CommonClick: return "common_click";
    case Se::PageSlide: return "page_slide";
    case Se::StarGet: return "star_get";
  }
  return "";
}

std::string ResourcePath(Se se) { return std::string("Sounds/Se/") + FileName(se); }

void SetSoundManager(Quillon::SoundManager* manager) { Manager() = manager; }
Quillon::SoundManager* GetSoundManager() { return Manager().get(); }

void Play(Se se, float volumeDb) {
  // After the volume come loop off, stopSame on, pitch 1 and no delay. With stopSame, an interval
  // shorter than the clip cuts each repeat off at the next.
  if (auto* m = GetSoundManager()) m->PlaySe(ResourcePath(se), volumeDb, false, true, 1, 0);
}

void Play(Se se, int count, float interval) {
  if (count <= 0) return;
  Engine::App* app = Engine::App::current();
  if (!app) {
    Engine::Log::Warning("Se.Play: no running app, playing once");
    Play(se, 0);
    return;
  }
  // Hosted by the manager, so the sequence ends with it.
  app->routines().Start(CoPlayRepeated(se, count, interval), GetSoundManager());
}

}  // namespace Bayline::Sound
