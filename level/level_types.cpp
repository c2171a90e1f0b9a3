#include "level/level_types.h"

#include <charconv>
#include <cmath>

namespace Bayline {

std::string FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, res.ptr);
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
