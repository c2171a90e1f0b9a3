// The reward catalogue: always a usable catalogue (built-in values where the text is bad).
#include "data/reward.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  auto reward = Bayline::Data::Reward::Parse(Fuzz::Text(data, size), "fuzz");
  if (!reward) Fuzz::Broken("no catalogue");
  return 0;
}
