/*
 * Joins file names onto the data folder: "/d" and "/d/" both turn "a.json" into "/d/a.json", while
 * an empty folder leaves the name as it was given.
 */
#include "data/save_data_path_util.h"

#include "engine/platform.h"

namespace Quillon {

std::string SaveDataPathUtil::GetFolderPath() {
  if (!Engine::Platform::dataPath.empty()) return Engine::Platform::dataPath;
  return Engine::Platform::DefaultDataPath();
}

std::string SaveDataPathUtil::MakeFullPath(const std::string& relativePath) {
  std::string folder = GetFolderPath();
  if (folder.empty()) return relativePath;
  if (folder.back() == '/') return folder + relativePath;
  return folder + "/" + relativePath;
}

}  // namespace Quillon
