#include "core/core.h"

#include <cstdio>

#include "data/file_writer.h"
#include "data/reward.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "services/ad_manager.h"
#include "services/ad_service.h"
#include "services/notification_manager.h"
#include "services/rewarded_watcher.h"
#include "services/ad_policy.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "presentation/se.h"
#include "presentation/text_localizer.h"
#include "presentation/sound_manager.h"
#include "services/ab_test_parameters.h"
#include "services/analytics_manager.h"
#include "services/remote_settings.h"
#include "services/service_prefabs.h"
#include "services/system_service.h"
#include "services/user_test_groups.h"
#include "common/common.h"
#include "common/const.h"
#include "level/goal.h"
#include "core/no_connection_window.h"
#include "core/save_failure_notice.h"

namespace Bayline {
namespace {
// Above the play screen's and reward screens' canvases, below the house ads (1000).
constexpr int kOverlayCanvasSortingOrder = 500;

std::string Seconds(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", double(s));
  return buf;
}
}  // namespace

Core::Core() { SetDriven(DriveUpdate); }

Core::~Core() {
  // Writes still queued must land before the process ends.
  if (fileWriter) fileWriter->Flush();
  // Every hook Init pointed at this core's services goes with it (the run's end would clear
  // them too: engine/core/run_state.h).
  if (instance == this) {
    Common::SetFileWriter(nullptr);
    Sound::SetSoundManager(nullptr);
    Data::Reward::SetPointsPerLevelFactorSource(nullptr);
    SetAdPolicy(nullptr);
    RewardedWatcher::canShowRewarded = nullptr;
    Localization::TextLocalizer::managerSource = nullptr;
    instance = nullptr;
  }
}

Core* Core::InitBeforeSceneLoad() {
  Engine::Log::Info("Core.InitBeforeSceneLoad time=" + Seconds(Engine::Time::realtimeSinceStartup) +
                    " version=" + Engine::Platform::version);
  Engine::App* app = Engine::App::current();
  if (app) app->SetTargetFrameRate(60);
  RegisterCorePrefabs();
  Engine::Object* obj = Engine::Resources::Instantiate("Prefabs/Core");
  Core* core = obj ? obj->GetComponent<Core>() : nullptr;
  if (!core) {
    Engine::Log::Error("Core.InitBeforeSceneLoad: the core template is missing");
    return nullptr;
  }
  instance = core;
  core->Init();
  // The core lives in the program's first scene file, which is never unloaded.
  return core;
}

void Core::Init() {
  Engine::Log::Info("Core.Init time=" + Seconds(Engine::Time::realtimeSinceStartup));
  // The services join here in this order; each later service is added at its step.
  // 1. The file writer first: the hub saves through it.
  fileWriter = std::make_unique<Quillon::FileWriter>();
  Common::SetFileWriter(fileWriter.get());
  // 2. The service hub, then the A/B parameters.
  if (_systemService) {
    _systemService->fileWriter = fileWriter.get();
    _systemService->soundManager = _soundManager;
    _systemService->canvasTransform = _canvas;
    _systemService->ManualStart(&ABTestParameters::ABTestEntries);
    ABTestParameters::InitializeParameters(_systemService);
    // A crash of the last run reaches analytics once, as an exception the hub reports.
    if (auto crash = Engine::CrashReport::TakePending(Engine::Platform::dataPath))
      Engine::Log::Exception("Crash: " + crash->summary, crash->stack);
  }
  Sound::SetSoundManager(_soundManager);
  // 3. The thumbnail camera stays off except while a thumbnail is taken.
  if (_thumbnailCamera) _thumbnailCamera->SetEnabled(false);
  // 4. Analytics reporter.
  analytics = std::make_unique<Analytics::AnalyticsManager>(_systemService);
  // 5. Remote settings (loads its values).
  remoteSettings = std::make_unique<RemoteSettings>(
      _systemService, [adapter = std::make_shared<UserTestGroups>([] { return &Common::user(); })]() {
        return static_cast<RemoteSettingsUser*>(adapter.get());
      });
  // Points for a cleared level follow the remote factor.
  Data::Reward::SetPointsPerLevelFactorSource([] {
    return instance && instance->remoteSettings ? instance->remoteSettings->pointsPerLevelFactor() : 1.0f;
  });
  // 6. The ad placement policy; the play screen reaches it through its seam.
  adManager = std::make_unique<Advertisements::AdManager>(_systemService, fileWriter.get());
  adPolicy = std::make_unique<AdManagerPolicy>(*adManager);
  SetAdPolicy(adPolicy.get());
  RewardedWatcher::canShowRewarded = [] { return instance && instance->adManager && instance->adManager->CanShowRewarded(); };
  // Parking spots wear the player's parking skin from the catalogue.
  Goal::userParkingSkin = []() -> const std::vector<Engine::SpritePtr>* {
    return &Const::reward().GetParkingSkin(Common::user().parkingSkinIndex()).sprites();
  };
  // 7. Localisation: the text table of the device language; labels find it through the core.
  localizationManager = std::make_unique<Localization::LocalizationManager>();
  Localization::TextLocalizer::managerSource = [] {
    return instance ? instance->localizationManager.get() : nullptr;
  };
  // The notice that saving has stopped working, in the language of the text table.
  if (Engine::Object* o = Engine::Resources::Instantiate("Quillon/Prefabs/SaveFailureNotice", _canvas)) {
    if (auto* notice = o->GetComponent<Quillon::SaveFailureNotice>()) {
      notice->message = [] {
        return instance && instance->localizationManager
                   ? instance->localizationManager->GetText(Localization::LocalizationKey::saveFailed)
                   : std::string();
      };
      notice->Init();
      _saveFailureNotice = notice;
    }
  }
  // 8. Daily reminders.
  if (_notificationManager) {
    _notificationManager->dialogParent = _canvas;
    _notificationManager->Init(localizationManager.get(), remoteSettings.get(), adManager.get());
  }
  // The coin counter in use.
  _coinCounter = _coinCounterOrig;
  // 9. First launch: fix the A/B groups and choose the player's level bundle, once for good.
  if (!Common::user().testGroupAssigned()) {
    remoteSettings->FixSettings();
    Common::user().InitializeLevelBundleName(remoteSettings->levelBundleName());
  }
  // 10. Save.
  Common::SaveUserData();
}

void Core::Update() {
  if (!_systemService || !_systemService->AdPlaying()) Common::user().AddPlayTime(Engine::Time::deltaTime);
  if (auto* w = _noConnectionWindow.get()) w->ManualUpdate();
  if (auto* n = _saveFailureNotice.get()) n->ManualUpdate();
}

Quillon::HyperCasual::IVibrator* Core::Vibrator() const {
  return _systemService ? _systemService->Vibrator() : nullptr;
}

void Core::SetCameraClearEnabled(bool enabled) {
  if (_camera) _camera->clearFlags = enabled ? Engine::CameraClearFlags::SolidColor : Engine::CameraClearFlags::Depth;
}

void Core::MoveCamera(const Engine::Vec3& position, const Engine::Quat& rotation, float orthoSize) {
  if (!_camera) return;
  Engine::Transform* rig = _camera->transform().parent();
  if (!rig) rig = &_camera->transform();
  _cameraPositionBackup = rig->localPosition();
  _cameraRotationBackup = rig->localRotation();
  rig->SetPosition(position);
  rig->SetRotation(rotation);
  if (orthoSize > 0) {
    _camera->orthographic = true;
    _camera->orthographicSize = orthoSize;
  } else {
    _camera->orthographic = false;
  }
  _cameraMoved = true;
}

void Core::RestoreCamera() {
  if (!_cameraMoved || !_camera) return;
  Engine::Transform* rig = _camera->transform().parent();
  if (!rig) rig = &_camera->transform();
  rig->SetLocalPosition(_cameraPositionBackup);
  rig->SetLocalRotation(_cameraRotationBackup);
  _camera->orthographic = false;
  _cameraMoved = false;
}

Engine::Vec2 Core::GetCoinCounterScreenPoint() const {
  // The counter sits on the overlay canvas: it knows its own screen point.
  if (_coinCounter) return _coinCounter->ScreenPoint();
  if (!_camera || !coinCounterTransform) return {0, 0};
  Engine::Vec3 p = _camera->WorldToScreenPoint(coinCounterTransform->position());
  return {p.x, p.y};
}

bool Core::TryShowNoConnectionWindow() {
  if (!_noConnectionWindowTried) {
    _noConnectionWindowTried = true;
    if (Engine::Resources::HasPrefab("Quillon/Prefabs/NoConnectionWindow")) {
      Engine::Object* o = Engine::Resources::Instantiate("Quillon/Prefabs/NoConnectionWindow", _canvas);
      if (auto* w = o ? o->GetComponent<Quillon::NoConnectionWindow>() : nullptr) {
        w->Init(remoteSettings ? remoteSettings->noConnectionWindowThreshold() : 50);
        _noConnectionWindow = w;
      }
    }
  }
  auto* w = _noConnectionWindow.get();
  return w && w->TryShow();
}

bool Core::NoConnectionWindowVisible() const {
  auto* w = _noConnectionWindow.get();
  return w && w->visible();
}

void AttachCanvasToMainCamera(Engine::Canvas& canvas, float planeOffset) {
  Engine::Camera* camera = Core::instance ? Core::instance->mainCamera() : Engine::Camera::main();
  if (!camera) return;
  canvas.worldCamera = camera;
  canvas.renderMode = Engine::RenderMode::ScreenSpaceCamera;
  canvas.planeDistance = camera->nearClipPlane + planeOffset;
}

void RegisterCorePrefabs() {
  Quillon::RegisterServicePrefabs();
  Quillon::RegisterNoConnectionWindowPrefab();
  Quillon::RegisterSaveFailureNoticePrefab();
  Engine::Resources::RegisterPrefab("Prefabs/Core", [](Engine::Transform* parent) {
    Engine::Object* root = Engine::Object::Create("Core", parent);
    auto& sound = Engine::Object::Create("SoundManager", &root->transform())->AddComponent<Quillon::SoundManager>();
    auto& hub = Engine::Object::Create("SystemService", &root->transform())
                    ->AddComponent<Quillon::HyperCasual::SystemService>();
    // The store review shows the local review sheet (none headless or autoplayed, where nobody
    // answers it).
    hub.reviewProvider = Quillon::MakeStoreReviewProvider();
    // The ad service is part of the template: the hub starts it in ManualStart.
    hub.adService = Quillon::HyperCasual::CreateAdService(&root->transform());
    Engine::Object* rig = Engine::Object::Create("CameraRig", &root->transform());
    Engine::Object* camObj = Engine::Object::Create("MainCamera", &rig->transform());
    auto& cam = camObj->AddComponent<Engine::Camera>();
    Engine::Camera::SetMain(&cam);
    auto& thumb = Engine::Object::Create("ThumbnailCamera", &root->transform())->AddComponent<Engine::Camera>();
    Engine::Object* canvas = Engine::Object::Create("Canvas", &root->transform());
    // The persistent overlay: the no-connection window, the consent dialog and the frame-rate
    // overlay sit on it, above the game's own screens and below the house ads.
    auto& overlay = canvas->AddComponent<Engine::Canvas>();
    overlay.renderMode = Engine::RenderMode::ScreenSpaceOverlay;
    overlay.sortingOrder = kOverlayCanvasSortingOrder;
    canvas->AddComponent<Engine::UI::CanvasScaler>().referenceResolution = {1080, 1920};
    auto& core = root->AddComponent<Core>();
    core._camera = &cam;
    core._thumbnailCamera = &thumb;
    core._canvas = &canvas->transform();
    core._overlayCanvas = &overlay;
    core._systemService = &hub;
    core._soundManager = &sound;
    core._notificationManager = &root->AddComponent<Notification::NotificationManager>();
    CoinCounter* coins = BuildCoinCounter(&canvas->transform());
    core._coinCounterOrig = coins;
    if (coins) core.coinCounterTransform = coins->_icon;
    if (Core::addDevelopmentAids) Core::addDevelopmentAids(*root, hub);
    return root;
  });
}

}  // namespace Bayline
