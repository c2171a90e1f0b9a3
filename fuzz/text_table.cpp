// A text table: any bytes read as key and value lines.
#include "fuzz/fuzz_support.h"
#include "presentation/localization_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  auto table = Bayline::Localization::LocalizationManager::ParseTable(Fuzz::Text(data, size));
  if (table.size() > size) Fuzz::Broken("more texts than bytes");
  return 0;
}
