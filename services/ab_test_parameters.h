#pragma once
// The A/B tests this build runs. None are defined, so every player runs the defaults.
#include <vector>

#include "services/system_service.h"

struct ABTestParameters {
  static inline const std::vector<Quillon::HyperCasual::AbTestEntry> ABTestEntries{};
  static void InitializeParameters(Quillon::HyperCasual::SystemService*) {}
};
