// Level template text: a template or a reason, within the stated limits.
#include "fuzz/fuzz_support.h"
#include "level/level_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  std::string error;
  auto level = Bayline::LevelLoader::Parse(Fuzz::Text(data, size), &error);
  if (!level && error.empty()) Fuzz::Broken("a rejected template gives no reason");
  return 0;
}
