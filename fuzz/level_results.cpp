// The level results file: results (which write and read back to themselves) or nothing.
#include "data/level_result.h"
#include "data/save_data.h"
#include "fuzz/fuzz_support.h"

using Merrow::Stowage::SaveData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  auto results = SaveData<>::Parse<Bayline::Data::LevelResult>(Fuzz::Text(data, size));
  if (!results) return 0;
  std::string once = SaveData<>::ToJson(*results);
  auto again = SaveData<>::Parse<Bayline::Data::LevelResult>(once);
  if (!again) Fuzz::Broken("saved results do not read back");
  if (SaveData<>::ToJson(*again) != once) Fuzz::Broken("saved results read back different");
  return 0;
}
