#pragma once
// The app store's in-app review flow, as a stepped routine.
#include <functional>
#include <memory>

#include "engine/routine.h"

namespace Engine {
class Component;
}
namespace Sdk {
class ReviewProvider;
}

namespace Quillon {

struct StoreReview {
  /// Requests the flow and launches it; errors are logged and end the flow. An empty
  /// provider means the local one.
  static Engine::Routine CoRequestReview(std::shared_ptr<Sdk::ReviewProvider> provider = nullptr);
  static Engine::Routine CoRequestReview(std::function<void()> onComplete,
                                         std::shared_ptr<Sdk::ReviewProvider> provider = nullptr);
  static void RequestReview(Engine::Component& host, std::function<void()> onComplete);
};

}  // namespace Quillon
