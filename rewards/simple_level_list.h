#pragma once
// A plain level list for the skin screen: a scrolling grid of numbered tiles, one for every
// finished level of the bundle and one for the next new level; a tap replays that level. The
// skin screen uses it while the full level selection with thumbnails is not registered.
#include <vector>

#include "rewards/skin_scene_manager.h"

namespace Engine::UI {
class Button;
class ScrollRect;
}  // namespace Engine::UI

namespace Bayline::Rewards {

inline constexpr const char* kSimpleLevelListPrefab = "Prefabs/SimpleLevelList";

class SimpleLevelList : public LevelSelectionView {
 public:
  Engine::Object* _rootObject = nullptr;
  Engine::RectTransform* _content = nullptr;
  Engine::UI::ScrollRect* _scroll = nullptr;

  void Init(SkinSceneManager* skinManager, const LevelBundle* levelBundle) override;
  void Show(int centerIndex, int levelCompleteCount, int totalLevelCount) override;
  void Hide() override;
  bool Visible() const override;

  void OnClickItem(int indexInBundle);
  void OnClickClose() {
    Hide();
    if (SkinSceneManager* m = _skinManager.get()) m->OnLevelSelectionClosed();
  }
  /// The tiles shown now, by level index.
  const std::vector<Engine::UI::Button*>& items() const { return _items; }

 private:
  Engine::Ref<SkinSceneManager> _skinManager;
  std::vector<Engine::UI::Button*> _items;
};

/// Registers kSimpleLevelListPrefab.
void RegisterSimpleLevelList();

}  // namespace Bayline::Rewards
