#pragma once
// The level selection: a full-screen, vertically scrolling two-column grid of every level of
// the player's bundle up to the next new one, opened from the skin screen. A tap on a finished
// level (or the next new one) closes it and the skin screen and plays that level.
//
// It is built for bundles of hundreds of levels. Only `_itemInstanceCount` widgets exist: they
// form a ring that follows the scroll position, the widget leaving one end of the window taking
// the level entering the other. Thumbnails (the pictures the play screen writes into the data
// folder when a level ends) load in the background through `_thumbnailLoadSlotCount` slots and
// stay in memory only for a window of `_thumbnailCacheCount` levels around the view. A frame of
// steady scrolling allocates nothing: the cache and the slots are fixed arrays searched in place,
// the template names are read once, and the widgets rewrite their labels in place. Only starting
// a file load allocates (the file name, the request, the decoded picture).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/render.h"
#include "rewards/skin_scene_manager.h"

namespace Engine {
class RectTransform;
namespace UI {
class Image;
}
}  // namespace Engine

namespace Bayline::Rewards {

class LevelSelectionItem;

inline constexpr const char* kLevelSelectionPrefab = "Prefabs/LevelSelection252";
inline constexpr const char* kLevelSelectionItemPrefab = "Prefabs/LevelSelectionItem252";

class LevelSelection;

/// The drag surface behind the items: presses and drags anywhere on the list scroll it.
class LevelSelectionPanel : public Engine::Component,
                            public Engine::IPointerDownHandler,
                            public Engine::IPointerUpHandler,
                            public Engine::IBeginDragHandler,
                            public Engine::IDragHandler,
                            public Engine::IEndDragHandler {
 public:
  LevelSelection* _parent = nullptr;

  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;
  void OnBeginDrag(Engine::PointerEventData& eventData) override;
  void OnDrag(Engine::PointerEventData& eventData) override;
  void OnEndDrag(Engine::PointerEventData& eventData) override;
};

class LevelSelection : public LevelSelectionView {
 public:
  static constexpr int32_t kNoLevel = -2147483647 - 1;

  /// A level's picture in memory, or the load bringing it.
  struct ThumbnailCache;
  /// One file load that may run at a time. Free when it has no request.
  class ThumbnailLoadSlot {
   public:
    Engine::TextureRequestPtr webRequest;
    /// The level being loaded; kNoLevel once the index-named file has been asked for instead.
    int32_t levelIndex = kNoLevel;
    std::string levelName;

    bool Free() const { return !webRequest; }
    /// Loads the level's thumbnail: "thumbnail_" + template name (every "/" as "_") + ".jpg" in
    /// the data folder, or, without a name, the older "thumbnail" + index + ".jpg".
    void Start(int32_t level, const std::string& name);
    /// Nothing while no request runs or it is still loading. A loaded picture is returned (and
    /// the slot is free again). A failure asks for the index-named file instead and returns
    /// nothing; when that fails too, the slot is free again and `dummy` is returned.
    Engine::TexturePtr Poll(const Engine::TexturePtr& dummy);

   private:
    int32_t _requestedLevel = kNoLevel;  // the level the picture is named after
  };
  struct ThumbnailCache {
    int32_t levelIndex = kNoLevel;
    Engine::TexturePtr texture;
    ThumbnailLoadSlot* slot = nullptr;
  };

  // Set by the template.
  Engine::UI::Image* _blackScreen = nullptr;
  std::vector<std::string> _itemTemplates;  // prefab names of the item styles
  LevelSelectionPanel* _panel = nullptr;
  Engine::RectTransform* _panelTransform = nullptr;  // its height bounds the scrolling
  Engine::Object* _rootObject = nullptr;
  Engine::Transform* _itemsRoot = nullptr;
  Engine::UI::Image* _dummyThumbnail = nullptr;  // its picture stands in for an unreadable file
  float _scrollAccel = 960;
  float _scrollDrag = 2;
  float _scrollDragPressed = 30;
  int32_t _itemInstanceCount = 24;
  int32_t _thumbnailLoadSlotCount = 4;
  int32_t _thumbnailCacheCount = 40;
  float _headerHeight = 220;

  void Awake() override;
  void Update() override;

  void Init(SkinSceneManager* skinManager, int itemType, const LevelBundle* levelBundle,
            const LevelResults* results) override;
  void Show(int centerIndex, int levelCompleteCount, int totalLevelCount) override;
  void Hide() override;
  bool Visible() const override;
  /// Sets up again every widget showing the level and forgets its cached picture, so a level
  /// finished since it was last shown gets its new result and thumbnail.
  void UpdateData(int32_t updatedLevelIndex);

  /// One frame of scrolling, recycling, thumbnail loading and eviction (the engine calls it
  /// through Update while the selection is shown).
  void ManualUpdate(float deltaTime);

  void OnPointerDown() { _down = true; }
  void OnPointerUp() { _down = false; }
  void OnBeginDrag() { _dragging = true; }
  void OnEndDrag() { _dragging = false; }
  /// A drag of `deltaY` screen pixels (up is positive) pushes the list the same way.
  void OnDrag(float deltaY);
  void OnClickClose();
  void OnClickItem(int32_t indexInBundle);

  /// The row pitch: the item height and a 5 % gap.
  float GetInterval() const;
  /// The scroll position that puts the row of `centerLevelIndex` in the middle.
  float CalcScrollPosition(int32_t centerLevelIndex) const;
  /// The furthest the list scrolls up (the end of the list) and down (its head).
  float LowerBound() const;
  float UpperBound() const;

  /// The localised label formats the widgets write into (read at Init and at each showing).
  struct Texts {
    std::string index = "Level {0}";
    std::string length = "Length {0} m";
  };
  const Texts& texts() const { return _texts; }

  // Read by tests and the benchmark.
  float scrollPosition() const { return _scrollPosition; }
  float scrollVelocity() const { return _scrollVelocity; }
  void SetScrollVelocity(float v) { _scrollVelocity = v; }
  const std::vector<LevelSelectionItem*>& items() const { return _items; }
  int minItemPos() const { return _minItemPos; }
  const std::vector<ThumbnailCache>& thumbnailCache() const { return _thumbnailCache; }
  const std::vector<std::unique_ptr<ThumbnailLoadSlot>>& thumbnailLoadSlots() const { return _thumbnailLoadSlots; }
  /// The widget showing a level, or null.
  LevelSelectionItem* FindItem(int32_t levelIndex) const;
  const Engine::TexturePtr& dummyTexture() const { return _dummyTexture; }
  int lastLatest() const { return _lastLatest; }
  /// How many file loads have started since Init.
  int64_t thumbnailLoadsStarted() const { return _loadsStarted; }

 private:
  void SetItem(LevelSelectionItem& item, int32_t level);
  Engine::TexturePtr TryGetThumbnail(int32_t level);
  ThumbnailCache* FindCache(int32_t level);
  void Layout(float deltaTime);
  void ReadTexts();
  float PanelHeight() const;

  Engine::Ref<SkinSceneManager> _skinManager;
  const LevelBundle* _levelBundle = nullptr;
  const LevelResults* _levelResults = nullptr;
  std::vector<std::string> _templateNames;  // by level index, read once at Init
  std::vector<uint8_t> _challenge;          // by level index
  std::vector<LevelSelectionItem*> _items;
  std::vector<ThumbnailCache> _thumbnailCache;
  std::vector<std::unique_ptr<ThumbnailLoadSlot>> _thumbnailLoadSlots;
  Engine::TexturePtr _dummyTexture;
  Engine::Vec2 _itemSize{0, 0};
  Texts _texts;
  float _scrollPosition = 0;
  float _scrollVelocity = 0;
  int _minItemPos = 0;
  bool _down = false;
  bool _dragging = false;
  float _loadingRotationZ = 0;
  int _totalLevelCount = 0;
  int _levelCompleteCount = 0;
  int _lastLatest = -1;
  int64_t _loadsStarted = 0;
  bool _initialised = false;
};

/// Registers kLevelSelectionPrefab and its item style.
void RegisterLevelSelection();

}  // namespace Bayline::Rewards
