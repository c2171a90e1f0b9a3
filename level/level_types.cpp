/*
 * Turns the level's records into text: floats go through FormatFloat, which ToString uses for both
 * lengths, and failure codes through a plain switch.
 */
#include "level/level_types.h"

#include <cmath>

#include "engine/core.h"

namespace Bayline {

std::string FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The exponent letter becomes upper case, so 1e-05 reads 1E-05; NaN and the infinities have
  // already returned above.
  std::string s = Engine::NumberText::Shortest(value);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

std::string LevelEvaluation::ToString() const {
  return "{ runLength:" + FormatFloat(runLength) + ", hintLength:" + FormatFloat(hintLength) +
         " itemCompleted:" + (itemCompleted ? "True" : "False") + "}";
}

const char* RunFailureName(RunFailure failure) {
  switch (failure) {
    case RunFailure::None: return "None";
    case RunFailure::Crash: return "Crash";
    case RunFailure::Blocked: return "Blocked";
    case RunFailure::ShortLine: return "ShortLine";
    case RunFailure::WrongSpot: return "WrongSpot";
  }
  return "None";
}

}  // namespace Bayline
