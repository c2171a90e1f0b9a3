// A pointer script: bad lines are skipped, the rest read as timed events.
#include "fuzz/fuzz_support.h"
#include "play/headless_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  Bayline::ScriptPlayer script;
  if (!script.Load(Fuzz::PutInput("script.jsonl", data, size))) Fuzz::Broken("a readable script was refused");
  return 0;
}
