/*
 * Plays the store's two-step review flow locally: a request hands out a numbered token, and a
 * launch spends it and opens the attached view. Results are posted to the running app's main
 * thread, or delivered on the spot when there is no app.
 */
#include "engine/core.h"
#include "sdk/review/review_provider.h"

namespace Sdk {

namespace {
void OnMainThread(std::function<void()> fn) {
  if (Engine::App* app = Engine::App::current()) app->PostToMainThread(std::move(fn));
  else fn();
}
}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError: return "NoError";
    case ReviewErrorCode::ErrorRequestingFlow: return "ErrorRequestingFlow";
    case ReviewErrorCode::ErrorLaunchingFlow: return "ErrorLaunchingFlow";
    case ReviewErrorCode::PlayStoreNotFound: return "PlayStoreNotFound";
  }
  return "ErrorRequestingFlow";
}

void LocalReviewProvider::RequestReviewFlow(std::function<void(ReviewErrorCode, ReviewInfo)> done) {
  if (!done) return;
  ReviewInfo info{nextToken_++};
  // Only the newest token is remembered, so a second request makes the first one's information
  // useless for a launch.
  issuedToken_ = info.token;
  OnMainThread([done = std::move(done), info] { done(ReviewErrorCode::NoError, info); });
}

void LocalReviewProvider::LaunchReviewFlow(const ReviewInfo& info, std::function<void(ReviewErrorCode)> done) {
  if (!done) return;
  // A store refuses a launch with review information it did not hand out.
  if (info.token == 0 || info.token != issuedToken_) {
    OnMainThread([done = std::move(done)] { done(ReviewErrorCode::ErrorLaunchingFlow); });
    return;
  }
  // Spent before the view opens: launching again with the same information ends in
  // ErrorLaunchingFlow.
  issuedToken_ = 0;
  if (!view_) {
    Engine::Log::Info("LocalReviewProvider: no review screen attached; the flow ends at once");
    OnMainThread([done = std::move(done)] { done(ReviewErrorCode::NoError); });
    return;
  }
  // Copies of the closure given to the view share this one callback, so whichever runs first
  // empties it for all of them.
  auto shared = std::make_shared<std::function<void(ReviewErrorCode)>>(std::move(done));
  view_->Open([shared] {
    if (!*shared) return;  // a view that calls back twice
    auto fn = std::move(*shared);
    *shared = nullptr;
    OnMainThread([fn = std::move(fn)] { fn(ReviewErrorCode::NoError); });
  });
}

std::shared_ptr<ReviewProvider>& LocalReviewProvider::Default() {
  static std::shared_ptr<ReviewProvider> provider = std::make_shared<LocalReviewProvider>();
  return provider;
}

}  // namespace Sdk
