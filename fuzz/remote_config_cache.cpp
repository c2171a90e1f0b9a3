// The remote settings cache: a table or a reason.
#include "fuzz/fuzz_support.h"
#include "services/firebase_wrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  std::string error;
  auto table = Quillon::FirebaseWrapper::ParseConfigData(Fuzz::Text(data, size), &error);
  if (!table && error.empty()) Fuzz::Broken("a rejected cache gives no reason");
  return 0;
}
