// The bayline executable: plays in a window, or headless for tests and tools.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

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
  CLI11_PARSE(cli, argc, argv);
  if (version) {
    std::printf("bayline %s\n", Engine::Platform::version.c_str());
    return 0;
  }
  return Bayline::App::Run(opt);
}
