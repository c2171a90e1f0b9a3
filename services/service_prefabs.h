#pragma once
namespace Quillon {
/// Registers the hub's overlay templates ("Quillon/Prefabs/FpsView", "Quillon/Prefabs/GdprDialog").
void RegisterServicePrefabs();
}  // namespace Quillon
