// The player record: a record (which writes and reads back to itself) or nothing.
#include "data/save_data.h"
#include "data/user.h"
#include "fuzz/fuzz_support.h"

using Merrow::Stowage::SaveData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  auto user = SaveData<>::Parse<Bayline::Data::User>(Fuzz::Text(data, size));
  if (!user) return 0;
  std::string once = SaveData<>::ToJson(*user);
  auto again = SaveData<>::Parse<Bayline::Data::User>(once);
  if (!again) Fuzz::Broken("a saved record does not read back");
  if (SaveData<>::ToJson(*again) != once) Fuzz::Broken("a saved record reads back different");
  return 0;
}
