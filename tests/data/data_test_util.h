/*
 * Gives a test two scope guards over process-wide state, plus helpers that read and write files as
 * raw bytes. The folder guard redirects the platform's data path, so code that builds its paths
 * from it works in a private folder until the guard is destroyed. The log guard mutes the echo and
 * collects lines through a listener, so a test must create it before the action whose messages it
 * checks.
 */
#pragma once
// Shared by the player-data tests: a private data folder and a log recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace DataTest {

/// Points the persistent data folder at a fresh temporary folder for the test's lifetime.
class TempDataDir {
 public:
  TempDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bl-data-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, NUL-terminated buffer, because it replaces the trailing X
    // characters in place with the name it chose.
    buf.push_back('\0');
    char* made = ::mkdtemp(buf.data());
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "";
    previous_ = Engine::Platform::dataPath;
    Engine::Platform::dataPath = path_;
  }
  ~TempDataDir() {
    Engine::Platform::dataPath = previous_;
    // The error_code overload reports a failed removal here instead of throwing, which would end
    // the process from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  /// Names of the files in the folder, sorted.
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
  std::string previous_;
};

/// Records every log line while alive; keeps stderr quiet.
class LogCapture {
 public:
  struct Line {
    Engine::LogLevel level;
    std::string message;
  };
  LogCapture() {
    Engine::Log::SetEchoEnabled(false);
    // The listener holds this object's address, so a capture must stay where it was built until
    // the destructor removes the listener.
    id_ = Engine::Log::AddListener([this](Engine::LogLevel level, const std::string& message, const std::string&) {
      lines.push_back({level, message});
    });
  }
  ~LogCapture() {
    Engine::Log::RemoveListener(id_);
    Engine::Log::SetEchoEnabled(true);
  }
  bool Has(Engine::LogLevel level, const std::string& part) const {
    for (auto& l : lines)
      if (l.level == level && l.message.find(part) != std::string::npos) return true;
    return false;
  }
  bool Has(const std::string& part) const {
    for (auto& l : lines)
      if (l.message.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<Line> lines;

 private:
  int id_ = 0;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}
inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace DataTest
