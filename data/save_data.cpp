#include "data/save_data.h"

#include <nlohmann/json.hpp>

#include "data/save_data_path_util.h"
#include "engine/core.h"

namespace Merrow::Stowage {

std::string SaveData<>::GeneratePathByPersistent(const std::string& fileName) {
  return Quillon::SaveDataPathUtil::MakeFullPath(fileName);
}

std::string SaveData<>::ToJsonText(const JsonWriter& write) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  write(j);
  // Text that is not valid UTF-8 (a hostile level name, say) is written with replacement
  // characters rather than failing the whole save.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool SaveData<>::ParseInto(std::string_view text, const Engine::BoundedJson::Limits& limits, const JsonReader& read,
                           std::string* error) {
  try {
    nlohmann::ordered_json j;
    std::string why;
    if (!Engine::BoundedJson::Parse(text, limits, j, &why)) throw std::runtime_error("the record " + why);
    if (!j.is_object()) throw std::runtime_error("the top level is not a JSON object");
    read(j);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool SaveData<>::SaveText(std::string json, const std::string& path, Quillon::FileWriter& fileWriter) {
  Engine::Log::Info("save json text:" + json);
  fileWriter.SaveAsync(path, std::string_view(json), [](const Quillon::MaybeError& error) {
    if (error) Engine::Log::Error(error->message);
  });
  return true;
}

void SaveData<>::LoadText(const std::string& path, size_t maxBytes,
                          const std::function<bool(std::string_view, std::string*)>& accept) {
  namespace AF = Engine::AtomicFile;
  const bool exists = AF::Exists(path);
  if (!exists && !AF::Exists(path + ".tmp") && !AF::Exists(path + ".bak")) {
    Engine::Log::Error("ファイルが存在しません");
    return;
  }
  if (!exists) Engine::Log::Error("ファイルが存在しません");
  std::string keptAside;
  auto source = AF::Load(
      path,
      [&](const std::string& raw) {
        std::string_view text(raw);
        if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        // The start of the text is enough to tell records apart; a hostile megabyte is not logged.
        constexpr size_t kLogged = 4096;
        Engine::Log::Info("read complete: " + std::string(text.substr(0, kLogged)) +
                          (text.size() > kLogged ? "... (" + std::to_string(text.size()) + " bytes)" : ""));
        std::string error;
        if (accept(text, &error)) return true;
        Engine::Log::Exception("SaveData.Load " + path + ": " + error);
        return false;
      },
      &keptAside, maxBytes);
  if (!keptAside.empty())
    Engine::Log::Warning("SaveData.Load unreadable file " + path + " was kept aside as " + keptAside);
  else if (exists && source != AF::Source::Primary)
    Engine::Log::Error("SaveData.Load could not read " + path + " or keep it aside");
}

bool SaveData<>::Delete(const std::string& path) {
  // The temporary file and the last good copy go too: left behind, they would bring the
  // deleted record back on the next load.
  Engine::AtomicFile::Remove(path + ".tmp");
  Engine::AtomicFile::Remove(path + ".bak");
  Engine::AtomicFile::Remove(path);
  return !Engine::AtomicFile::Exists(path);
}

}  // namespace Merrow::Stowage
