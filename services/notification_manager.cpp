/*
 * Keeps a rolling week of daily reminders scheduled and, while the game runs, delivers those that
 * fall due. The player record holds how many days past a fixed base date the schedule reaches; a
 * scheduling pass extends it from there to seven days after today's midnight and hands the new
 * reminders to the provider. Launch, resume and a granted permission all lead into that pass,
 * while a stored refusal stops it at the start. Init has to run first, because the pass takes its
 * message texts from the localization service stored there.
 */
#include "services/notification_manager.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>

#include "data/json_fields.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "sdk/notifications/desktop_notifier.h"
#include "presentation/localization_manager.h"
#include "sdk/notifications/notification_provider.h"
#include "services/remote_settings.h"
#include "common/common.h"

namespace Bayline::Notification {

namespace {
// Rounds down to a whole number of days, so 18:30 becomes 00:00 of the same date.
Data::DateTime Midnight(const Data::DateTime& t) {
  return Data::DateTime(t.ticks() - t.ticks() % Data::DateTime::TicksPerDay);
}
// The division truncates toward zero: 36 hours count as 1 day, and the result is negative when
// `to` lies a day or more before `from`.
int64_t WholeDays(const Data::DateTime& from, const Data::DateTime& to) {
  return (to.ticks() - from.ticks()) / Data::DateTime::TicksPerDay;
}
// Copies the calendar and clock fields as they stand, without any time zone conversion; fractions
// of a second are dropped.
Sdk::LocalDateTime ToLocal(const Data::DateTime& t) {
  const Data::CalendarDate d = t.date();
  return {d.year, d.month, d.day, t.hour(), t.minute(), t.second()};
}
}  // namespace

std::optional<MessageDataBundle> MessageDataBundle::FromJson(const nlohmann::json& json) {
  using namespace Data::JsonFields;
  if (!json.is_object()) return std::nullopt;
  const Reader<nlohmann::json> top(json, Mode::Lenient, "MessageDataBundle");
  const nlohmann::json* list = top.Array("_messages");
  if (!list) return std::nullopt;
  MessageDataBundle bundle;
  // An empty list still yields a bundle, just one without messages, which ScheduleNotifications
  // reports separately from a missing bundle.
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& entry = (*list)[i];
    if (!entry.is_object()) continue;
    const Reader<nlohmann::json> r = top.At(entry, "_messages[" + std::to_string(i) + "]");
    std::string id, title, body;
    r.Read("id", id);
    r.Read("title", title);
    r.Read("body", body);
    MessageData m(std::move(id), std::move(title), std::move(body));
    // The checks go through `m` because the three strings were moved into it above.
    if (m.id().empty() || m.title().empty() || m.body().empty()) {
      Engine::Log::Warning("MessageDataBundle: skipped a message without id, title or body");
      continue;
    }
    bundle._messages.push_back(std::move(m));
  }
  return bundle;
}

std::vector<MessageData> MessageDataBundle::GetMessagesForScheduling(const RemoteSettings* remoteSettings) const {
  // Without remote settings nothing counts as switched off, so the full list is returned.
  if (!remoteSettings) return _messages;
  return GetMessagesForScheduling(remoteSettings->disabledNotifications());
}

std::vector<MessageData> MessageDataBundle::GetMessagesForScheduling(const std::set<std::string>& disabled) const {
  if (disabled.empty()) return _messages;
  // The order is kept, but the list gets shorter. The rotation counts modulo this length, so
  // switching off a message also changes which message falls on which day.
  std::vector<MessageData> out;
  for (const auto& m : _messages)
    if (!disabled.count(m.id())) out.push_back(m);
  return out;
}

void NotificationManager::Init(Localization::LocalizationManager* localization, RemoteSettings* remoteSettings,
                               Advertisements::AdManager* adManager) {
  _localization = localization;
  _remoteSettings = remoteSettings;
  _adManager = adManager;
  if (Sdk::NotificationProvider* p = provider()) {
    Sdk::NotificationChannel channel;
    channel.id = _channelId;
    channel.name = "Bay Line Channel";
    channel.description = "Generic notifications";
    channel.importance = Sdk::NotificationImportance::High;
    channel.canBypassDnd = false;
    channel.canShowBadge = false;
    channel.enableLights = false;
    channel.enableVibration = false;
    channel.lockScreenVisibility = Sdk::LockScreenVisibility::Private;
    p->RegisterChannel(channel);
  }
  Invoke([this] { OnLaunchOrResume(); }, 0);
  fireWhileRunning = !Engine::Platform::headless;
  SetDriven(DriveUpdate);
}

// Without a running app, or with any stored text other than the two words SetAuthorization writes,
// the answer counts as not asked, which still permits scheduling.
NotificationManager::Authorization NotificationManager::authorization() const {
  Engine::App* app = Engine::App::current();
  const std::string v = app ? app->prefs().GetString(kAuthorizationKey) : std::string();
  return v == "granted" ? Authorization::Granted : v == "denied" ? Authorization::Denied : Authorization::NotAsked;
}

void NotificationManager::SetAuthorization(bool granted) {
  Engine::App* app = Engine::App::current();
  if (!app) return;
  // The answer has to be stored before ScheduleNotifications runs below, since that reads it back
  // from the preferences and would stop at an earlier refusal.
  app->prefs().SetString(kAuthorizationKey, granted ? "granted" : "denied");
  app->prefs().Save();
  Engine::Log::Info(std::string("NotificationManager: the player ") + (granted ? "allowed" : "refused") + " reminders");
  if (Engine::Object* d = _dialog.get()) Engine::Destroy(d);
  _dialog.Reset();
  if (granted) {
    ScheduleNotifications();
  } else if (Sdk::NotificationProvider* p = provider()) {
    p->CancelAllScheduled();
  }
}

namespace {
// The question, in the player's language (Japanese, else English).
struct PermissionTexts {
  const char* title;
  const char* body;
  const char* allow;
  const char* refuse;
};
PermissionTexts Texts() {
  if (Engine::Platform::systemLanguage() == Engine::SystemLanguage::Japanese)
    return {"通知", "毎日のリマインダーを受け取りますか？", "許可する", "許可しない"};
  return {"Reminders", "May Bay Line remind you once a day to play?", "Allow", "Don't allow"};
}
}  // namespace

void NotificationManager::RequestAuthorization() {
  // Asks only while there is no stored answer and no dialog is open, so repeated calls cannot
  // stack dialogs.
  if (authorization() != Authorization::NotAsked || _dialog.get()) return;
  if (Engine::Platform::answersItself() || !dialogParent) {
    Engine::Log::Info("NotificationManager.RequestAuthorization: nobody to ask here; asking next time");
    return;
  }
  namespace Build = Engine::UI::Build;
  namespace Shapes = Engine::UI::Shapes;
  using Engine::UI::UiRect;
  const PermissionTexts t = Texts();
  // A dim over the screen that takes touches, and a card with the question and two answers.
  Engine::Object* root = Build::Node(dialogParent, "NotificationPermission", UiRect::Fill());
  Build::AddImage(*root, {.color = {0, 0, 0, 0.5f}, .raycastTarget = true});
  Engine::Object* card = Build::Node(&root->transform(), "Card", {.size = {860, 560}});
  Build::AddImage(*card, {.sprite = Shapes::RoundedRect(48), .raycastTarget = true});
  const Engine::Color ink{0.13f, 0.15f, 0.2f, 1};
  Build::Text(&card->transform(), "Title", {.anchor = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, -50}, .size = {760, 80}},
              {.text = t.title, .size = 56, .color = ink});
  Build::Text(&card->transform(), "Body", {.anchor = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, -150}, .size = {760, 170}},
              {.text = t.body, .size = 40, .color = ink});
  // Builds one answer button, centred `x` units from the middle of the card's bottom edge. It
  // captures the locals by reference, which is fine because it is only called inside this
  // function.
  auto answer = [&](const char* name, const char* caption, float x, Engine::Color fill, Engine::Color text, bool granted) {
    Engine::Object* o = Build::Node(&card->transform(), name,
                                    {.anchor = {0.5f, 0}, .pivot = {0.5f, 0}, .position = {x, 50}, .size = {360, 120}});
    auto& face = Build::AddImage(*o, {.color = fill, .sprite = Shapes::RoundedRect(60), .raycastTarget = true});
    // The listener runs long after this function has returned, so it copies `granted` instead of
    // referring to it. It also holds `this`, so the manager has to outlive the dialog.
    Build::AddButton(*o, face).onClick.AddListener([this, granted] { SetAuthorization(granted); });
    Build::Text(&o->transform(), "Label", UiRect::Fill(), {.text = caption, .size = 42, .color = text});
  };
  // At 360 wide, the buttons centred on -195 and 195 span -375 to -15 and 15 to 375, leaving a gap
  // of 30 between them.
  answer("Refuse", t.refuse, -195, {0.9f, 0.91f, 0.94f, 1}, ink, false);
  answer("Allow", t.allow, 195, {0.16f, 0.42f, 0.93f, 1}, {1, 1, 1, 1}, true);
  _dialog = root;
  Engine::Log::Info("NotificationManager.RequestAuthorization: asking the player");
}

void NotificationManager::Update() {
  if (!fireWhileRunning) return;
  // Unscaled time keeps the checks going when the game's time scale is slowed or zero.
  _sinceFireCheck += Engine::Time::unscaledDeltaTime;
  if (_sinceFireCheck < kFireCheckSeconds) return;
  // Starting again from zero drops any excess, so one long frame leads to a single check and not a
  // burst of them.
  _sinceFireCheck = 0;
  FireDue();
}

void NotificationManager::FireDue() {
  // The cast also gives null when there is no provider at all, so this covers both cases.
  auto* local = dynamic_cast<Sdk::LocalNotificationProvider*>(provider());
  if (!local) return;  // a phone's own scheduler shows them
  if (!_notifier) _notifier = Sdk::MakeFreedesktopNotifier();
  local->FireDue(_notifier.get());
  // A click on a reminder shown by this run: the game is already open, so that is the response.
  if (std::optional<std::string> tapped = _notifier->WaitForTap(0)) {
    Engine::Log::Info("NotificationManager: the player clicked the reminder \"" + *tapped + "\"");
    local->Respond(*tapped);
  }
}

void NotificationManager::OnLaunchOrResume() { ScheduleNotifications(); }

void NotificationManager::OnApplicationPause(bool pause) {
  if (!pause) ScheduleNotifications();
}

Sdk::NotificationProvider* NotificationManager::provider() const {
  return _provider ? _provider.get() : Sdk::LocalNotificationProvider::Default().get();
}

std::optional<std::string> NotificationManager::GetRespondedNotificationId() const {
  Sdk::NotificationProvider* p = provider();
  return p ? p->GetLastRespondedIntent() : std::nullopt;
}

// An injected draw comes first and is used as returned, without a range check; then the app's
// generator; and without an app, a static one seeded once per process.
int NotificationManager::DrawSeconds() {
  if (_randomSeconds) return _randomSeconds();
  auto seconds = [](auto& g) { return Engine::RandomInt(g, 0, 59); };
  if (Engine::App* app = Engine::App::current()) return seconds(app->random());
  static std::mt19937 fallback(std::random_device{}());
  return seconds(fallback);
}

void NotificationManager::ScheduleNotifications() {
  if (authorization() == Authorization::Denied) {
    Engine::Log::Info("NotificationManager.ScheduleNotifications: the player refused reminders; none scheduled");
    return;
  }
  Sdk::NotificationProvider* p = provider();
  Data::User& user = Common::user();
  const Data::DateTime base = BaseDateTime();
  const Data::DateTime now = Data::DateTime::Now();
  const Data::DateTime today = Midnight(now);
  // Both ends of the range are midnights. If today is day 100 of the numbering, the horizon is day
  // 107.
  const Data::DateTime horizon = today.AddDays(kScheduleDays);
  int32_t days = user.notificationDays();
  Data::DateTime scheduledUntil = base.AddDays(days);
  // A schedule said to run past the coming week cannot come from this device's clock going
  // forward: the clock was set back or the record was edited. Waiting for that date would leave
  // the player without reminders for as long, so the week is scheduled afresh.
  if (scheduledUntil > horizon) {
    Engine::Log::Warning("NotificationManager.ScheduleNotifications notificationDays=" + std::to_string(days) +
                         " lies beyond the coming week; scheduling afresh");
    // Zero also makes this a first schedule, so the old reminders are cancelled below and the
    // fresh week does not duplicate them.
    days = 0;
    scheduledUntil = base;
  }
  const bool firstSchedule = days <= 0;
  if (firstSchedule && p) p->CancelAllScheduled();
  // A second pass on the same day ends here, because the first one moved the record up to the
  // horizon. On the next day the horizon is one day further and just one reminder is added.
  if (horizon <= scheduledUntil) return;  // the coming week is already covered

  user.SetNotificationDays(int32_t(WholeDays(base, horizon)));
  Common::SaveUserData();

  std::optional<MessageDataBundle> bundle;
  if (_localization) {
    if (auto json = _localization->LoadNotificationMessages()) bundle = MessageDataBundle::FromJson(*json);
  }
  if (!bundle) {
    Engine::Log::Warning("NotificationManager.ScheduleNotifications: no message bundle for \"" +
                         (_localization ? _localization->language() : std::string("?")) + "\"");
    return;
  }
  const std::vector<MessageData> messages = bundle->GetMessagesForScheduling(_remoteSettings);
  if (messages.empty()) {
    Engine::Log::Warning("NotificationManager.ScheduleNotifications: no messages to schedule");
    return;
  }
  const int64_t count = int64_t(messages.size());

  // Starts from the last covered day, or from today if the schedule has run out, so missed days
  // are not made up. With today at day 100, a record of 104 adds days 105 to 107, and a record of
  // 90 adds 101 to 107.
  Data::DateTime day = scheduledUntil > today ? scheduledUntil : today;
  // This is the index for `day` itself; the loop advances both before use. For group 3, five
  // messages and day 104 it is 107 % 5 = 2, so day 105 gets message 3, the same as (3 + 105) % 5.
  // The choice thus depends on the date and not on when the pass ran, as long as the message count
  // stays the same.
  int64_t index = (int64_t(user.userGroup()) + std::llabs(WholeDays(base, day))) % count;
  if (index < 0) index += count;  // an edited, negative user group
  const int hour = _remoteSettings ? _remoteSettings->notificationHour() : 18;
  const int minute = _remoteSettings ? _remoteSettings->notificationMinute() : 30;
  // Drawn once per pass, so its reminders share the same seconds. The defaults with a draw of 42
  // give 64800 + 1800 + 42 = 66642 seconds, or 18:30:42.
  const int64_t offsetSeconds = int64_t(hour) * 3600 + int64_t(minute) * 60 + DrawSeconds();
  const int64_t timeOfDayTicks = now.ticks() - today.ticks();

  bool firstPass = true;
  while (day < horizon) {
    day = day.AddDays(1);
    index = (index + 1) % count;
    const MessageData& message = messages[size_t(index)];
    // A new player's first reminder comes a full day after the first launch.
    const Data::DateTime fire = firstSchedule && firstPass ? Data::DateTime(day.ticks() + timeOfDayTicks)
                                                           : day.AddSeconds(double(offsetSeconds));
    firstPass = false;
    if (fire < now || !p) continue;
    Sdk::ScheduledNotification n;
    n.title = message.title();
    n.body = message.body();
    n.fireTime = ToLocal(fire);
    n.smallIcon = _iconName;
    // The message id travels with the notification, so a response can be traced back to its
    // message through GetRespondedNotificationId.
    n.intentData = message.id();
    n.channelId = _channelId;
    p->Schedule(n);
  }
}

}  // namespace Bayline::Notification
