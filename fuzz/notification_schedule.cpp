// The notification schedule file: whatever it holds, the channels and pending notifications read.
#include "fuzz/fuzz_support.h"
#include "sdk/notifications/notification_provider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  std::string path = Fuzz::PutInput(Sdk::LocalNotificationProvider::kFileName, data, size);
  Sdk::LocalNotificationProvider provider(path.substr(0, path.rfind('/')));
  (void)provider.Channels();
  (void)provider.Pending();
  return 0;
}
