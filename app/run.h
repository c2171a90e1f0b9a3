#pragma once
// What the executable runs, separated from argument parsing so tests can call it.
#include <cstdint>
#include <optional>
#include <string>

namespace Bayline::App {

struct Options {
  bool headless = false;
  bool fixedFrames = false;  // a window: fixed 1/60 s frames as fast as possible (headless always has them)
  std::string dataDir;
  std::string lang;
  std::optional<uint64_t> seed;  // none: drawn from the system's entropy and logged
  int frames = -1;  // -1: until the window closes (headless: 600)
  std::string screenshot;
  int autoplay = 0;     // levels to clear by drawing their hint lines (0: none)
  std::string script;   // timed pointer events to replay
  std::string events;   // where the game's event log goes
  int width = 0, height = 0;  // --size: the window's size in points, headless the screen's in pixels (0: 540 x 960)
  std::string assets;   // the asset folder to play from (empty: $BAYLINE_ASSETS, else the default)
  std::string screen;   // a screen opened directly (app/screens.h); empty: the game as it starts
  std::string ab;       // A/B test groups of this run, "Name_option,..." (empty: the player's)
  bool thumbnails = false;  // headless: write the level-end thumbnails too (a window always does)
  std::string notificationResponse;  // the reminder whose click started the game
  std::string consent;  // "ask", "granted", "denied"; empty: as the player answers
  bool offline = false;  // the platform reports no connection
  std::string heapLog;  // where a line of heap figures goes every second (app/heap_usage.h)
};

/// Sets the screen's size for a headless run (--size, else 540 x 960), with its screen area.
void ApplyHeadlessScreen(const Options& options);

/// Points the game at its assets: `options.assets`, else $BAYLINE_ASSETS, else the installed
/// or source-tree folder. False, with a line on stderr, when the folder holds no assets.
bool UseAssets(const Options& options);

int Run(const Options& options);

/// True once Run has handed the game to the browser's frame loop, which goes on after main()
/// returns and reports the exit status itself. Always false on the desktop.
bool FramesGoOn();

/// The run's seed: --seed N, or a fresh one from the system's entropy, logged once so the run
/// can be replayed with --seed N.
uint64_t ResolveSeed(const Options& options);

/// Sends the game's event log to --events FILE while it lives (nothing without the option).
class EventLogFile {
 public:
  /// False (and an error logged) when the file cannot be written.
  bool Open(const std::string& path);
  ~EventLogFile();

 private:
  bool attached_ = false;
};

}  // namespace Bayline::App
