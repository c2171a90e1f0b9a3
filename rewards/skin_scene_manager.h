#pragma once
// The skin screen: every car skin of the catalogue in pages of cells, one reward kind after the
// other (common and rare coin skins, surprise skins, key skins). Owned skins show their model and
// are chosen with a tap; on the coin pages a footer button buys a random locked skin of the kind
// after a highlight roulette over the locked cells. A large preview shows the chosen car. The
// screen also holds the vibration switch, the key counter and the way into the level selection.
//
// The play screen opens it through the scene stack ("SkinScene") and calls Show, then maybe
// OpenLevelSelection, then Prepare; Prepare's callback runs once when the screen closes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "engine/core.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "data/level_result.h"
#include "data/reward.h"
#include "rewards/reward_scenes.h"

namespace Engine {
class Canvas;
class SceneFiles;
class RenderTexture;
class RectTransform;
namespace UI {
class Button;
class Graphic;
class Image;
class RawImage;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline {

class CarSkin;
class KeyCounter;
class LevelBundle;
class SkinSceneManager;
class VibrationButton;

/// What the skin screen needs of the level selection. The selection derives from this; the
/// screen creates it once from "Prefabs/LevelSelection252".
class LevelSelectionView : public Engine::Component {
 public:
  /// The player's level results by level template name.
  using LevelResults = std::map<std::string, Data::LevelResultItem>;
  /// `itemType` picks the item style (clamped); `results` outlives the selection.
  virtual void Init(SkinSceneManager* skinManager, int itemType, const LevelBundle* levelBundle,
                    const LevelResults* results) = 0;
  virtual void Show(int centerIndex, int levelCompleteCount, int totalLevelCount) = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
};

/// One cell of the grid.
class SkinCell : public Engine::Component {
 public:
  // Set by the screen's layout.
  Engine::Transform* _skinRoot = nullptr;           // parent of the cell's model (on its stage)
  Engine::Object* _unlockedRoot = nullptr;          // the locked face
  Engine::UI::Image* _unlockedBackground = nullptr; // tinted during the roulette
  Engine::Object* _completedRoot = nullptr;         // "owned" mark
  Engine::Object* _usedRoot = nullptr;              // "in use" mark
  Engine::UI::Image* _flash = nullptr;
  Engine::Object* _modelImage = nullptr;            // the picture of the model
  SkinSceneManager* _manager = nullptr;

  static constexpr Engine::Color kHighlight{1, 0.5019608f, 0, 1};
  static constexpr Engine::Color kNormal{1, 1, 1, 1};

  void Prepare(SkinSceneManager* manager, int32_t skinId, CarSkin* skinTemplate, Data::Reward::Type rewardType,
               int32_t index);
  void UpdateState();
  /// Unlocks the cell when it shows `id`: its state is brought up to date. False otherwise.
  bool TryUnlock(int32_t id);
  bool HasSkin() const;
  int32_t GetSkinId() const { return _skinId; }
  void GenerateCar();
  void ToUnlockDefault();
  void ToUnlockWillOpen();
  void OnClick();

  Data::Reward::Type rewardType = Data::Reward::Type::CoinCommon;
  int32_t index = 0;
  Engine::Object* model() const { return _skin.get(); }

 private:
  CarSkin* _template = nullptr;
  Engine::Ref<Engine::Object> _skin;
  int32_t _skinId = 0;
};

class SkinSceneManager : public Engine::Component, public ISkinScreen {
 public:
  using CompleteDelegate = std::function<void()>;
  static constexpr int32_t kNoSelection = -2147483647 - 1;

  struct Content {
    Data::Reward::Type rewardType = Data::Reward::Type::CoinCommon;
    int32_t index = 0;  // position in its kind's list
    int32_t skinId = 0;
    CarSkin* skin = nullptr;  // the template when the player owns the skin
  };

  // Set by the screen's layout. A controller without them (a stand-in in tests) still answers
  // Show, OpenLevelSelection and Prepare.
  Engine::Object* _screenRoot = nullptr;  // everything shown while the screen is open
  Engine::Transform* _carSkinRoot = nullptr;
  Engine::Object* _defaultCarSkin = nullptr;
  Engine::RectTransform* _contentRoot = nullptr;
  std::vector<SkinCell*> _cells;
  Engine::Transform* _pagerRoot = nullptr;
  Engine::UI::Image* _pagerTemplate = nullptr;
  Engine::Object* _prev = nullptr;
  Engine::Object* _next = nullptr;
  Engine::Transform* _footerRoot = nullptr;
  Engine::Object* _unlockButton = nullptr;
  Engine::UI::Text* _unlockButtonLabel = nullptr;
  std::vector<Engine::UI::Graphic*> _unlockButtonGraphics;  // tinted white or grey
  std::vector<Engine::Color> _unlockButtonColors;           // their colours when affordable
  Engine::UI::Text* _unlockPrice = nullptr;
  Engine::Object* _surpriseExplanation = nullptr;
  Engine::Object* _keyRewardExplanation = nullptr;
  KeyCounter* _keyCounter = nullptr;
  VibrationButton* _vibrationButton = nullptr;
  Engine::Object* _levelSelectButton = nullptr;
  Engine::Transform* _fullScreenCanvas = nullptr;
  Engine::Canvas* _uiCanvas = nullptr;
  /// Tabs of the four kinds: each highlights while a page of its kind shows, and a tap pages to
  /// the kind's first page.
  std::vector<Engine::UI::Image*> _tabs;
  std::vector<Engine::UI::Text*> _tabLabels;
  Engine::UI::Text* _kindTitle = nullptr;

  SkinSceneManager();
  ~SkinSceneManager() override;

  void Start() override;
  void Update() override;

  void Show(int levelCompleteCount, const LevelBundle* levelBundle) override;
  void OpenLevelSelection(int selectedIndex) override;
  void Prepare(CompleteDelegate callback) override;
  /// kNoSelection when none was picked.
  int selectedLevelIndexInBundle() const override { return _selectedLevelIndexInBundle; }
  void Hide();
  void OnLevelSelected(int indexInBundle);
  /// The level selection's own close: after a replayed level it closes this screen as well.
  void OnLevelSelectionClosed();
  void SetControllable(bool controllable) { _isControllable = controllable; }
  bool controllable() const { return _isControllable; }
  bool visible() const;

  void OnClickCell(SkinCell& cell);
  void OnClickPrev();
  void OnClickNext();
  void OnClickTab(Data::Reward::Type type);
  void OnClickUnlock();
  void OnClickCloseButton();
  void OnClickLevelSelection();

  bool CanUnlockByCoin() const;
  Data::Reward::Type GetCurrentRewardType() const;

  // Read by tests and tools.
  const std::vector<std::vector<Content>>& contentPages() const { return _contentPages; }
  int pageIndex() const { return _pageIndex; }
  int requireCoins() const { return _requireCoins; }
  int pagerCount() const { return int(_pagers.size()); }
  Engine::Object* previewModel() const { return _previewCarSkin.get(); }
  LevelSelectionView* levelSelection() const { return _levelSelection.get(); }
  /// Whether the unlock roulette or a page slide is running.
  bool animating() const { return !_isControllable; }
  /// The cells the last roulette lit, step by step (positions in `_cells`).
  const std::vector<int>& lastRouletteCells() const { return _lastRouletteCells; }

  /// Builds the 20 highlight steps over `count` locked cells that end on `target`: each step a
  /// uniformly random cell other than the step before it. `random01` gives values in [0, 1).
  static std::vector<int> MakeRouletteSteps(int count, int target, const std::function<float()>& random01);
  /// How long the roulette rests on step `i`: quick at first, slowing down to the end.
  static float RouletteStepSeconds(int i);

 private:
  void ToggleLevelSelection(int selectedIndex);
  void BuildPages();
  void UpdatePreview();
  void UpdateContent();
  void UpdateArrows();
  void UpdatePager();
  void UpdateFooter();
  void UpdateTabs();
  void MovePage(int delta);
  void SlideToPage(int page);
  void PlayPreviewChange();
  int FirstPageOf(Data::Reward::Type type) const;
  float Random01();
  Engine::Routine CoUnlock(int32_t wonId);
  Engine::Routine CoPreviewChange();

  Engine::Ref<Engine::Object> _previewCarSkin;
  std::vector<Engine::UI::Image*> _pagers;
  std::vector<std::vector<Content>> _contentPages;
  int _pageIndex = 0;
  int32_t _requireCoins = 0;
  CompleteDelegate _callback;
  Engine::Sequence _previewSeq;
  Engine::Sequence _contentSeq;
  bool _isControllable = false;
  Engine::Ref<LevelSelectionView> _levelSelection;
  int _levelCompleteCount = 0;
  const LevelBundle* _levelBundle = nullptr;
  std::vector<int> _lastRouletteCells;
  bool _shown = false;
  int _selectedLevelIndexInBundle = kNoSelection;
  bool _closeWithLevelSelection = false;  // opened by the play screen at the list
};

/// Registers "SkinScene" and the level selection it opens.
void RegisterSkinScene(Engine::SceneFiles& scenes);

}  // namespace Bayline
