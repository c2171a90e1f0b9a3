#pragma once
// Where a test writes a picture for a person to look at: `dir` when given (a test's own
// BAYLINE_*_PNG variable), else a folder of this process under the temporary folder, so the
// several runs of one test executable that the test command starts side by side never write
// the same file.
#include <unistd.h>

#include <filesystem>
#include <string>

namespace TestSupport {

inline std::string PicturePath(const std::string& name, const char* dir = nullptr) {
  namespace fs = std::filesystem;
  fs::path folder = dir && *dir ? fs::path(dir) : fs::temp_directory_path() / ("bayline-pictures-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::create_directories(folder, ec);
  return (folder / name).string();
}

}  // namespace TestSupport
