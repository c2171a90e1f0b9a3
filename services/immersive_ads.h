#pragma once
// In-game display ads: ad creatives drawn onto surfaces inside the 3D scene.
//
//   ImmersiveAdHelper               starts the display-ad SDK, holds the keys and the one pool,
//                                   builds loaders and fans each ad's events out to listeners
//                                   (the ad service reports them to analytics)
//   ImmersiveAdPlacementTargetArea  one surface carrying one ad; loads it when asked
//   ImmersiveAdPool                 preloads surfaces of a few kinds far above the scene and
//                                   keeps up to five loaded ones of each kind ready
//   ImmersiveAdCollection           placed in a scene: once the SDK is ready it takes loaded
//                                   surfaces from the pool and mounts them at its anchors
//
// The level placement (a billboard on a free spot of the visible ground) is
// IngameImmersiveAdManager (ingame_immersive_ad_manager.h).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "sdk/ads/display_ad_sdk.h"

namespace Sdk {
class LocalDisplayAdNetwork;
struct AdNetworkSettings;
}  // namespace Sdk
namespace Quillon::HyperCasual {
class AdService;
}

namespace Quillon {

class AdKeys;
class ImmersiveAdPool;
class ImmersiveAdCollection;
class ImmersiveAdPlacementTargetArea;
class ScalabilityAdWrapper;

class ImmersiveAdHelper {
 public:
  /// The display-ad SDK this run uses (set where the ad service is built).
  static Sdk::DisplayAdProvider*& sdk();

  static bool IsInitialized();
  static const std::shared_ptr<AdKeys>& adKeys();
  /// The request configuration's test devices: the SDK's emulator marker.
  static const std::vector<std::string>& testDeviceIds();
  static ImmersiveAdPool* AdPool();

  /// Starts the SDK with the keys (once per run, from ScalabilityAdWrapper).
  static void Initialize(std::shared_ptr<AdKeys> keys);

  /// Initialised listeners; one added after the start is called at once. Returns an id.
  static int AddInitializedListener(std::function<void()> listener);
  static void RemoveInitializedListener(int id);
  /// A listener that removes itself when it is called.
  static void AddInitializedListenerOnce(std::function<void()> listener);

  static Sdk::AdEvent<>& OnAdImpressionEvent();
  static Sdk::AdEvent<>& OnAdClickedEvent();
  static Sdk::AdEvent<>& OnAdLoadedEvent();
  static Sdk::AdEvent<>& OnAdShownEvent();
  static Sdk::AdEvent<const Sdk::DisplayAdError&>& OnAdLoadFailedEvent();
  /// Ad unit id, then the value in micro-units.
  static Sdk::AdEvent<const std::string&, int64_t>& OnAdPaidEvent();

  static void RegisterImmersiveAdPool(ImmersiveAdPool* pool);
  /// A loader for `target` with the ad unit, three-dimensional display, the aspect ratio and
  /// the target's click settings; nullptr without an SDK or a unit id.
  static std::unique_ptr<Sdk::DisplayAdLoader> GenerateImmersiveAdBuilder(ImmersiveAdPlacementTargetArea& target,
                                                                          int aspectWidth, int aspectHeight);
  static void RegisterCallbacks(Sdk::DisplayAdLoader& loader);
  static void RemoveCallbacks(Sdk::DisplayAdLoader& loader);
  static void RegisterCallbacks(ImmersiveAdCollection& collection);
  static void RemoveCallbacks(ImmersiveAdCollection& collection);
};

class ImmersiveAdPlacementTargetArea : public Engine::Component {
 public:
  // Template fields.
  int _adWidth = 1;
  int _adHeight = 1;
  bool _isClickable = true;
  std::vector<Engine::Ref<Engine::Object>> _clickFriendlyObjects;

  bool IsClickable() const { return _isClickable; }
  const std::vector<Engine::Ref<Engine::Object>>& ClickFriendlyObjects() const { return _clickFriendlyObjects; }
  /// The loaded display ad, or nullptr.
  const std::shared_ptr<Sdk::DisplayAd>& ad() const { return _ad; }
  int retryCount() const { return _retryCount; }

  Sdk::AdEvent<> OnAdLoadedEvent;
  Sdk::AdEvent<const Sdk::DisplayAdError&> OnAdFailedToLoad;

  ~ImmersiveAdPlacementTargetArea() override;
  /// Builds a loader for this surface and loads an ad with a new request.
  void LoadAd();
  /// Counts one more retry of a failed load; returns the count.
  int CountRetry() { return ++_retryCount; }
  /// Loads again through the same loader (a new request), keeping the retry count.
  void RetryLoad();
  void OnDestroy() override;

 private:
  void Release();
  std::shared_ptr<Sdk::DisplayAd> _ad;
  std::unique_ptr<Sdk::DisplayAdLoader> _adLoader;
  int _retryCount = 0;
};

class ImmersiveAdPool : public Engine::Component {
 public:
  static constexpr float kNextPreloadDelay = 2;   // seconds after a loaded surface
  static constexpr float kFullCheckDelay = 5;     // seconds after finding a queue full
  static constexpr float kRetryStep = 5;          // the n-th retry waits n x this
  static constexpr int kMaxRetries = 4;
  static constexpr float kPreloadHeight = 2000;   // far above the scene

  int _maxPreloadCount = 5;
  /// The surface kinds (set in the scene).
  std::vector<Engine::Ref<ImmersiveAdPlacementTargetArea>> _templates;
  bool shouldPreload() const { return _shouldPreload; }
  int preloadIndex = 0;

  /// Loaded surfaces waiting for a kind.
  size_t QueuedCount(const ImmersiveAdPlacementTargetArea* kind) const;
  /// Takes the oldest loaded surface of a kind; false (and none) when there is none.
  bool TryGetImmersiveAdPlacement(const ImmersiveAdPlacementTargetArea* kind, ImmersiveAdPlacementTargetArea*& surface);

  void Start() override;
  void OnDestroy() override;
  /// One preloading step (public for tests).
  void Preload();

 private:
  void PreloadKind(const ImmersiveAdPlacementTargetArea& kind);
  void Advance(float delay);
  std::map<const ImmersiveAdPlacementTargetArea*, std::deque<Engine::Ref<ImmersiveAdPlacementTargetArea>>> _pool;
  bool _shouldPreload = false;
  int _initListener = 0;
};

class ImmersiveAdCollection : public Engine::Component {
 public:
  /// The surface kind to take from the pool.
  Engine::Ref<ImmersiveAdPlacementTargetArea> _placementTemplate;
  /// Shown once an ad is mounted (the billboard's frame); may be empty.
  Engine::Ref<Engine::Object> _displayObject;
  /// Where the surfaces go.
  std::vector<Engine::Ref<Engine::Object>> _adAreas;
  Sdk::AdEvent<> _onAdShownEvent;

  /// Surfaces mounted so far.
  int mountedCount() const { return mounted_; }

  void Start() override;
  void OnDestroy() override;

 private:
  void OnInitialized();
  int _initListener = 0;
  int mounted_ = 0;
};

/// Builds the local display-ad network beside the ad service under `root`, points the helper
/// at it, lets `wrapper` start it and `service` report its events.
Sdk::LocalDisplayAdNetwork& AttachImmersiveAds(Engine::Object& root, HyperCasual::AdService& service,
                                              ScalabilityAdWrapper& wrapper, const Sdk::AdNetworkSettings& settings);

}  // namespace Quillon
