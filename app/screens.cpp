/*
 * Holds the table behind --screen: each row pairs a name and a help text with an opener that puts
 * the game on that screen. An opener runs before the first frame. The title rows only set the
 * manager's title options at that point, while the rows that open over the play screen go through
 * Later, which queues their work in afterStart until the scene has started. Lookup and the name
 * list both walk the same table.
 */
#include "app/screens.h"

#include "core/coin_counter.h"
#include "core/core.h"
#include "services/system_service.h"
#include "engine/ui.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"

namespace Bayline::App {

namespace {

// The title without its headless tap, so a headless run can take its picture.
void OpenTitle(ScreenRun& run, bool offerBonus) {
  run.manager.titleOptions = {.alwaysShow = true, .offerBonus = offerBonus, .headlessTap = false};
}

void Later(ScreenRun& run, std::function<void(GameScene&, GameSceneManager&)> open) {
  // The queued callback copies these two pointers and keeps no reference to `run`, so the scene
  // and the manager must still exist when afterStart is run.
  GameScene* scene = &run.scene;
  GameSceneManager* manager = &run.manager;
  run.afterStart.push_back([scene, manager, open] { open(*scene, *manager); });
}

}  // namespace

const std::vector<Screen>& Screens() {
  // Built on the first call and kept for the rest of the run, so the pointers FindScreen hands out
  // stay valid.
  static const std::vector<Screen> screens{
      {"title", "the title with its login calendar, as at launch", [](ScreenRun& r) { OpenTitle(r, false); }},
      {"login-bonus", "the title with the day's login bonus offered whatever the date; a tap takes it",
       [](ScreenRun& r) { OpenTitle(r, true); }},
      // The skin screen's level list stands in for the level selection until that has a screen of its own.
      {"level-selection", "the level selection at the current level",
       [](ScreenRun& r) {
         Later(r, [](GameScene& s, GameSceneManager& m) { s.OpenSkinScene(m.GetActualLatestLevelIndexInBundle()); });
       }},
      {"skins", "the skin screen", [](ScreenRun& r) { Later(r, [](GameScene& s, GameSceneManager&) { s.OpenSkinScene(-1); }); }},
      {"coin-reward", "the coin reward of a bonus level worth the coins the current level offers",
       [](ScreenRun& r) {
         Later(r, [](GameScene& s, GameSceneManager& m) {
           // A counter showing 30 gives a reward of 30; no counter, or an amount of zero or less,
           // gives 50.
           const int coins = m._coinCounter && m._coinCounter->getAmount > 0 ? m._coinCounter->getAmount : 50;
           s.StartRoutine(s.CoShowCoinReward(coins));
         });
       }},
      {"key-reward", "the key reward boxes, opened with the player's keys",
       [](ScreenRun& r) { Later(r, [](GameScene& s, GameSceneManager&) { s.StartRoutine(s.CoShowKeyReward()); }); }},
      {"point-reward", "the point reward's new parking look",
       [](ScreenRun& r) { Later(r, [](GameScene& s, GameSceneManager&) { s.StartRoutine(s.CoPointReward()); }); }},
      {"surprise", "the surprise reward's gift box",
       [](ScreenRun& r) { Later(r, [](GameScene& s, GameSceneManager&) { s.StartRoutine(s.CoShowSurpriseReward()); }); }},
      {"results", "the point gauge and the results screen with the day's missions",
       [](ScreenRun& r) { Later(r, [](GameScene&, GameSceneManager& m) { m.StartRoutine(m.CoShowResults()); }); }},
#if BAYLINE_DEVELOPMENT
      {"debug-menu", "the debug menu (development builds)",
       [](ScreenRun&) {
         if (Core::instance && Core::instance->SystemService()) Core::instance->SystemService()->ShowDebugMenu();
       }},
#endif
  };
  return screens;
}

const Screen* FindScreen(const std::string& name) {
  for (const Screen& s : Screens())
    if (name == s.name) return &s;
  return nullptr;
}

std::string ScreenNames() {
  std::string out;
  // The inner parentheses matter: without them the first pass would add only "", and `out` would
  // stay empty on every later pass too.
  for (const Screen& s : Screens()) out += (out.empty() ? "" : ", ") + std::string(s.name);
  return out;
}

}  // namespace Bayline::App
