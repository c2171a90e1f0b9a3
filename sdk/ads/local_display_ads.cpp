/*
 * Simulates in-game display ads on the desktop, from the load request to the click. A loader
 * passes its request to the network, which draws the outcome at once and queues a timer; Update
 * runs the timers that are due, and a filled load hands the loader's listeners an ad. Showing the
 * ad swaps its surface's material and lists it, after which Update looks for its impression and
 * released presses are tested against it for clicks. Loads fail until the start-up timer queued by
 * Initialize has run. The network holds only raw pointers to loaders and ads: they unregister when
 * destroyed, and a dying network clears their pointers to it, so either side may go first.
 */
#include "sdk/ads/local_display_ads.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "sdk/ads/display_ad_creative.h"
#include "sdk/ads/local_ad_network.h"

namespace Sdk {

// ---- settings ---------------------------------------------------------------------------------

namespace {

// Lays the object's keys over the defaults one at a time, so a bad value costs only its own key. A
// currency that is not a string is skipped without a warning.
DisplayAdNetworkSettings FromJson(const nlohmann::json& j) {
  DisplayAdNetworkSettings s;
  if (!j.is_object()) {
    Engine::Log::Warning("DisplayAdNetworkSettings: the display settings are not an object; using the defaults");
    return s;
  }
  auto readBool = [&](const char* key, bool& out) {
    if (auto it = j.find(key); it != j.end()) {
      if (it->is_boolean()) out = it->get<bool>();
      else Engine::Log::Warning(std::string("DisplayAdNetworkSettings: \"") + key + "\" is not true or false; ignored");
    }
  };
  // The range test and the clamp work on the double, before the cast, because casting a double too
  // large for int64_t is undefined. Fractions are cut off: 99.9 becomes 99. A texturePixels of
  // 5000 logs a warning and becomes 2048.
  auto readInt = [&](const char* key, int64_t& out, int64_t lo, int64_t hi) {
    if (auto it = j.find(key); it != j.end()) {
      if (!it->is_number() || !std::isfinite(it->get<double>())) {
        Engine::Log::Warning(std::string("DisplayAdNetworkSettings: \"") + key + "\" is not a number; ignored");
        return;
      }
      const double v = it->get<double>();
      if (v < double(lo) || v > double(hi))
        Engine::Log::Warning(std::string("DisplayAdNetworkSettings: \"") + key + "\" is out of range; clamped");
      out = int64_t(std::clamp(v, double(lo), double(hi)));
    }
  };
  readBool("supported", s.supported);
  readBool("adapterReady", s.adapterReady);
  readInt("revenueMicros", s.revenueMicros, 0, 1000000000);
  if (auto it = j.find("currency"); it != j.end() && it->is_string()) s.currency = it->get<std::string>();
  // readInt writes an int64_t, so the int field goes through a local; after the clamp to 64..2048
  // the cast back loses nothing.
  int64_t pixels = s.texturePixels;
  readInt("texturePixels", pixels, 64, 2048);
  s.texturePixels = int(pixels);
  return s;
}

// Used while the network's settings pointer is null. These are the initial values in the struct,
// not those of Config/ads.
const AdNetworkSettings& Defaults() {
  static const AdNetworkSettings defaults;
  return defaults;
}

}  // namespace

DisplayAdNetworkSettings DisplayAdNetworkSettings::FromJsonText(const std::string& text) {
  // The false turns parse exceptions off; bad text comes back as a discarded value instead.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    Engine::Log::Warning("DisplayAdNetworkSettings: the display settings are not valid JSON; using the defaults");
    return {};
  }
  return FromJson(j);
}

DisplayAdNetworkSettings DisplayAdNetworkSettings::FromConfig() {
  if (!Engine::Resources::Exists("Config/ads")) return {};
  auto j = Engine::Resources::LoadJson("Config/ads");
  if (!j || !j->is_object()) return {};
  auto it = j->find("display");
  return it == j->end() ? DisplayAdNetworkSettings{} : FromJson(*it);
}

// ---- one ad -----------------------------------------------------------------------------------

class LocalDisplayAdNetwork::Ad final : public DisplayAd {
 public:
  // Every ad enters all_ at birth, shown or not, so that the network's destructor can reach it.
  Ad(LocalDisplayAdNetwork& network, int loaderId, DisplayAdLoaderOptions options, int design, std::string language)
      : network_(&network), loaderId_(loaderId), options_(std::move(options)), design_(design),
        language_(std::move(language)) {
    target_ = options_.target;
    network.all_.push_back(this);
  }
  // Destroy puts the material back and leaves shown_ first; then the ad leaves all_. Once the
  // network is gone, only the material is left to restore.
  ~Ad() override {
    Destroy();
    if (network_) network_->all_.erase(std::remove(network_->all_.begin(), network_->all_.end(), this), network_->all_.end());
  }

  // Works once per ad, since shown_ is never reset. A missing renderer returns before shown_ is
  // set, so a later call can try again.
  void Show() override {
    if (destroyed_ || shown_) return;
    Engine::Object* target = target_.get();
    auto* renderer = target ? target->GetComponent<Engine::MeshRenderer>() : nullptr;
    if (!renderer) {
      Engine::Log::Warning("LocalDisplayAdNetwork: the ad's object has no renderer; nothing shown");
      return;
    }
    // Raising both sides to at least 1 keeps the divisions below from dividing by zero.
    const int w = std::max(1, options_.aspectWidth), h = std::max(1, options_.aspectHeight);
    const int longSide = network_ ? network_->display.texturePixels : 512;
    // The longer side gets the full texture size and the other follows the aspect, but not below
    // 16. With 512 pixels, 16:9 gives 512 x 288 and 9:16 gives 288 x 512; 100:1 would give a
    // height of 5, so it becomes 16.
    const int tw = w >= h ? longSide : std::max(16, longSide * w / h);
    const int th = w >= h ? std::max(16, longSide * h / w) : longSide;
    // Must be read before the swap below, as Destroy restores the surface from it.
    previous_ = renderer->sharedMaterial();
    auto material = Engine::Material::Create(Engine::Shader::Unlit, "DisplayAd",
                                             {1, 1, 1, 1}, DisplayCreatives::Texture(design_, language_, tw, th));
    renderer->SetSharedMaterial(material);
    renderer_ = renderer;
    shown_ = true;
    if (network_) network_->shown_.push_back(this);
    Engine::Log::Info(std::string("LocalDisplayAdNetwork: showing the \"") + DisplayCreatives::Name(design_) + "\" creative (" +
                      language_ + ") on " + target->name());
  }

  void Destroy() override {
    if (destroyed_) return;
    destroyed_ = true;
    if (auto* r = renderer_.get(); r && previous_) r->SetSharedMaterial(previous_);
    Unlist();
  }

  /// Counts the impression the first frame the surface is in front of the camera.
  void CheckImpression();
  bool HitBy(const Engine::Ray& ray) const;
  // Does nothing for an ad that was never shown.
  void Unlist() {
    if (!network_) return;
    auto& v = network_->shown_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  void Forget() { network_ = nullptr; }

  LocalDisplayAdNetwork* network_;
  // An id rather than a pointer: the ad can outlive its loader, and the lookup then simply finds
  // nothing.
  int loaderId_;
  DisplayAdLoaderOptions options_;
  int design_;
  std::string language_;
  Engine::Ref<Engine::Object> target_;
  Engine::Ref<Engine::MeshRenderer> renderer_;
  Engine::MaterialPtr previous_;
  bool shown_ = false;
  bool destroyed_ = false;
  bool impressed_ = false;
};

// ---- a loader ---------------------------------------------------------------------------------

class LocalDisplayAdNetwork::Loader final : public DisplayAdLoader {
 public:
  // Ids count up and are not reused, so a timer queued for a destroyed loader cannot reach a newer
  // one.
  Loader(LocalDisplayAdNetwork& network, DisplayAdLoaderOptions options) : network_(&network), options_(std::move(options)) {
    id_ = network.nextLoaderId_++;
    network.loaders_[id_] = this;
  }
  ~Loader() override {
    if (network_) network_->loaders_.erase(id_);
  }
  void LoadAd() override {
    if (network_) network_->RequestLoad(*this);
  }

  LocalDisplayAdNetwork* network_;
  DisplayAdLoaderOptions options_;
  int id_ = 0;
};

// Tests only the target's position, not its extent: it must lie in front of the camera with
// viewport x and y within 0..1. An x of 1.2, for example, is off to one side and the check repeats
// next frame.
void LocalDisplayAdNetwork::Ad::CheckImpression() {
  if (impressed_ || destroyed_ || !shown_ || !network_) return;
  Engine::Object* target = target_.get();
  Engine::Camera* camera = Engine::Camera::main();
  if (!target || !target->activeInHierarchy() || !camera) return;
  const Engine::Vec3 v = camera->WorldToViewportPoint(target->transform().position());
  if (v.z <= 0 || v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) return;
  // Set before any listener runs, so the ad cannot count twice. If the loader is already gone, the
  // impression is used up with nobody told.
  impressed_ = true;
  auto it = network_->loaders_.find(loaderId_);
  if (it == network_->loaders_.end()) return;
  Loader* loader = it->second;
  // What the second event needs is copied to locals, because the members are gone if a listener of
  // the first one deletes this ad.
  const int64_t value = network_->display.revenueMicros;
  const std::string currency = network_->display.currency;
  LocalDisplayAdNetwork* network = network_;
  const int id = loaderId_;
  loader->OnAdImpression.Invoke();
  // The impression's listeners may have destroyed the loader (and this ad).
  if (auto again = network->loaders_.find(id); again != network->loaders_.end()) again->second->OnAdPaid.Invoke(value, currency);
}

bool LocalDisplayAdNetwork::Ad::HitBy(const Engine::Ray& ray) const {
  Engine::Object* target = target_.get();
  if (!target || !target->activeInHierarchy()) return false;
  // The surface is its mesh's extent in the object's local x-y plane (a quad).
  Engine::Vec3 lo{-0.5f, -0.5f, 0}, hi{0.5f, 0.5f, 0};
  // Without a mesh the unit quad above stands; with one, only the x and y of its bounds matter.
  if (auto* filter = target->GetComponent<Engine::MeshFilter>(); filter && filter->mesh)
    std::tie(lo, hi) = filter->mesh->Bounds();
  const Engine::Transform& t = target->transform();
  const Engine::Vec3 o = t.InverseTransformPoint(ray.origin);
  const Engine::Vec3 d = t.InverseTransformDirection(ray.direction);
  // A ray almost parallel to the surface has no usable crossing, and the division below would blow
  // up.
  if (std::abs(d.z) < 1e-6f) return false;
  // Solves o.z + s * d.z = 0 for the crossing with the local plane z = 0: o.z = -2 and d.z = 0.5
  // give s = 4. A negative s means the surface lies behind the ray's start.
  const float s = -o.z / d.z;
  if (s < 0) return false;
  const Engine::Vec3 p = o + d * s;
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

// ---- the network ------------------------------------------------------------------------------

LocalDisplayAdNetwork::LocalDisplayAdNetwork() = default;

LocalDisplayAdNetwork::~LocalDisplayAdNetwork() {
  for (auto& [id, loader] : loaders_) loader->network_ = nullptr;
  for (Ad* ad : all_) ad->Forget();
}

void LocalDisplayAdNetwork::Awake() {
  SetDriven(DriveUpdate);
  Engine::App* app = Engine::App::current();
  if (!app) return;
  // Taps: a press released without becoming a drag.
  observer_ = app->events().AddObserver([this](const Engine::PointerEventData& p) {
    // try_emplace leaves an existing entry alone, so a press that was once a drag stays one until
    // its release.
    if (p.pressed) {
      if (p.dragging) dragged_[p.pointerId] = true;
      else dragged_.try_emplace(p.pointerId, false);
      return;
    }
    const bool dragged = dragged_[p.pointerId];
    // Forgetting the pointer lets the next press with the same id start afresh.
    dragged_.erase(p.pointerId);
    if (dragged) return;
    Engine::Object* ui = p.pointerPressRaycast.module == Engine::RaycastModule::UI ? p.pointerPressRaycast.gameObject.get()
                                                                                     : nullptr;
    Tap(p.position, ui);
  });
}

void LocalDisplayAdNetwork::OnDestroy() {
  // The observer captured this, so it must not stay registered after the component is gone. An id
  // of 0 stands for no observer.
  if (Engine::App* app = Engine::App::current(); app && observer_) app->events().RemoveObserver(observer_);
  observer_ = 0;
}

// Seeds on the first draw, from the app's seed or from 0 without an app. The shift keeps the top
// 53 bits, as many as a double holds exactly, and the factor 2^-53 scales them: 2^63 becomes 2^52
// and then 0.5.
float LocalDisplayAdNetwork::Draw01() {
  if (!seeded_) {
    const uint64_t seed = Engine::App::current() ? Engine::App::current()->settings().seed : 0;
    rng_.seed(seed ^ 0xd15b1a7ad5ull);
    seeded_ = true;
  }
  return float(double(rng_() >> 11) * 0x1.0p-53);
}

std::string LocalDisplayAdNetwork::Language() const {
  if (creativeLanguage) {
    std::string l = creativeLanguage();
    if (!l.empty()) return l;
  }
  switch (Engine::Platform::systemLanguage()) {
    case Engine::SystemLanguage::Japanese: return "ja";
    case Engine::SystemLanguage::Chinese:
    case Engine::SystemLanguage::ChineseSimplified:
    case Engine::SystemLanguage::ChineseTraditional: return "cn";
    default: return "en";
  }
}

// A repeated call is dropped together with its onComplete. The flag initialized_ is set before the
// callback, so a load requested from inside it is accepted.
void LocalDisplayAdNetwork::Initialize(
    std::function<void(const std::map<std::string, DisplayAdapterState>&)> onComplete) {
  if (initializing_ || initialized_) return;
  initializing_ = true;
  const float delay = (settings ? *settings : Defaults()).initDelay;
  Engine::Log::Info("LocalDisplayAdNetwork: starting (test devices: " + std::to_string(testDeviceIds_.size()) + ")");
  Later(delay, [this, onComplete] {
    initializing_ = false;
    initialized_ = true;
    std::map<std::string, DisplayAdapterState> states{
        {"LocalDisplayAdNetwork", display.adapterReady ? DisplayAdapterState::Ready : DisplayAdapterState::NotReady}};
    if (onComplete) onComplete(states);
  });
}

void LocalDisplayAdNetwork::InitializeInGameDisplayAds(std::function<void()> onComplete) {
  // A delay of 0 still waits for the next Update, so the callback does not run inside this call.
  Later(0, [onComplete] {
    if (onComplete) onComplete();
  });
}

std::unique_ptr<DisplayAdLoader> LocalDisplayAdNetwork::CreateLoader(const DisplayAdLoaderOptions& options) {
  return std::make_unique<Loader>(*this, options);
}

void LocalDisplayAdNetwork::RequestLoad(Loader& loader) {
  ++loadRequests_;
  const AdNetworkSettings& s = settings ? *settings : Defaults();
  // Three draws for every request, used or not, so one request never shifts the next's.
  const float delay = Draw01(), fail = Draw01(), fill = Draw01();
  // The timers capture the id, not the loader, and look it up when they fire, since the loader may
  // be destroyed during the wait.
  const int id = loader.id_;
  auto fail_with = [this, id](DisplayAdError error) {
    if (auto it = loaders_.find(id); it != loaders_.end()) it->second->OnAdLoadFailed.Invoke(error);
  };
  if (!initialized_) {
    Later(0, [fail_with] { fail_with({DisplayAdErrorCode::InvalidRequest, "SDK not initialized", std::nullopt}); });
    return;
  }
  if (Engine::Platform::internetReachability() == Engine::NetworkReachability::NotReachable) {
    Later(0, [fail_with] {
      fail_with({DisplayAdErrorCode::NetworkError, "No network connection", "the device is offline"});
    });
    return;
  }
  // A draw of 0.5 between 1 and 3 seconds waits 2 seconds.
  const float wait = s.loadDelayMin + delay * (s.loadDelayMax - s.loadDelayMin);
  // Failure is decided before fill, so with rates of 0.05 and 0.9 about 0.95 * 0.9 = 85.5% of
  // requests get an ad.
  const bool willFail = fail < s.failureRate, willFill = fill < s.fillRate;
  Later(wait, [this, id, willFail, willFill, fail_with] {
    auto it = loaders_.find(id);
    if (it == loaders_.end()) return;
    if (willFail) {
      fail_with({DisplayAdErrorCode::NetworkError, "Network error (simulated)", "connection reset by the local network"});
      return;
    }
    if (!willFill) {
      fail_with({DisplayAdErrorCode::NoFill, "No fill", std::nullopt});
      return;
    }
    Loader* loader = it->second;
    // Advances only on a filled load, so failed requests skip no design.
    const int design = nextDesign_++ % DisplayCreatives::kCount;
    // The network keeps just a raw pointer, so the ad lives only as long as somebody holds this
    // shared_ptr; a listener that wants to show it later has to keep a copy.
    auto ad = std::make_shared<Ad>(*this, id, loader->options_, design, Language());
    loader->OnAdLoaded.Invoke(ad);
  });
}

int LocalDisplayAdNetwork::shownCount() const { return int(shown_.size()); }

std::pair<int, std::string> LocalDisplayAdNetwork::CreativeOn(const Engine::Object* target) const {
  for (const Ad* ad : shown_)
    if (ad->target_.get() == target) return {ad->design_, ad->language_};
  return {-1, ""};
}

// Goes from the ad shown last to the first, not by distance. Ads that are not clickable let the
// tap through, but the first clickable one hit decides: if UI blocks it, ads further down the list
// are not tried.
bool LocalDisplayAdNetwork::Tap(const Engine::Vec2& screen, Engine::Object* uiHit) {
  Engine::Camera* camera = Engine::Camera::main();
  if (!camera) return false;
  const Engine::Ray ray = camera->ScreenPointToRay(screen);
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it) {
    Ad* ad = *it;
    if (!ad->options_.clickable || !ad->HitBy(ray)) continue;
    if (uiHit) {
      // A UI element in front of the ad keeps the tap unless it is one of the click-friendly ones.
      bool friendly = false;
      // Children count too, so a tap on a label inside a click-friendly button still passes.
      for (Engine::Object* f : ad->options_.clickFriendlyObjects)
        if (f && (f == uiHit || uiHit->transform().IsChildOf(f->transform()))) friendly = true;
      if (!friendly) return false;
    }
    Engine::Log::Info(std::string("LocalDisplayAdNetwork: the \"") + DisplayCreatives::Name(ad->design_) +
                      "\" ad was clicked; its page would open now");
    if (auto l = loaders_.find(ad->loaderId_); l != loaders_.end()) l->second->OnAdClicked.Invoke();
    // Leaves at once, because the click's listeners may have changed shown_ and made the iterator
    // invalid.
    return true;
  }
  return false;
}

void LocalDisplayAdNetwork::Update() {
  // Unscaled time keeps loads moving while the game's own time is slowed or paused.
  const float dt = Engine::Time::unscaledDeltaTime;
  // Due callbacks are moved out before any runs: they may call Later, which grows timers_ and
  // would invalidate the iterator. A timer added by a callback waits for the next Update.
  std::vector<std::function<void()>> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    it->left -= dt;
    if (it->left <= 0) {
      due.push_back(std::move(it->fn));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& fn : due) fn();
  auto shown = shown_;  // an impression's listeners may destroy ads
  // Each pointer from the copy is looked up in the live list before use, as it may belong to an ad
  // deleted earlier in this loop.
  for (Ad* ad : shown)
    if (std::find(shown_.begin(), shown_.end(), ad) != shown_.end()) ad->CheckImpression();
}

}  // namespace Sdk
