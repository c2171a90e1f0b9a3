#pragma once
#include <memory>

namespace Sdk {
class ReviewProvider;
class ReviewDialogScreen;
}

namespace Quillon {
/// Registers the hub's overlay templates ("Quillon/Prefabs/FpsView", "Quillon/Prefabs/GdprDialog").
void RegisterServicePrefabs();

/// The store review the hub of a game build uses: the local provider with its review sheet on
/// screen, or, headless (where nobody could answer it), without one so the flow ends at once.
std::shared_ptr<Sdk::ReviewProvider> MakeStoreReviewProvider();
/// The store's review sheet, in the player's language.
std::shared_ptr<Sdk::ReviewDialogScreen> MakeReviewSheet();
}  // namespace Quillon
