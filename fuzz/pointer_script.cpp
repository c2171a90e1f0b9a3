// A pointer script: bad lines are skipped, the rest read as timed events; a script with no
// readable line at all is refused, which is an answer too. Nothing may crash or hang.
#include "fuzz/fuzz_support.h"
#include "play/headless_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  Bayline::ScriptPlayer script;
  (void)script.Load(Fuzz::PutInput("script.jsonl", data, size));
  return 0;
}
