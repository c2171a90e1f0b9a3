#pragma once
// The debug console's commands. Each one looks at a typed line (already trimmed) and either
// takes it (TryExecute returns true) or lets the next command in the manager's list see it.
// The descriptions are in Japanese, for the developers; the text before the colon is what one
// types.
#include <functional>
#include <string>

namespace Bayline {
class Level;
}

namespace Bayline::CommandDebug {

class DebugCommandManager;

/// A subclass answers through Output; it must not keep the manager past its own life (the
/// manager owns its commands).
class DebugCommand {
 public:
  virtual ~DebugCommand() = default;
  void SetManager(DebugCommandManager* manager) { manager_ = manager; }
  DebugCommandManager* manager() const { return manager_; }

  virtual std::string shortDescription() const = 0;
  /// True when the command recognised and handled the line.
  virtual bool TryExecute(const std::string& commandString) = 0;

 protected:
  void Output(const std::string& message);

 private:
  DebugCommandManager* manager_ = nullptr;
};

class AdIdCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "adid: 広告ID(IDFAやGAID)を表示"; }
  bool TryExecute(const std::string& line) override;
};

class MediationDebuggerCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "max: Mediation Debuggerを起動"; }
  bool TryExecute(const std::string& line) override;
};

class AllSkinCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "allskin: 全スキン解放"; }
  bool TryExecute(const std::string& line) override;
};

class LevelJumpCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "level [数字]: 数字のステージにジャンプする"; }
  bool TryExecute(const std::string& line) override;
};

class LevelBundleCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "bundle バンドル名: LevelBundleを切り替える。例えば6Aとか。"; }
  bool TryExecute(const std::string& line) override;
};

class LevelNameCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "name: 現在のステージのprefab名を表示"; }
  bool TryExecute(const std::string& line) override;
};

class AdCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "広告確率: ad P20.5 な感じ"; }
  bool TryExecute(const std::string& line) override;
};

class HelpCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "help: ヘルプを表示"; }
  bool TryExecute(const std::string& line) override;
};

class SaveDataDeleteCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "savedata delete:セーブデータ消す"; }
  bool TryExecute(const std::string& line) override;
};

class ItemHideCommand final : public DebugCommand {
 public:
  std::string shortDescription() const override { return "hideitems: コインと鍵を消す Hide items on this level"; }
  bool TryExecute(const std::string& line) override;
};

}  // namespace Bayline::CommandDebug
