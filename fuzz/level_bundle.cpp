// Level bundle text: nothing, or a bundle every index of which maps to an entry.
#include "fuzz/fuzz_support.h"
#include "level/level_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  auto bundle = Bayline::LevelBundle::Deserialize(Fuzz::Text(data, size));
  if (!bundle) return 0;
  if (bundle->_levelNames.empty()) Fuzz::Broken("a bundle without levels was accepted");
  if (bundle->_loopBegin < 0 || size_t(bundle->_loopBegin) >= bundle->_levelNames.size())
    Fuzz::Broken("the loop starts outside the levels");
  return 0;
}
