#pragma once
// The play screen's overlays as prefabs: "Prefabs/Title", "Prefabs/Instruction",
// "Prefabs/ChallengeUi", "Prefabs/PointGauge" and "Prefabs/ResultUi". The play screen's buttons
// are built into the play scene directly (BuildSkipButton and its neighbours).

namespace Bayline {

/// Registers the play screen's overlays ("Prefabs/Title" and the others).
void RegisterPlayScreenPrefabs();

}  // namespace Bayline
