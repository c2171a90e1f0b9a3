// The preferences file: whatever it holds, the preferences open and answer.
#include "engine/core/prefs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  Engine::Prefs prefs(Fuzz::PutInput("prefs.json", data, size));
  (void)prefs.GetString("Quillon.HyperCasual.SystemService.SaveData");
  (void)prefs.GetInt("volume", 1);
  return 0;
}
