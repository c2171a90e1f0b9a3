/*
 * Carries out the lines typed into the debug console. Each command compares the whole line or its
 * prefix, returns false to pass it on, and otherwise acts on the player's record, the play screen
 * or a service. Replies go through Output to the manager, or to the log when a command has none.
 * Commands that change the record save it themselves, and the play screen is looked up afresh for
 * each line instead of being stored.
 */
#include "debug/debug_command.h"

#include <charconv>
#include <regex>

#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "data/reward.h"
#include "debug/debug_command_manager.h"
#include "engine/core.h"
#include "level/item.h"
#include "level/level.h"
#include "services/remote_settings.h"

namespace Bayline::CommandDebug {

namespace {
// Null when there is no manager, no finder is installed or the finder has no screen, so callers
// must test the result.
IPlayScreen* FindPlayScreen(const DebugCommandManager* m) {
  return m && m->findPlayScreen ? m->findPlayScreen() : nullptr;
}

// Searching backwards from position 0 can match at the start alone, so the rest of the line is not
// scanned.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

void DebugCommand::Output(const std::string& message) {
  if (manager_)
    manager_->Output(message);
  else
    Engine::Log::Info(message);
}

bool AdIdCommand::TryExecute(const std::string& line) {
  if (line != "adid" && line != "idfa" && line != "gaid") return false;
  DebugCommandManager* m = manager();
  // The line is recognised by now, so it counts as handled even when nobody can supply the id;
  // false would send it on to the other commands.
  if (!m || !m->requestAdvertisingId) return true;
  // The answer may come after the console is gone: it then goes to the log only.
  Engine::Ref<DebugCommandManager> alive(m);
  m->requestAdvertisingId([alive](const std::string& id) {
    if (auto* live = alive.get())
      live->Output(id);
    else
      Engine::Log::Info(id);
  });
  return true;
}

bool MediationDebuggerCommand::TryExecute(const std::string& line) {
  if (line != "max" && line != "mediation") return false;
  if (manager() && manager()->showMediationDebugger) manager()->showMediationDebugger();
  return true;
}

bool AllSkinCommand::TryExecute(const std::string& line) {
  if (line != "allskin") return false;
  Data::User& user = Common::user();
  for (int32_t id : Const::reward().EnumerateAllCarSkinId()) user.CompleteCarSkin(id);
  Common::SaveUserData();
  Output("全ての車を追加しました");
  return true;
}

bool LevelJumpCommand::TryExecute(const std::string& line) {
  IPlayScreen* screen = FindPlayScreen(manager());
  if (!screen) {
    // Without a play screen every line stops here, so the commands after this one never run.
    Engine::Log::Warning("Bayline.Game.Managerが見つからなかった");
    return true;
  }
  // Both patterns need at least one digit and allow the space to be left out: "level 12",
  // "level12" and "l12" all give "12". A bare "level" matches neither and is left for
  // LevelNameCommand.
  static const std::regex kLevel(R"(^level\s*(\d+)$)");
  static const std::regex kShort(R"(^l\s*(\d+)$)");
  std::smatch match;
  std::string digits;
  if (std::regex_match(line, match, kLevel) || std::regex_match(line, match, kShort))
    digits = match[1].str();
  else if (line != "l")
    return false;
  // Empty digits can mean just one thing here, the bare "l", which moves on to the next level.
  if (digits.empty()) {
    screen->JumpToNextLevelForDebug();
    return true;
  }
  int32_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The pattern admits any number of digits, so a value past int32 such as 2147483648 ends here
  // with a warning, and no jump is made.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    Engine::Log::Warning("ステージ数のパースに失敗: " + digits);
    return true;
  }
  screen->JumpToLevelForDebug(n);
  return true;
}

bool LevelBundleCommand::TryExecute(const std::string& line) {
  if (!StartsWith(line, "bundle ")) return false;
  // Skips the seven characters of "bundle ", so "bundle 6A" stores "6A". The name goes into the
  // record before the screen is told to apply the change.
  Common::user().InitializeLevelBundleName(line.substr(7));
  Common::SaveUserData();
  if (IPlayScreen* screen = FindPlayScreen(manager())) screen->ApplyLevelBundleChangeForDebug();
  return true;
}

bool LevelNameCommand::TryExecute(const std::string& line) {
  if (line != "name" && line != "level") return false;
  IPlayScreen* screen = FindPlayScreen(manager());
  // With no screen or no level nothing is printed, yet the line still counts as handled.
  if (Level* level = screen ? screen->level() : nullptr) Output(level->gameObject().name());
  return true;
}

bool AdCommand::TryExecute(const std::string& line) {
  // The trailing space in the prefix keeps "adid" from being taken as an ad setting.
  if (!StartsWith(line, "ad ")) return false;
  const std::string option = line.substr(3);
  if (Core::instance && Core::instance->remoteSettings) Core::instance->remoteSettings->SetInterstitialSetting(option);
  Output("広告設定を変更しました: " + option);
  return true;
}

bool HelpCommand::TryExecute(const std::string& line) {
  if (line != "help") return false;
  std::string text = "コマンドを打って改行で実行";
  if (DebugCommandManager* m = manager())
    for (const auto& command : m->commands()) text += "\n" + command->shortDescription();
  Output(text);
  return true;
}

bool SaveDataDeleteCommand::TryExecute(const std::string& line) {
  if (line != "savedata delete") return false;
  Common::DeleteUserData();
  Output("消しました。再起動してください。");
  return true;
}

bool ItemHideCommand::TryExecute(const std::string& line) {
  if (line != "hideitems") return false;
  IPlayScreen* screen = FindPlayScreen(manager());
  Level* level = screen ? screen->level() : nullptr;
  if (!level) {
    Engine::Log::Error("レベルが見つかりません");
    return false;
  }
  // Switches off each item's parent object, so whatever else hangs under that parent disappears
  // too; an item without a parent is left as it is.
  for (Item* item : level->items())
    if (item)
      if (Engine::Transform* parent = item->transform().parent()) parent->gameObject().SetActive(false);
  return true;
}

}  // namespace Bayline::CommandDebug
