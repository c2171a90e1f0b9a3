// The bayline executable: plays in a window, or headless for tests and tools.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "app/levels_cli.h"
#include "app/run.h"
#include "engine/platform/platform.h"

int main(int argc, char** argv) {
  CLI::App cli{"Bay Line: draw a line from each car to its parking spot."};
  Bayline::App::Options opt;
  bool version = false;
  cli.add_flag("--version", version, "Print the version and exit");
  cli.add_flag("--headless", opt.headless, "No window, no audio, fixed 1/60 s frames as fast as possible");
  cli.add_option("--data-dir", opt.dataDir, "Data folder (default $XDG_DATA_HOME/bayline)");
  cli.add_option("--lang", opt.lang, "Display language")->check(CLI::IsMember({"en", "ja", "cn"}));
  cli.add_option("--seed", opt.seed, "Random seed");
  cli.add_option("--frames", opt.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--screenshot", opt.screenshot, "Save the last frame as a PNG");
  cli.add_option("--autoplay", opt.autoplay, "Clear N levels by drawing their hint lines as touches")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--script", opt.script, "Replay timed pointer events (JSON lines)");
  cli.add_option("--events", opt.events, "Write the game's events as JSON lines");
  cli.add_option("--assets", opt.assets, "Play from this asset folder (default $BAYLINE_ASSETS, else the installed one)");

  // Authoring tools for level templates.
  Bayline::App::LevelsOptions levels;
  auto* levelsCmd = cli.add_subcommand("levels", "Level template tools");
  levelsCmd->require_subcommand(1);
  auto* validate = levelsCmd->add_subcommand("validate", "Check templates and clear each by drawing its hint lines");
  validate->add_option("files", levels.files, "Template files");
  validate->add_option("--bundle", levels.bundle, "Every template of this level bundle");
  auto* play = levelsCmd->add_subcommand("play", "Play one template (or a bundle) in a window");
  play->add_option("file", levels.files, "Template file");
  play->add_option("--bundle", levels.bundle, "Play this level bundle from its start");
  CLI11_PARSE(cli, argc, argv);
  if (version) {
    std::printf("bayline %s\n", Engine::Platform::version.c_str());
    return 0;
  }
  if (!Bayline::App::UseAssets(opt)) return 2;
  if (validate->parsed()) return Bayline::App::ValidateLevels(levels, opt);
  if (play->parsed()) return Bayline::App::PlayLevels(levels, opt);
  return Bayline::App::Run(opt);
}
