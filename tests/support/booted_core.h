#pragma once
// A test's own data folder and a booted core on it, as the executable boots: headless, quiet,
// a fresh player record. Tests run in parallel processes, so the folder carries the pid and the
// test's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "data/file_writer.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "common/common.h"
#include "core/core.h"
#include "play/game_info.h"

namespace TestSupport {

class BootedCore {
 public:
  /// Makes the folder (emptied) and points the platform at it.
  explicit BootedCore(const std::string& prefix) {
    dir = (std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name()))
              .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Bayline::ApplyGameInfo();
    Engine::Platform::headless = true;
    Engine::Platform::dataPath = dir;
    Engine::Log::SetEchoEnabled(false);
  }
  ~BootedCore() {
    Shutdown();
    std::filesystem::remove_all(dir);
  }

  /// A new app on the folder and the core booted in it; nullptr if the boot failed.
  Bayline::Core* Boot(uint64_t seed = 0) {
    Bayline::Common::ResetForTests();
    Engine::AppSettings s;
    s.dataPath = dir;
    s.seed = seed;
    app = std::make_unique<Engine::App>(s);
    return Bayline::Core::InitBeforeSceneLoad();
  }
  /// Lets queued saves land, then ends the app (the player record is read again on the next boot).
  void Shutdown() {
    if (Bayline::Core::instance && Bayline::Core::instance->fileWriter) Bayline::Core::instance->fileWriter->Flush();
    app.reset();
    Bayline::Common::ResetForTests();
  }

  std::string dir;
  std::unique_ptr<Engine::App> app;
};

}  // namespace TestSupport
