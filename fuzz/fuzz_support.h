#pragma once
// What the loader fuzz targets share: quiet logs, and a scratch folder for loaders that read a
// file rather than text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"

namespace Fuzz {

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

/// Silences the log once (every rejected input would print a line).
inline void Quiet() {
  static bool done = [] {
    Engine::Log::SetEchoEnabled(false);
    return true;
  }();
  (void)done;
}

/// This process's scratch folder, emptied for every input so kept-aside copies do not pile up.
inline const std::string& FreshScratch() {
  static const std::string dir =
      (std::filesystem::temp_directory_path() / ("bayline-fuzz-" + std::to_string(::getpid()))).string();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

/// Writes the input as `name` in a fresh scratch folder and returns its path.
inline std::string PutInput(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = FreshScratch() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

/// Stops the run: a property of the loader that must hold for every input does not.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace Fuzz
