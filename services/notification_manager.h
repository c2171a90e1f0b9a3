#pragma once
// Daily reminders: a rolling week of local notifications, one a day at the tuned hour, each day's
// message taken in a rotation that differs between players. Topped up at launch and whenever the
// application comes back from the background; days already scheduled are never scheduled again.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "data/date_time.h"
#include "engine/core.h"

namespace Sdk {
class DesktopNotifier;
class NotificationProvider;
}
namespace Engine {
class Transform;
}
namespace Bayline {
class RemoteSettings;
namespace Localization {
class LocalizationManager;
}
namespace Advertisements {
class AdManager;
}
}  // namespace Bayline

namespace Bayline::Notification {

class MessageData {
 public:
  MessageData() = default;
  MessageData(std::string id, std::string title, std::string body)
      : _id(std::move(id)), _title(std::move(title)), _body(std::move(body)) {}
  const std::string& id() const { return _id; }
  const std::string& title() const { return _title; }
  const std::string& body() const { return _body; }

 private:
  std::string _id, _title, _body;
};

/// The reminder messages of one language, in rotation order.
class MessageDataBundle {
 public:
  std::vector<MessageData> _messages;

  /// Reads {"_messages": [{"id", "title", "body"}, ...]}; entries without an id, a title or a
  /// body are skipped with a log line. Nothing when the document is not such an object.
  static std::optional<MessageDataBundle> FromJson(const nlohmann::json& json);
  /// The messages without those whose id is switched off remotely.
  std::vector<MessageData> GetMessagesForScheduling(const RemoteSettings* remoteSettings) const;
  std::vector<MessageData> GetMessagesForScheduling(const std::set<std::string>& disabledIds) const;
};

class NotificationManager : public Engine::Component {
 public:
  static constexpr const char* _channelId = "default";
  static constexpr const char* _iconName = "bl_notification_icon";
  static constexpr int kScheduleDays = 7;
  /// Day 0 of the day numbering the player record's notificationDays counts from.
  static Data::DateTime BaseDateTime() { return Data::DateTime::FromLocal(2019, 11, 7); }

  /// Stores the services, registers the channel and schedules the week in the next frame.
  /// `adManager` may be null; it is only kept.
  void Init(Localization::LocalizationManager* localization, RemoteSettings* remoteSettings,
            Advertisements::AdManager* adManager);
  void OnLaunchOrResume();
  /// The application leaves (true) or comes back from (false) the background.
  void OnApplicationPause(bool pause) override;
  /// Tops up the schedule to the end of the coming week.
  void ScheduleNotifications();
  /// The player's answer to "may the game remind you?", kept in the stored preferences.
  enum class Authorization { NotAsked, Granted, Denied };
  static constexpr const char* kAuthorizationKey = "Bayline.Notification.Authorization";
  Authorization authorization() const;
  /// Asks once: a small dialog on `dialogParent` with allow and refuse. A refusal cancels every
  /// reminder and schedules none from then on; an allowance schedules the week. With nobody to
  /// answer (headless, no dialog parent) it asks nothing and asks again next time.
  void RequestAuthorization();
  /// Keeps the player's answer (what the dialog's buttons call).
  void SetAuthorization(bool granted);
  /// The id of the notification whose tap opened the application.
  std::optional<std::string> GetRespondedNotificationId() const;
  /// False once the player refused the reminders.
  bool notificationEnabled() const { return authorization() != Authorization::Denied; }

  /// Where the permission dialog opens (the core's overlay canvas).
  Engine::Transform* dialogParent = nullptr;
  /// The open permission dialog, or nullptr.
  Engine::Object* authorizationDialog() const { return _dialog.get(); }

  /// While the game runs in a window, it shows the reminders that come due every few seconds
  /// and hears a click on one (which it reports as the response). Off headless.
  bool fireWhileRunning = false;
  static constexpr float kFireCheckSeconds = 5;
  void Update() override;
  /// Shows what is due now (the running game's share of the timer's job).
  void FireDue();
  /// The desktop's notification service (the freedesktop one unless replaced).
  void SetNotifier(std::shared_ptr<Sdk::DesktopNotifier> notifier) { _notifier = std::move(notifier); }

  /// The service notifications go to (LocalNotificationProvider::Default() unless replaced).
  void SetProvider(std::shared_ptr<Sdk::NotificationProvider> provider) { _provider = std::move(provider); }
  Sdk::NotificationProvider* provider() const;
  /// The 0..59 seconds added to each fire time (a uniform draw unless replaced).
  void SetRandomSeconds(std::function<int()> draw) { _randomSeconds = std::move(draw); }
  Advertisements::AdManager* adManager() const { return _adManager; }

 private:
  int DrawSeconds();

  Localization::LocalizationManager* _localization = nullptr;
  RemoteSettings* _remoteSettings = nullptr;
  Advertisements::AdManager* _adManager = nullptr;
  std::shared_ptr<Sdk::NotificationProvider> _provider;
  std::function<int()> _randomSeconds;
  std::shared_ptr<Sdk::DesktopNotifier> _notifier;
  Engine::Ref<Engine::Object> _dialog;
  float _sinceFireCheck = 0;
};

}  // namespace Bayline::Notification
