#pragma once
// What the executable runs, separated from argument parsing so tests can call it.
#include <cstdint>
#include <string>

namespace Bayline::App {

struct Options {
  bool headless = false;
  std::string dataDir;
  std::string lang;
  uint64_t seed = 0;
  int frames = -1;  // -1: until the window closes (headless: 600)
  std::string screenshot;
};

int Run(const Options& options);

}  // namespace Bayline::App
