// The bayline executable: plays in a window, or headless for tests and tools.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <string>

#include "play/game_info.h"
#include "app/levels_cli.h"
#include "app/notifications_cli.h"
#include "app/run.h"
#include "app/screens.h"
#include "engine/platform.h"

namespace {

// A seed is a whole number that fits 64 bits: "-1" or 20 nines must not wrap to 2^64-1.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
      uint64_t value = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // All three tests are needed: "12abc" parses as 12 but stops at the a, and twenty nines set
      // ec to out of range.
      if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return "the seed must be a whole number from 0 to 18446744073709551615, not \"" + text + "\"";
      // CLI11 takes an empty string from a validator as a pass, and other text as the error to
      // show.
      return {};
    },
    "SEED");

// A screen size: WIDTHxHEIGHT, each from 16 to 8192.
bool ParseSize(const std::string& text, int& w, int& h) {
  // The first x divides the text, so "1280x720" gives 1280 and 720, while "1280x720x2" fails
  // because the second number stops short of the end.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // w and h are written before the range is checked, so a caller must not use them when the result
  // is false.
  auto [e1, c1] = std::from_chars(text.data(), text.data() + x, w);
  auto [e2, c2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  return c1 == std::errc() && c2 == std::errc() && e1 == text.data() + x && e2 == text.data() + text.size() &&
         w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

const CLI::Validator kSize(
    [](std::string& text) -> std::string {
      int w = 0, h = 0;
      return ParseSize(text, w, h) ? "" : "the size must be WIDTHxHEIGHT, each from 16 to 8192, as 1280x720, not "" + text + """;
    },
    "WxH");

// For options whose empty value would later be read as "not given": an empty --events path, for
// example, would silently write no log.
const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string { return text.empty() ? "is empty; name a path or leave the option out" : ""; },
    "PATH");

// Declares the options and subcommands, parses the arguments, then runs one command and returns
// its exit status. The options are bound to local variables by reference, so those must live until
// parsing is done.
int Main(int argc, char** argv) {
  Bayline::ApplyGameInfo();
  CLI::App cli{"Bay Line: draw a line from each car to its parking spot."};
  Bayline::App::Options opt;
  bool version = false;
  cli.add_flag("--version", version, "Print the version and exit");
  cli.add_flag("--headless", opt.headless, "No window, no audio, fixed 1/60 s frames as fast as possible");
  cli.add_flag("--fixed-frames", opt.fixedFrames,
               "In a window: fixed 1/60 s frames as fast as possible, each frame that changed still drawn "
               "(as --headless steps, for long measured runs)");
  cli.add_option("--data-dir", opt.dataDir, "Data folder (default $XDG_DATA_HOME/bayline)")->check(kNotEmpty);
  cli.add_option("--lang", opt.lang, "Display language")->check(CLI::IsMember({"en", "ja", "cn"}));
  // Parsed into a plain number first and copied to opt.seed only if the option was given, so that
  // --seed 0 differs from no seed at all.
  uint64_t seed = 0;
  auto* seedOption =
      cli.add_option("--seed", seed, "Random seed (default: one from the system, logged for replay)")->check(kSeed);
  // 0 is allowed and runs no frames. Left out, the limit depends on the kind of run: a headless
  // game without --autoplay stops after 600.
  cli.add_option("--frames", opt.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG");
  cli.add_option("--autoplay", opt.autoplay, "Clear N levels by drawing their hint lines as touches")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--script", opt.script, "Replay timed pointer events (JSON lines)")->check(kNotEmpty);
  cli.add_option("--events", opt.events, "Write the game's events as JSON lines")->check(kNotEmpty);
  // Kept as text while parsing, and split into width and height afterwards.
  std::string size;
  cli.add_option("--size", size, "Window size in points, headless the screen in pixels (default 540x960)")->check(kSize);
  cli.add_flag("--thumbnails", opt.thumbnails, "Headless: write each level's thumbnail picture too (a window always does)");
  cli.add_option("--assets", opt.assets, "Play from this asset folder (default $BAYLINE_ASSETS, else the installed one)");
  std::string screens;
  // The help text is built from the same table that describes the screens, so a screen added there
  // is listed here too.
  for (const auto& s : Bayline::App::Screens()) screens += std::string("\n  ") + s.name + ": " + s.what;
  cli.add_option("--screen", opt.screen, "Open one screen directly on the current record:" + screens)->check(kNotEmpty);
  cli.add_option("--heap-log", opt.heapLog,
                 "Write the game's own heap (apart from the GL driver's) as a JSON line every second")
      ->check(kNotEmpty);
  // Only emptiness is checked here. The groups themselves are parsed when the session starts, and
  // a bad list ends the run there with status 2.
  cli.add_option("--ab", opt.ab, "A/B test groups of this run, e.g. TitleVersion_300,Undo_on,CoinReward_roulette")
      ->check(kNotEmpty);
  cli.add_option("--consent", opt.consent,
                 "Answer the consent question for this run (ask: show the dialog even if answered before)")
      ->check(CLI::IsMember({"ask", "granted", "denied"}));
  cli.add_flag("--offline", opt.offline, "The device reports no connection (ads, analytics and the game go offline)");

  // Authoring tools for level templates.
  Bayline::App::LevelsOptions levels;
  // validate and play fill the same LevelsOptions. One of them must be named, as `levels` alone is
  // an error.
  auto* levelsCmd = cli.add_subcommand("levels", "Level template tools");
  levelsCmd->require_subcommand(1);
  auto* validate = levelsCmd->add_subcommand("validate", "Check templates and clear each by drawing its hint lines");
  validate->add_option("files", levels.files, "Template files");
  validate->add_option("--bundle", levels.bundle, "Every template of this level bundle");
  auto* play = levelsCmd->add_subcommand("play", "Play one template (or a bundle) in a window");
  // This fills a list, so the parser lets several files through, and PlayLevels is what turns them
  // down with status 2.
  play->add_option("file", levels.files, "Template file");
  play->add_option("--bundle", levels.bundle, "Play this level bundle from its start");
  // The daily reminders outside the game.
  Bayline::App::NotificationsOptions reminders;
  auto* notifyCmd = cli.add_subcommand("notifications", "Daily reminders");
  notifyCmd->require_subcommand(1);
  auto* fireDue = notifyCmd->add_subcommand("fire-due", "Show the reminders that are due and take them off the schedule");
  // 0 makes fire-due return as soon as it has shown what is due.
  fireDue->add_option("--wait", reminders.waitSeconds, "Seconds to wait for a click that starts the game (0: none)")
      ->check(CLI::NonNegativeNumber);
  auto* listCmd = notifyCmd->add_subcommand("list", "Print the reminders still to come");
  auto* installTimer = notifyCmd->add_subcommand("install-timer", "Show reminders while the game is closed (systemd user timer)");
  auto* removeTimer = notifyCmd->add_subcommand("remove-timer", "Remove the systemd user timer");
  // fire-due passes this when it starts the game after a click, with the text it got from the
  // notifier.
  cli.add_option("--notification-response", opt.notificationResponse,
                 "The reminder (its id) whose click started the game");
  // The options above may also follow a subcommand: `bayline levels play FILE --headless`.
  for (CLI::App* sub : {levelsCmd, validate, play, notifyCmd, fireDue, listCmd, installTimer, removeTimer})
    sub->fallthrough();
  // On --help or a bad argument this macro returns from Main with CLI11's own status, so nothing
  // below it runs.
  CLI11_PARSE(cli, argc, argv);
  if (*seedOption) opt.seed = seed;
  // The result can be ignored because kSize has already accepted this text.
  if (!size.empty()) ParseSize(size, opt.width, opt.height);
  // Answered before the assets are looked for, so --version works without them.
  if (version) {
    std::printf("bayline %s\n", Engine::Platform::version.c_str());
    return 0;
  }
  // Comes before the commands are told apart, so the reminder commands also need an asset folder
  // and end with 2 without one.
  if (!Bayline::App::UseAssets(opt)) return 2;
  // The first command found in this order runs, and with no subcommand the game itself starts.
  if (validate->parsed()) return Bayline::App::ValidateLevels(levels, opt);
  if (play->parsed()) return Bayline::App::PlayLevels(levels, opt);
  if (fireDue->parsed()) return Bayline::App::FireDueNotifications(reminders, opt);
  if (listCmd->parsed()) return Bayline::App::ListNotifications(opt);
  if (installTimer->parsed()) return Bayline::App::InstallReminderTimer(opt);
  if (removeTimer->parsed()) return Bayline::App::RemoveReminderTimer(opt);
  return Bayline::App::Run(opt);
}

}  // namespace

// Main's early returns come back here too, so a page hears of a bad argument or missing assets.
// Once a browser session is running, BrowserFrame reports the status when it ends.
int main(int argc, char** argv) {
  int status = Main(argc, argv);
  // In the browser the frames go on after main() returns; else the page hears the status now.
  if (!Bayline::App::FramesGoOn()) Engine::Web::Exit(status);
  return status;
}
