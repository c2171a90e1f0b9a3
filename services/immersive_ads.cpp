/*
 * Carries an in-game display ad from the SDK start to a surface in the scene, and its events on to
 * the ad service. AttachImmersiveAds has to set the provider before the wrapper calls Initialize;
 * a successful start raises one flag in the shared state and wakes the waiting pool and
 * collections. The pool then loads surfaces one after another and queues the loaded ones, and a
 * collection takes them out and moves them under its anchors. Loader and collection events pass
 * through the helper's shared events to the service. Callbacks hold handles to components, because
 * a level can go while an ad is still loading.
 */
#include "services/immersive_ads.h"

#include <algorithm>
#include <array>

#include "engine/core.h"
#include "engine/platform.h"
#include "presentation/localization_manager.h"
#include "sdk/ads/local_ad_network.h"
#include "sdk/ads/local_display_ads.h"
#include "services/ad_keys.h"
#include "services/ad_service.h"
#include "services/scalability_ad_wrapper.h"

namespace Quillon {

namespace {

struct HelperState {
  Sdk::DisplayAdProvider* sdk = nullptr;
  bool initialized = false;
  bool initializeCalled = false;
  std::shared_ptr<AdKeys> keys;
  Engine::Ref<ImmersiveAdPool> pool;
  Sdk::AdEvent<> initializedEvent, impression, clicked, loaded, shown;
  Sdk::AdEvent<const Sdk::DisplayAdError&> loadFailed;
  Sdk::AdEvent<const std::string&, int64_t> paid;
  // Listener ids in the order paid, loaded, impression, clicked, load failed; RemoveCallbacks
  // relies on it. The key is a bare address, so an entry must go before its loader is freed, or a
  // later loader at that address would be taken for it.
  std::map<Sdk::DisplayAdLoader*, std::array<int, 5>> loaderHooks;
  std::map<ImmersiveAdCollection*, int> collectionHooks;
  int surfaceNumber = 0;
};

Engine::RunValue<HelperState> gState;
HelperState& S() { return gState.value; }

// Read from the current keys at each call. Missing keys and a missing unit both give an empty
// string, for which GenerateImmersiveAdBuilder builds no loader.
std::string UnitId() {
  auto& keys = S().keys;
  return keys && keys->ImmersiveAdUnitId() ? *keys->ImmersiveAdUnitId() : std::string();
}

}  // namespace

// ---- helper -----------------------------------------------------------------------------------

Sdk::DisplayAdProvider*& ImmersiveAdHelper::sdk() { return S().sdk; }
bool ImmersiveAdHelper::IsInitialized() { return S().initialized; }
const std::shared_ptr<AdKeys>& ImmersiveAdHelper::adKeys() { return S().keys; }
ImmersiveAdPool* ImmersiveAdHelper::AdPool() { return S().pool.get(); }

const std::vector<std::string>& ImmersiveAdHelper::testDeviceIds() {
  static const std::vector<std::string> ids{"SIMULATOR"};
  return ids;
}

void ImmersiveAdHelper::Initialize(std::shared_ptr<AdKeys> keys) {
  HelperState& s = S();
  // Stored ahead of the repeat check: a second call still replaces the keys, and with them the
  // unit id, though it does not start the SDK again.
  s.keys = std::move(keys);
  if (s.initializeCalled) {
    Engine::Log::Warning("[Immersive] Initialize called twice; ignored");
    return;
  }
  // Set even when the device turns out to be unsupported. No later call starts the SDK, so the
  // provider must be in place before the first one.
  s.initializeCalled = true;
  if (!s.sdk || !s.sdk->IsInGameDisplayAdsSupported()) {
    s.initialized = false;
    Engine::Log::Info("[Immersive] in-game display ads are not supported on this device");
    return;
  }
  s.sdk->SetTestDeviceIds(testDeviceIds());
  // The adapters report first, and in-game display ads start only from that answer. A single
  // adapter that is not ready ends the chain: the flag stays false and the waiting listeners are
  // not called.
  s.sdk->Initialize([](const std::map<std::string, Sdk::DisplayAdapterState>& adapters) {
    for (auto& [name, state] : adapters)
      if (state == Sdk::DisplayAdapterState::NotReady) {
        Engine::Log::Warning("[Immersive] adapter " + name + " is not ready; display ads are off for this run");
        return;
      }
    if (!S().sdk) return;
    S().sdk->InitializeInGameDisplayAds([] {
      // The flag goes up before the listeners run, so a listener added from inside one of them is
      // called at once instead of waiting for a start that has already happened.
      S().initialized = true;
      Engine::Log::Info("[Immersive] Initialized");
      S().initializedEvent.Invoke();
    });
  });
}

int ImmersiveAdHelper::AddInitializedListener(std::function<void()> listener) {
  if (S().initialized) {
    // Called at once, and kept for nothing more: initialisation happens once a run.
    if (listener) listener();
    // 0 stands for no subscription; RemoveInitializedListener skips it, so callers can pass their
    // stored id unchecked.
    return 0;
  }
  return S().initializedEvent.Add(std::move(listener));
}

void ImmersiveAdHelper::RemoveInitializedListener(int id) {
  if (id) S().initializedEvent.Remove(id);
}

void ImmersiveAdHelper::AddInitializedListenerOnce(std::function<void()> listener) {
  if (S().initialized) {
    if (listener) listener();
    return;
  }
  // The id exists only after Add returns, yet the listener needs it to remove itself. The closure
  // shares this holder and reads the number when it runs.
  auto id = std::make_shared<int>(0);
  *id = S().initializedEvent.Add([id, listener] {
    S().initializedEvent.Remove(*id);
    if (listener) listener();
  });
}

Sdk::AdEvent<>& ImmersiveAdHelper::OnAdImpressionEvent() { return S().impression; }
Sdk::AdEvent<>& ImmersiveAdHelper::OnAdClickedEvent() { return S().clicked; }
Sdk::AdEvent<>& ImmersiveAdHelper::OnAdLoadedEvent() { return S().loaded; }
Sdk::AdEvent<>& ImmersiveAdHelper::OnAdShownEvent() { return S().shown; }
Sdk::AdEvent<const Sdk::DisplayAdError&>& ImmersiveAdHelper::OnAdLoadFailedEvent() { return S().loadFailed; }
Sdk::AdEvent<const std::string&, int64_t>& ImmersiveAdHelper::OnAdPaidEvent() { return S().paid; }

void ImmersiveAdHelper::RegisterImmersiveAdPool(ImmersiveAdPool* pool) { S().pool = pool; }

std::unique_ptr<Sdk::DisplayAdLoader> ImmersiveAdHelper::GenerateImmersiveAdBuilder(
    ImmersiveAdPlacementTargetArea& target, int aspectWidth, int aspectHeight) {
  const std::string unit = UnitId();
  if (!S().sdk || unit.empty()) return nullptr;
  Sdk::DisplayAdLoaderOptions o;
  o.adUnitId = unit;
  o.type = Sdk::DisplayAdType::ThreeDimensional;
  o.target = &target.gameObject();
  o.aspectWidth = aspectWidth;
  o.aspectHeight = aspectHeight;
  o.clickable = target.IsClickable();
  if (o.clickable)
    for (auto& f : target.ClickFriendlyObjects())
      if (auto* obj = f.get()) o.clickFriendlyObjects.push_back(obj);
  return S().sdk->CreateLoader(o);
}

void ImmersiveAdHelper::RegisterCallbacks(Sdk::DisplayAdLoader& loader) {
  Engine::Log::Info("[Immersive] Helper Register Callback");
  // Clears an earlier registration of the same loader, so that one ad event is not reported twice.
  RemoveCallbacks(loader);
  std::array<int, 5> ids{};
  // The loader gives value and currency, the shared event takes unit id and value. The currency
  // goes to the log only.
  ids[0] = loader.OnAdPaid.Add([](int64_t value, const std::string& currency) {
    Engine::Log::Info("[Immersive] Helper Paid Event: " + std::to_string(value) + " " + currency);
    S().paid.Invoke(UnitId(), value);
  });
  ids[1] = loader.OnAdLoaded.Add([](const std::shared_ptr<Sdk::DisplayAd>&) {
    Engine::Log::Info("[Immersive] Ad Loaded Event");
    S().loaded.Invoke();
  });
  ids[2] = loader.OnAdImpression.Add([] {
    Engine::Log::Info("[Immersive] Helper Impression");
    S().impression.Invoke();
  });
  ids[3] = loader.OnAdClicked.Add([] {
    Engine::Log::Info("[Immersive] Ad Clicked");
    S().clicked.Invoke();
  });
  ids[4] = loader.OnAdLoadFailed.Add([](const Sdk::DisplayAdError& e) { S().loadFailed.Invoke(e); });
  S().loaderHooks[&loader] = ids;
}

void ImmersiveAdHelper::RemoveCallbacks(Sdk::DisplayAdLoader& loader) {
  auto it = S().loaderHooks.find(&loader);
  if (it == S().loaderHooks.end()) return;
  const auto ids = it->second;
  S().loaderHooks.erase(it);
  loader.OnAdPaid.Remove(ids[0]);
  loader.OnAdLoaded.Remove(ids[1]);
  loader.OnAdImpression.Remove(ids[2]);
  loader.OnAdClicked.Remove(ids[3]);
  loader.OnAdLoadFailed.Remove(ids[4]);
}

void ImmersiveAdHelper::RegisterCallbacks(ImmersiveAdCollection& collection) {
  RemoveCallbacks(collection);
  S().collectionHooks[&collection] = collection._onAdShownEvent.Add([] {
    Engine::Log::Info("[Immersive] Ad Shown Event");
    S().shown.Invoke();
  });
}

void ImmersiveAdHelper::RemoveCallbacks(ImmersiveAdCollection& collection) {
  auto it = S().collectionHooks.find(&collection);
  if (it == S().collectionHooks.end()) return;
  collection._onAdShownEvent.Remove(it->second);
  S().collectionHooks.erase(it);
}

// ---- one surface ------------------------------------------------------------------------------

ImmersiveAdPlacementTargetArea::~ImmersiveAdPlacementTargetArea() { Release(); }

void ImmersiveAdPlacementTargetArea::LoadAd() {
  gameObject().SetName("Immersive " + std::to_string(++S().surfaceNumber));
  Release();
  _adLoader = ImmersiveAdHelper::GenerateImmersiveAdBuilder(*this, _adWidth, _adHeight);
  if (!_adLoader) {
    Engine::Log::Warning("[Immersive] no display-ad SDK or unit; " + gameObject().name() + " stays empty");
    return;
  }
  Engine::Ref<ImmersiveAdPlacementTargetArea> self(this);
  _adLoader->OnAdLoaded.Add([self](const std::shared_ptr<Sdk::DisplayAd>& ad) {
    auto* s = self.get();
    if (!s) return;
    // Listeners run before _ad is stored, so ad() does not give the new ad inside them; the pool's
    // listener only queues the surface and sets a timer. The handle is read again afterwards
    // because a listener may have destroyed the surface.
    s->OnAdLoadedEvent.Invoke();
    if (auto* again = self.get()) again->_ad = ad;
  });
  _adLoader->OnAdLoadFailed.Add([self](const Sdk::DisplayAdError& error) {
    Engine::Log::Error(std::to_string(error.code) + ":");
    Engine::Log::Error(error.message);
    // GetCause may throw. Catching it here lets the failure still reach OnAdFailedToLoad, on which
    // the pool's retries depend.
    try {
      Engine::Log::Error("Cause: " + error.GetCause());
    } catch (const std::exception& e) {
      Engine::Log::Error(std::string("error.GetCause Error : ") + e.what());
    }
    if (auto* s = self.get()) s->OnAdFailedToLoad.Invoke(error);
  });
  _adLoader->OnAdClicked.Add([] {});
  ImmersiveAdHelper::RegisterCallbacks(*_adLoader);
  _adLoader->LoadAd();
  _retryCount = 0;
}

void ImmersiveAdPlacementTargetArea::RetryLoad() {
  if (!_adLoader) {
    LoadAd();
    return;
  }
  _adLoader->LoadAd();
}

void ImmersiveAdPlacementTargetArea::Release() {
  // The hooks come off while the loader still exists, since removing them calls into its events.
  // Emptying both pointers makes a second call do nothing, which matters because OnDestroy and the
  // destructor both come here.
  if (_adLoader) {
    ImmersiveAdHelper::RemoveCallbacks(*_adLoader);
    _adLoader.reset();
  }
  if (_ad) {
    _ad->Destroy();
    _ad.reset();
  }
}

void ImmersiveAdPlacementTargetArea::OnDestroy() { Release(); }

// ---- pool -------------------------------------------------------------------------------------

void ImmersiveAdPool::Start() {
  Engine::Ref<ImmersiveAdPool> self(this);
  // With the SDK already running, the listener is called inside this call and the returned 0
  // leaves _initListener cleared. Otherwise the pool registers itself only when the SDK has
  // started.
  _initListener = ImmersiveAdHelper::AddInitializedListener([self] {
    auto* p = self.get();
    if (!p) return;
    ImmersiveAdHelper::RemoveInitializedListener(p->_initListener);
    p->_initListener = 0;
    ImmersiveAdHelper::RegisterImmersiveAdPool(p);
    p->_shouldPreload = true;
    p->Preload();
  });
}

void ImmersiveAdPool::OnDestroy() {
  ImmersiveAdHelper::RemoveInitializedListener(_initListener);
  _initListener = 0;
  if (ImmersiveAdHelper::AdPool() == this) ImmersiveAdHelper::RegisterImmersiveAdPool(nullptr);
}

size_t ImmersiveAdPool::QueuedCount(const ImmersiveAdPlacementTargetArea* kind) const {
  auto it = _pool.find(kind);
  return it == _pool.end() ? 0 : it->second.size();
}

// Schedules a step for the next kind. With two kinds the index runs 0, 1, 2, 3 and Preload picks
// 0, 1, 0, 1, so they fill in turn.
void ImmersiveAdPool::Advance(float delay) {
  Engine::Ref<ImmersiveAdPool> self(this);
  Invoke(
      [self] {
        if (auto* p = self.get()) {
          ++p->preloadIndex;
          p->Preload();
        }
      },
      delay);
}

void ImmersiveAdPool::Preload() {
  // Drop kinds whose templates are gone; they cannot be made any more.
  _templates.erase(std::remove_if(_templates.begin(), _templates.end(), [](auto& t) { return !t.get(); }),
                   _templates.end());
  if (_templates.empty()) return;
  const int count = int(_templates.size());
  // The double remainder keeps a negative index in range: with three kinds, -1 % 3 is -1, plus 3
  // is 2, and 2 % 3 stays 2.
  PreloadKind(*_templates[size_t(((preloadIndex % count) + count) % count)].get());
}

// Starts one load, or finds the queue full and decides whether to go on. A surface joins the queue
// only once its ad has loaded, and that same event schedules the next step, so a chain of steps
// loads one surface at a time.
void ImmersiveAdPool::PreloadKind(const ImmersiveAdPlacementTargetArea& kind) {
  auto& queue = _pool[&kind];
  // Surfaces destroyed while they waited (their level went) no longer count.
  queue.erase(std::remove_if(queue.begin(), queue.end(), [](auto& s) { return !s.get(); }), queue.end());
  if (int(queue.size()) < _maxPreloadCount) {
    Engine::Object* o = Engine::Instantiate(kind.gameObject(), &transform());
    auto* surface = o ? o->GetComponent<ImmersiveAdPlacementTargetArea>() : nullptr;
    if (!surface) {
      Engine::Log::Error("ImmersiveAdPool: the surface template makes no surface");
      if (o) Engine::Destroy(o);
      return;
    }
    o->SetActive(true);
    o->transform().SetLocalPosition({0, kPreloadHeight, 0});
    Engine::Ref<ImmersiveAdPool> self(this);
    Engine::Ref<ImmersiveAdPlacementTargetArea> s(surface);
    // Serves as a map key only. The callback does not read through it and so does not need the
    // template to be alive.
    const ImmersiveAdPlacementTargetArea* key = &kind;
    surface->OnAdLoadedEvent.Add([self, s, key] {
      auto* p = self.get();
      if (!p || !s.get()) return;
      p->_pool[key].push_back(s);
      p->Advance(kNextPreloadDelay);
    });
    surface->OnAdFailedToLoad.Add([self, s](const Sdk::DisplayAdError& error) {
      auto* p = self.get();
      auto* surface = s.get();
      if (!p || !surface) return;
      // No fill is tested first and uses up no retry. Other errors count before the comparison:
      // failures one to four give 1 to 4 and wait, the fifth gives 5 and falls through, after 50
      // seconds of waits in all.
      if (error.code != Sdk::DisplayAdErrorCode::NoFill && surface->CountRetry() <= kMaxRetries) {
        const float wait = kRetryStep * float(surface->retryCount());  // 5, 10, 15, 20 s
        p->Invoke(
            [s] {
              if (auto* again = s.get()) again->RetryLoad();
            },
            wait);
        return;
      }
      // No fill, or the last retry failed too: the surface goes, and preloading rests until a
      // surface is taken from the pool.
      Engine::Destroy(&surface->gameObject());
      p->_shouldPreload = false;
    });
    surface->LoadAd();
    return;
  }
  // This kind is full: keep going while another kind has room.
  _shouldPreload = false;
  // With queues of 5 and 3 and a limit of 5 the flag comes back on and the next step follows in
  // five seconds; with 5 and 5 the pool rests until TryGetImmersiveAdPlacement wakes it.
  for (auto& t : _templates)
    if (t.get() && int(QueuedCount(t.get())) < _maxPreloadCount) _shouldPreload = true;
  if (_shouldPreload) Advance(kFullCheckDelay);
}

bool ImmersiveAdPool::TryGetImmersiveAdPlacement(const ImmersiveAdPlacementTargetArea* kind,
                                                 ImmersiveAdPlacementTargetArea*& surface) {
  surface = nullptr;
  auto it = _pool.find(kind);
  if (it != _pool.end()) {
    auto& queue = it->second;
    while (!queue.empty() && !surface) {
      surface = queue.front().get();
      queue.pop_front();
    }
  }
  // Preloading that rested starts again (also when nothing was there to take).
  if (!_shouldPreload && (surface || (it == _pool.end() || it->second.empty()))) {
    // Only a resting pool gets here, so no second chain starts beside a running one. The flag is
    // set before Preload because that step may clear it again.
    _shouldPreload = true;
    Preload();
  }
  return surface != nullptr;
}

// ---- collection -------------------------------------------------------------------------------

void ImmersiveAdCollection::Start() {
  if (auto* d = _displayObject.get()) d->SetActive(false);
  Engine::Ref<ImmersiveAdCollection> self(this);
  // The display object is hidden before this call, because with the SDK already running it goes
  // straight to OnInitialized, which may show the object again.
  _initListener = ImmersiveAdHelper::AddInitializedListener([self] {
    if (auto* c = self.get()) c->OnInitialized();
  });
}

void ImmersiveAdCollection::OnInitialized() {
  ImmersiveAdHelper::RemoveInitializedListener(_initListener);
  _initListener = 0;
  ImmersiveAdHelper::RegisterCallbacks(*this);
  ImmersiveAdPool* pool = ImmersiveAdHelper::AdPool();
  for (auto& area : _adAreas) {
    Engine::Object* anchor = area.get();
    if (!anchor || !pool) continue;
    ImmersiveAdPlacementTargetArea* surface = nullptr;
    if (!pool->TryGetImmersiveAdPlacement(_placementTemplate.get(), surface)) continue;
    Engine::Transform& t = surface->transform();
    // The surface still has the pool's parking height of 2000 as its local position, so position,
    // rotation and scale are reset to sit exactly on the anchor.
    t.SetParent(&anchor->transform(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(Engine::Math::Identity);
    t.SetLocalScale({1, 1, 1});
    if (surface->ad()) surface->ad()->Show();
    if (auto* d = _displayObject.get()) d->SetActive(true);
    ++mounted_;
    // Raised after the mount, because the listener in IngameImmersiveAdManager looks for the
    // surface under the anchors.
    _onAdShownEvent.Invoke();
  }
}

void ImmersiveAdCollection::OnDestroy() {
  ImmersiveAdHelper::RemoveInitializedListener(_initListener);
  _initListener = 0;
  ImmersiveAdHelper::RemoveCallbacks(*this);
}

// ---- wiring -----------------------------------------------------------------------------------

Sdk::LocalDisplayAdNetwork& AttachImmersiveAds(Engine::Object& root, HyperCasual::AdService& service,
                                              ScalabilityAdWrapper& wrapper, const Sdk::AdNetworkSettings& settings) {
  auto& network = root.AddComponent<Sdk::LocalDisplayAdNetwork>();
  network.settings = &settings;
  network.creativeLanguage = [] {
    return Bayline::Localization::LocalizationManager::LanguageCode(Engine::Platform::systemLanguage());
  };
  ImmersiveAdHelper::sdk() = &network;
  wrapper.initializeImmersiveAds = [](const std::shared_ptr<AdKeys>& keys) { ImmersiveAdHelper::Initialize(keys); };
  service.subscribeImmersiveInitialized = [](std::function<void()> onInitialized) {
    ImmersiveAdHelper::AddInitializedListenerOnce(std::move(onInitialized));
  };
  // The service reports the six per-ad events once it has seen the start (it checks that itself).
  Engine::Ref<HyperCasual::AdService> ref(&service);
  // Nothing here removes these listeners, and each call of AttachImmersiveAds adds six more, so
  // call it once per run. The handle turns them into no-ops when the service is gone.
  ImmersiveAdHelper::OnAdImpressionEvent().Add([ref] {
    if (auto* s = ref.get()) s->OnImmersiveImpression();
  });
  ImmersiveAdHelper::OnAdPaidEvent().Add([ref](const std::string& unit, int64_t value) {
    if (auto* s = ref.get()) s->OnImmersivePaid(unit, value);
  });
  ImmersiveAdHelper::OnAdLoadedEvent().Add([ref] {
    if (auto* s = ref.get()) s->OnImmersiveAdLoaded();
  });
  ImmersiveAdHelper::OnAdShownEvent().Add([ref] {
    if (auto* s = ref.get()) s->OnImmersiveAdShown();
  });
  ImmersiveAdHelper::OnAdLoadFailedEvent().Add([ref](const Sdk::DisplayAdError& e) {
    if (auto* s = ref.get()) s->OnImmersiveLoadFailed(e.message);
  });
  ImmersiveAdHelper::OnAdClickedEvent().Add([ref] {
    if (auto* s = ref.get()) s->OnImmersiveAdClicked();
  });
  return network;
}

}  // namespace Quillon
