#pragma once
// Where the player's files live: the application's persistent data folder.
#include <string>

namespace Quillon {

class SaveDataPathUtil {
 public:
  /// The persistent data folder as the engine reports it (Engine::Platform::dataPath), or the
  /// platform default when none was set.
  static std::string GetFolderPath();
  /// The folder joined with `relativePath` by a "/".
  static std::string MakeFullPath(const std::string& relativePath);
};

}  // namespace Quillon
