#pragma once
// The persistent service hub object: made before the first scene loads, it creates and wires
// every long-lived service and is how the rest of the game reaches them (Core::instance).
#include <memory>

#include "engine/core.h"

namespace Engine {
class Camera;
class Canvas;
}
namespace Quillon {
class FileWriter;
class NoConnectionWindow;
class SaveFailureNotice;
class SoundManager;
namespace HyperCasual {
class SystemService;
class IVibrator;
}  // namespace HyperCasual
}  // namespace Quillon

namespace Bayline {
class RemoteSettings;
namespace Analytics {
class AnalyticsManager;
}
namespace Localization {
class LocalizationManager;
}
namespace Advertisements {
class AdManager;
}
namespace Notification {
class NotificationManager;
}
class AdManagerPolicy;
class CoinCounter;

class Core : public Engine::Component {
 public:
  static inline Core* instance = nullptr;

  // Set by the "Prefabs/Core" template.
  Engine::Camera* _camera = nullptr;
  Engine::Camera* _thumbnailCamera = nullptr;
  Engine::Transform* _canvas = nullptr;
  /// The canvas on `_canvas`: an overlay over everything the game draws, scaled from 1080 x 1920.
  Engine::Canvas* _overlayCanvas = nullptr;
  Quillon::HyperCasual::SystemService* _systemService = nullptr;
  Quillon::SoundManager* _soundManager = nullptr;

  // Services created by Init, in the order Init creates them.
  std::unique_ptr<Quillon::FileWriter> fileWriter;
  std::unique_ptr<Analytics::AnalyticsManager> analytics;
  std::unique_ptr<RemoteSettings> remoteSettings;
  std::unique_ptr<Advertisements::AdManager> adManager;
  std::unique_ptr<AdManagerPolicy> adPolicy;
  std::unique_ptr<Localization::LocalizationManager> localizationManager;
  Notification::NotificationManager* _notificationManager = nullptr;
  CoinCounter* _coinCounterOrig = nullptr;
  CoinCounter* coinCounter() const { return _coinCounter; }

  Core();
  ~Core() override;

  /// Development builds add their debug aids to the core's template here, before the hub
  /// starts: the hidden tap code and the debug menu's template. Empty in a release build,
  /// which has neither.
  static inline Engine::RunHook<void(Engine::Object& root, Quillon::HyperCasual::SystemService& hub)>
      addDevelopmentAids;

  /// The boot: logs, sets 60 fps, builds "Prefabs/Core", initialises it. Once per process.
  static Core* InitBeforeSceneLoad();
  /// Creates and wires the services. Called by the boot only.
  void Init();
  void Update() override;

  Engine::Camera* mainCamera() const { return _camera; }
  Engine::Camera* thumbnailCamera() const { return _thumbnailCamera; }
  Quillon::SoundManager* soundManager() const { return _soundManager; }
  Quillon::HyperCasual::IVibrator* Vibrator() const;
  Quillon::HyperCasual::SystemService* SystemService() const { return _systemService; }

  // Camera operations for the play screen and the reward screens.
  void SetCameraClearEnabled(bool enabled);
  void MoveCamera(const Engine::Vec3& position, const Engine::Quat& rotation, float orthoSize);
  void RestoreCamera();
  bool cameraMoved() const { return _cameraMoved; }
  Engine::Vec2 GetCoinCounterScreenPoint() const;
  /// The world object the coin counter sits on (set by the counter widget when it exists).
  Engine::Transform* coinCounterTransform = nullptr;

  bool TryShowNoConnectionWindow();
  bool NoConnectionWindowVisible() const;
  /// The notice that saving has stopped working (made by Init; shows itself on a failed write).
  Quillon::SaveFailureNotice* saveFailureNotice() const { return _saveFailureNotice.get(); }

 private:
  Engine::Vec3 _cameraPositionBackup{0};
  Engine::Quat _cameraRotationBackup{1, 0, 0, 0};
  bool _cameraMoved = false;
  CoinCounter* _coinCounter = nullptr;
  Engine::Ref<Quillon::NoConnectionWindow> _noConnectionWindow;
  bool _noConnectionWindowTried = false;
  Engine::Ref<Quillon::SaveFailureNotice> _saveFailureNotice;
};

/// Makes `canvas` draw through the main camera, `planeOffset` beyond its near plane.
void AttachCanvasToMainCamera(Engine::Canvas& canvas, float planeOffset);

/// Registers "Prefabs/Core" and the templates the core builds on.
void RegisterCorePrefabs();

}  // namespace Bayline
