#pragma once
// Shared helpers of the audio tests: a scratch resource folder with generated clips, a log
// recorder and frame stepping until background loads are in.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/platform.h"

namespace audiotest {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag) {
    static int counter = 0;
    path = fs::temp_directory_path() /
           ("bl-audio-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

/// A 16-bit mono WAV of a quiet sine, `seconds` long.
inline void WriteWav(const fs::path& file, double seconds, int rate = 22050) {
  const uint32_t n = static_cast<uint32_t>(seconds * rate);
  std::string s = "RIFF";
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(36 + n * 2, 4);
  s += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  s += "data";
  put(n * 2, 4);
  for (uint32_t i = 0; i < n; ++i)
    put(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(i * 0.05))), 2);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << s;
}

/// Resources read from a scratch folder for the life of this object.
struct ScratchResources {
  TempDir dir{"res"};
  std::string previous = Engine::Resources::root();
  ScratchResources() { Engine::Resources::SetRoot(dir.path.string()); }
  ~ScratchResources() { Engine::Resources::SetRoot(previous); }
  void Clip(const std::string& name, double seconds) { WriteWav(dir.path / (name + ".wav"), seconds); }
  void Text(const std::string& relative, const std::string& content) {
    fs::create_directories((dir.path / relative).parent_path());
    std::ofstream(dir.path / relative) << content;
  }
};

/// Every log line written while it lives.
struct LogRecorder {
  std::vector<std::string> lines;
  int id;
  LogRecorder() {
    id = Engine::Log::AddListener([this](Engine::LogLevel, const std::string& m, const std::string&) {
      lines.push_back(m);
    });
  }
  ~LogRecorder() { Engine::Log::RemoveListener(id); }
  int Count(const std::string& text) const {
    int c = 0;
    for (auto& l : lines) c += l == text;
    return c;
  }
};

/// Steps frames of `dt` until `done` holds; background loads need wall time, so it sleeps a
/// little between frames. False after about five seconds.
inline bool StepUntil(Engine::App& app, const std::function<bool()>& done, float dt = 0) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (dt > 0)
      app.Frame(dt);
    else
      app.Frame(0);
  }
  return done();
}

}  // namespace audiotest
