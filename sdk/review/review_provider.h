#pragma once
// The app store's in-app review service. The local provider shows our own review screen
// (through ReviewDialogView) and never contacts a store.
#include <functional>
#include <memory>

namespace Sdk {

enum class ReviewErrorCode { NoError, ErrorRequestingFlow, ErrorLaunchingFlow, PlayStoreNotFound };
const char* ReviewErrorName(ReviewErrorCode code);

/// What a successful flow request hands to the launch.
struct ReviewInfo {
  int token = 0;
};

/// The review screen. Open shows it; `closed` runs once when the player leaves it.
class ReviewDialogView {
 public:
  virtual ~ReviewDialogView() = default;
  virtual void Open(std::function<void()> closed) = 0;
};

class ReviewProvider {
 public:
  virtual ~ReviewProvider() = default;
  /// `done` runs later on the main thread.
  virtual void RequestReviewFlow(std::function<void(ReviewErrorCode, ReviewInfo)> done) = 0;
  virtual void LaunchReviewFlow(const ReviewInfo& info, std::function<void(ReviewErrorCode)> done) = 0;
};

class LocalReviewProvider : public ReviewProvider {
 public:
  /// Without a view the flow completes at once with no error (headless runs).
  void SetView(std::shared_ptr<ReviewDialogView> view) { view_ = std::move(view); }
  void RequestReviewFlow(std::function<void(ReviewErrorCode, ReviewInfo)> done) override;
  void LaunchReviewFlow(const ReviewInfo& info, std::function<void(ReviewErrorCode)> done) override;

  /// The one provider the game uses unless a test or a phone build installs another.
  static std::shared_ptr<ReviewProvider>& Default();

 private:
  std::shared_ptr<ReviewDialogView> view_;
  int nextToken_ = 1;
  int issuedToken_ = 0;
};

}  // namespace Sdk
