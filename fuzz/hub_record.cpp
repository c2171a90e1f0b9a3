// The service hub's record (stored in the preferences): a repaired record or nothing.
#include "fuzz/fuzz_support.h"
#include "services/system_service.h"

using Quillon::HyperCasual::SaveData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  auto record = SaveData::FromJson(Fuzz::Text(data, size), 250);
  if (!record) return 0;
  std::string once = record->ToJson();
  auto again = SaveData::FromJson(once, 250);
  if (!again) Fuzz::Broken("a saved hub record does not read back");
  if (again->ToJson() != once) Fuzz::Broken("a saved hub record reads back different");
  return 0;
}
