// org.freedesktop.Notifications over libdbus, without a main loop: Show is one blocking method
// call (a few milliseconds on a live bus), and the clicks arrive as ActionInvoked signals that
// WaitForTap reads off the connection. The connection is private to the notifier, so the game's
// other users of the bus (none today) never see these messages.
#include <algorithm>
#include <map>

#include "engine/core.h"
#include "sdk/notifications/desktop_notifier.h"

#if BAYLINE_HAVE_DBUS
#include <dbus/dbus.h>
#endif

namespace Sdk {

namespace {
// One line per run about a desktop without a notification service, however many reminders.
Engine::RunValue<bool> g_toldNoService;

// Shared by a failed connection, a failed call and the build without D-Bus, so whichever comes
// first writes the warning and the later ones stay silent.
void TellNoServiceOnce(const std::string& why) {
  if (g_toldNoService.value) return;
  g_toldNoService.value = true;
  Engine::Log::Warning("Notifications: no desktop notification service (" + why +
                       "); reminders stay in the schedule file and show nowhere");
}

#if BAYLINE_HAVE_DBUS
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// An upper bound on how long Show can hold up its caller when the service does not answer.
constexpr int kCallTimeoutMs = 3000;

// The bus is first contacted by Show, and signals are read only inside the calls below, on the
// caller's thread. What links a later click to its reminder is shown_, filled by Show and emptied
// by Read.
class FreedesktopNotifier final : public DesktopNotifier {
 public:
  // A private connection belongs to its creator: libdbus requires it to be closed before the last
  // reference is dropped.
  ~FreedesktopNotifier() override {
    if (conn_) {
      dbus_connection_close(conn_);
      dbus_connection_unref(conn_);
    }
  }

  bool Show(const ScheduledNotification& n) override {
    if (!Connect()) return false;
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kInterface, "Notify");
    if (!call) return false;
    const char* app = "Bay Line";
    // Zero asks for a new notification rather than replacing one already on screen.
    dbus_uint32_t replaces = 0;
    const char* icon = "applications-games";
    const char* summary = n.title.c_str();
    const char* body = n.body.c_str();
    // -1 leaves the display time to the service's own settings.
    dbus_int32_t expire = -1;
    DBusMessageIter args, array, dict;
    // The arguments must be appended in the order and with the types of the Notify signature,
    // since the service sees only the message built here.
    dbus_message_iter_init_append(call, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    // One action, "default": what a click on the notification's body triggers.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &array);
    const char* key = "default";
    const char* label = "Play";
    dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &key);
    dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &label);
    dbus_message_iter_close_container(&args, &array);
    // No hints are sent, but the signature still demands the dictionary, so an empty one is opened
    // and closed.
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    dbus_message_iter_close_container(&args, &dict);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);

    DBusError err;
    dbus_error_init(&err);
    // Blocks until the reply, an error or the timeout. Signals that arrive meanwhile stay queued
    // on the connection for WaitForTap.
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(conn_, call, kCallTimeoutMs, &err);
    dbus_message_unref(call);
    if (!reply) {
      TellNoServiceOnce(err.message ? err.message : "no reply");
      dbus_error_free(&err);
      return false;
    }
    dbus_uint32_t id = 0;
    // An unreadable reply leaves id at 0: the reminder still counts as shown, but is not tracked,
    // so no click can be matched to it.
    if (!dbus_message_get_args(reply, &err, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) dbus_error_free(&err);
    dbus_message_unref(reply);
    if (id != 0) shown_[id] = n.intentData;
    Engine::Log::Info("Notifications: shown \"" + n.title + "\" (" + n.intentData + ")");
    return true;
  }

  // Drains the queued messages first, then waits on the socket in steps of at most 500 ms. With
  // timeoutMs 1200 the steps are 500, 500 and 200. A step is counted in full even if data ends it
  // early, so the steps never add up to more than timeoutMs.
  std::optional<std::string> WaitForTap(int timeoutMs) override {
    if (!conn_ || shown_.empty()) return std::nullopt;
    for (int waited = 0;;) {
      while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
        std::optional<std::string> tapped = Read(m);
        dbus_message_unref(m);
        if (tapped) return tapped;
      }
      // Checked again after draining, because a close signal just read may have removed the last
      // entry.
      if (shown_.empty() || waited >= timeoutMs) return std::nullopt;
      const int step = std::min(500, timeoutMs - waited);
      if (!dbus_connection_read_write(conn_, step)) return std::nullopt;  // the bus went away
      waited += step;
    }
  }

  int open() const override { return int(shown_.size()); }

 private:
  // A failed connection is remembered and not tried again by this object, whereas a failed Notify
  // call leaves the connection in place for the next Show.
  bool Connect() {
    if (conn_) return true;
    if (failed_) return false;
    DBusError err;
    dbus_error_init(&err);
    conn_ = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    if (!conn_) {
      failed_ = true;
      TellNoServiceOnce(err.message ? err.message : "no session bus");
      dbus_error_free(&err);
      return false;
    }
    // Connections from dbus_bus_get_private end the process on disconnect by default; without this
    // line a stopped session bus would take the game down.
    dbus_connection_set_exit_on_disconnect(conn_, false);
    // Passing err makes libdbus wait for the bus's answer. A refusal is cleared and the connection
    // is kept for showing.
    dbus_bus_add_match(conn_, "type='signal',interface='org.freedesktop.Notifications'", &err);
    if (dbus_error_is_set(&err)) dbus_error_free(&err);
    return true;
  }

  // A click gives the notification's intent; a close forgets it.
  std::optional<std::string> Read(DBusMessage* m) {
    DBusError err;
    dbus_error_init(&err);
    dbus_uint32_t id = 0;
    if (dbus_message_is_signal(m, kInterface, "ActionInvoked")) {
      const char* key = nullptr;
      if (!dbus_message_get_args(m, &err, DBUS_TYPE_UINT32, &id, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID)) {
        dbus_error_free(&err);
        return std::nullopt;
      }
      // The match rule names no sender or id, so signals about other programs' notifications can
      // arrive too; an id not in shown_ is ignored.
      auto it = shown_.find(id);
      if (it == shown_.end()) return std::nullopt;
      std::string intent = it->second;
      // Removed at the click, so one notification yields its intent once; a close signal that
      // follows for the same id then erases nothing.
      shown_.erase(it);
      return intent;
    }
    if (dbus_message_is_signal(m, kInterface, "NotificationClosed")) {
      dbus_uint32_t reason = 0;
      if (dbus_message_get_args(m, &err, DBUS_TYPE_UINT32, &id, DBUS_TYPE_UINT32, &reason, DBUS_TYPE_INVALID))
        shown_.erase(id);
      else
        dbus_error_free(&err);
    }
    return std::nullopt;
  }

  // Null until Connect succeeds; owned here and released in the destructor.
  DBusConnection* conn_ = nullptr;
  bool failed_ = false;
  // Intent by the id the service assigned, for notifications neither clicked nor closed as far as
  // the signals read so far tell.
  std::map<dbus_uint32_t, std::string> shown_;
};
#else
// Keeps the same class name, so the factory below compiles unchanged in both builds.
class FreedesktopNotifier final : public DesktopNotifier {
 public:
  bool Show(const ScheduledNotification&) override {
    TellNoServiceOnce("this build has no D-Bus support; install libdbus-1-dev and build again");
    return false;
  }
  // Returns at once whatever the timeout, as nothing can have been shown.
  std::optional<std::string> WaitForTap(int) override { return std::nullopt; }
  int open() const override { return 0; }
};
#endif
}  // namespace

std::unique_ptr<DesktopNotifier> MakeFreedesktopNotifier() { return std::make_unique<FreedesktopNotifier>(); }

}  // namespace Sdk
