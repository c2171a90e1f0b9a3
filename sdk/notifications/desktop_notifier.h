#pragma once
// Showing a reminder on the desktop now: the freedesktop notification service over the D-Bus
// session bus (GNOME, KDE, XFCE, dunst, mako...). Built on libdbus when the build found it;
// without it, or where no service answers, Show reports false and the log says so once.
#include <memory>
#include <optional>
#include <string>

#include "sdk/notifications/notification_provider.h"

namespace Sdk {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  /// Shows `n` at once, with a default action the player triggers by clicking it. False when no
  /// notification service took it.
  virtual bool Show(const ScheduledNotification& n) = 0;
  /// The intent of a notification shown here that the player clicked, waiting up to
  /// `timeoutMs` (0: only what already arrived). Nothing when none was clicked, or when every
  /// shown notification has been closed.
  virtual std::optional<std::string> WaitForTap(int timeoutMs) = 0;
  /// Notifications shown here that are still on screen (not closed, not clicked).
  virtual int open() const = 0;
};

/// The session bus's notification service (or a notifier that shows nothing when the build has
/// no libdbus).
std::unique_ptr<DesktopNotifier> MakeFreedesktopNotifier();

}  // namespace Sdk
