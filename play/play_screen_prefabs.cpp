/*
 * Registers the functions that build the play screen's overlays under fixed resource paths, so
 * that code elsewhere can ask for an overlay by its path without knowing the function that builds
 * it.
 */
#include "play/play_screen_prefabs.h"

#include "engine/core.h"
#include "play/challenge_ui.h"
#include "play/instruction.h"
#include "play/point_gauge.h"
#include "play/result_ui.h"
#include "play/title.h"

namespace Bayline {

void RegisterPlayScreenPrefabs() {
  Engine::Resources::RegisterPrefab("Prefabs/Title", BuildTitle);
  Engine::Resources::RegisterPrefab("Prefabs/Instruction", BuildInstruction);
  Engine::Resources::RegisterPrefab("Prefabs/ChallengeUi", BuildChallengeUi);
  Engine::Resources::RegisterPrefab("Prefabs/PointGauge", BuildPointGauge);
  Engine::Resources::RegisterPrefab("Prefabs/ResultUi", BuildResultUi);
}

}  // namespace Bayline
