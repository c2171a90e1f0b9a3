#include "common/common.h"

#include <memory>

#include "data/level_result.h"
#include "data/save_data_path_util.h"
#include "engine/core.h"
#include "engine/platform.h"

namespace Bayline {
namespace {
// Read from the data folder of the run that asks first; the next run reads it again.
std::unique_ptr<Merrow::Stowage::SaveData<Data::User>>& Container() {
  static Engine::RunValue<std::unique_ptr<Merrow::Stowage::SaveData<Data::User>>> c;
  return c.value;
}
}  // namespace

Merrow::Stowage::SaveData<Data::User>& Common::savedUserData() {
  auto& c = Container();
  if (!c) {
    c = std::make_unique<Merrow::Stowage::SaveData<Data::User>>(
        Merrow::Stowage::SaveData<>::GeneratePathByPersistent(Data::User::kFileName));
  }
  return *c;
}

Data::User& Common::user() { return savedUserData().data(); }

namespace {
Engine::RunValue<Quillon::FileWriter*> g_fileWriter;
}

void Common::SetFileWriter(Quillon::FileWriter* fileWriter) { g_fileWriter.value = fileWriter; }

bool Common::SaveUserData(bool onlyWhenDateChange) {
  if (!g_fileWriter.value) return false;
  // The whole local date decides (in SaveUserRecord), not the day of the month alone.
  return Data::SaveUserRecord(savedUserData(), *g_fileWriter.value, onlyWhenDateChange);
}

bool Common::IsDevelopment() {
  return Engine::Platform::identifier.find("dev") != std::string::npos || Engine::Platform::isEditor;
}

void Common::DeleteUserData() {
  savedUserData().DeleteAndClear();
  if (Engine::App* app = Engine::App::current()) {
    app->prefs().DeleteAll();
    app->prefs().Save();
  }
  Data::LevelResult::DeleteFile();
}

void Common::ResetForTests() { Container().reset(); }

}  // namespace Bayline
