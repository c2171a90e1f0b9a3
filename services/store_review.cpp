/*
 * Runs a store review as a routine in two steps: request a review info from the provider, then
 * launch the review with it. Each step's callback fills a shared FlowState that the routine polls
 * through Until. The other overloads wrap this routine to add a completion callback and a host
 * component.
 */
#include "services/store_review.h"

#include "engine/core.h"
#include "sdk/review/review_provider.h"

namespace Quillon {

namespace {
// The callbacks set done last, because the waiting routine reads the other fields as soon as it is
// true.
struct FlowState {
  bool done = false;
  Sdk::ReviewErrorCode error = Sdk::ReviewErrorCode::NoError;
  Sdk::ReviewInfo info;
};
}  // namespace

Engine::Routine StoreReview::CoRequestReview(std::shared_ptr<Sdk::ReviewProvider> provider) {
  if (!provider) provider = Sdk::LocalReviewProvider::Default();
  // Owned jointly by the routine and the callback, so an answer that comes after the routine was
  // dropped still writes to live memory.
  auto request = std::make_shared<FlowState>();
  provider->RequestReviewFlow([request](Sdk::ReviewErrorCode error, Sdk::ReviewInfo info) {
    request->error = error;
    request->info = info;
    request->done = true;
  });
  // The awaiter is a named local: GCC 12 destroys a capturing lambda temporary inside a
  // co_await expression twice, which would drop the shared state early.
  auto requestDone = Engine::Until([request] { return request->done; });
  co_await requestDone;
  Engine::Log::Info("CoAndroidReview: RequestReviewFlow()");
  if (request->error != Sdk::ReviewErrorCode::NoError) {
    Engine::Log::Error(std::string("RequestReviewFlow Error: ") + Sdk::ReviewErrorName(request->error));
    co_return;
  }
  // A fresh state, since the first one is already done and would end the second wait at once.
  auto launch = std::make_shared<FlowState>();
  provider->LaunchReviewFlow(request->info, [launch](Sdk::ReviewErrorCode error) {
    launch->error = error;
    launch->done = true;
  });
  Engine::Log::Info("CoAndroidReview: LauncheReviewFlow()");
  auto launchDone = Engine::Until([launch] { return launch->done; });
  co_await launchDone;
  if (launch->error != Sdk::ReviewErrorCode::NoError)
    Engine::Log::Error(std::string("LaunchReviewFlow Error: ") + Sdk::ReviewErrorName(launch->error));
  Engine::Log::Info(std::string("CoAndroidReview end : ") + Sdk::ReviewErrorName(launch->error));
}

Engine::Routine StoreReview::CoRequestReview(std::function<void()> onComplete,
                                             std::shared_ptr<Sdk::ReviewProvider> provider) {
  co_await CoRequestReview(std::move(provider));
  // Runs after a failed flow too, because errors are logged and simply end the inner routine.
  if (onComplete) onComplete();
}

void StoreReview::RequestReview(Engine::Component& host, std::function<void()> onComplete) {
  host.StartRoutine(CoRequestReview(std::move(onComplete)));
}

}  // namespace Quillon
