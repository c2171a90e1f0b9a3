#include "rewards/level_selection.h"

#include <algorithm>
#include <cmath>

#include "data/user.h"
#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "level/level_bundle.h"
#include "presentation/localization_key.h"
#include "rewards/level_selection_item.h"
#include "rewards/screen_kit.h"

namespace Bayline::Rewards {

// --- panel -----------------------------------------------------------------------------------

void LevelSelectionPanel::OnPointerDown(Engine::PointerEventData&) {
  if (_parent) _parent->OnPointerDown();
}
void LevelSelectionPanel::OnPointerUp(Engine::PointerEventData&) {
  if (_parent) _parent->OnPointerUp();
}
void LevelSelectionPanel::OnBeginDrag(Engine::PointerEventData&) {
  if (_parent) _parent->OnBeginDrag();
}
void LevelSelectionPanel::OnDrag(Engine::PointerEventData& eventData) {
  if (_parent) _parent->OnDrag(eventData.delta.y);
}
void LevelSelectionPanel::OnEndDrag(Engine::PointerEventData&) {
  if (_parent) _parent->OnEndDrag();
}

// --- load slots ------------------------------------------------------------------------------

void LevelSelection::ThumbnailLoadSlot::Start(int32_t level, const std::string& name) {
  _requestedLevel = level;
  levelName = name;
  if (name.empty()) {
    webRequest = Engine::TextureRequest::LoadFile(Data::User::MakeThumbnailUriFromLevelIndex(level));
    levelIndex = kNoLevel;
  } else {
    webRequest = Engine::TextureRequest::LoadFile(Data::User::MakeThumbnailUriFromLevelPrefabName(name));
    levelIndex = level;
  }
}

Engine::TexturePtr LevelSelection::ThumbnailLoadSlot::Poll(const Engine::TexturePtr& dummy) {
  if (!webRequest || !webRequest->isDone()) return nullptr;
  if (webRequest->error().empty() && webRequest->texture()) {
    Engine::TexturePtr picture = webRequest->texture();
    picture->name = std::to_string(_requestedLevel);
    webRequest.reset();
    return picture;
  }
  if (levelIndex != kNoLevel) {
    // The file of the level's template is missing or damaged: older versions named the picture
    // after the level's position instead.
    webRequest = Engine::TextureRequest::LoadFile(Data::User::MakeThumbnailUriFromLevelIndex(levelIndex));
    levelIndex = kNoLevel;
    return nullptr;
  }
  webRequest.reset();
  return dummy;
}

// --- selection -------------------------------------------------------------------------------

void LevelSelection::Awake() { SetDriven(DriveUpdate); }

void LevelSelection::Update() {
  if (Visible()) ManualUpdate(Engine::Time::deltaTime);
}

void LevelSelection::Init(SkinSceneManager* skinManager, int itemType, const LevelBundle* levelBundle,
                          const LevelResults* results) {
  if (_panel) _panel->_parent = this;
  _skinManager = skinManager;
  _levelBundle = levelBundle;
  _levelResults = results;
  _thumbnailLoadSlotCount = std::max(1, _thumbnailLoadSlotCount);
  _thumbnailLoadSlots.clear();
  _thumbnailLoadSlots.resize(size_t(_thumbnailLoadSlotCount));
  _itemInstanceCount = (std::max(1, _itemInstanceCount) + 3) / 4 * 4;
  // Entries live for the widgets' window, the cache window and the loads still running; room
  // for all of them up front keeps a scrolling frame free of allocations.
  _thumbnailCache.clear();
  _thumbnailCache.reserve(size_t(_itemInstanceCount + std::max(0, _thumbnailCacheCount) + _thumbnailLoadSlotCount) + 8);
  _dummyTexture = _dummyThumbnail && _dummyThumbnail->sprite ? _dummyThumbnail->sprite->texture : nullptr;
  if (!_dummyTexture) _dummyTexture = Engine::Texture::Solid(_dummyThumbnail ? _dummyThumbnail->color : Engine::Color{0.7f, 0.72f, 0.78f, 1});

  // The bundle's names are read once: a scrolling frame only looks them up.
  _templateNames.clear();
  _challenge.clear();
  const int count = levelBundle ? levelBundle->levelCount() : 0;
  _templateNames.reserve(size_t(count));
  _challenge.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    _templateNames.push_back(levelBundle->GetPrefabName(i));
    _challenge.push_back(levelBundle->IsChallenge(i) ? 1 : 0);
  }
  ReadTexts();

  for (LevelSelectionItem* item : _items)
    if (item) Engine::Destroy(&item->gameObject());
  _items.clear();
  _minItemPos = 0;
  _itemSize = {0, 0};
  const std::string* templateName = nullptr;
  if (!_itemTemplates.empty())
    templateName = &_itemTemplates[size_t(std::clamp(itemType, 0, int(_itemTemplates.size()) - 1))];
  for (int i = 0; templateName && i < _itemInstanceCount; ++i) {
    Engine::Object* o = Engine::Resources::Instantiate(*templateName, _itemsRoot);
    LevelSelectionItem* item = o ? o->GetComponent<LevelSelectionItem>() : nullptr;
    if (!item) {
      Engine::Log::Error("LevelSelection.Init: no level selection item in " + *templateName);
      if (o) Engine::Destroy(o);
      break;
    }
    item->Init(this);
    item->Reset();
    if (i == 0) _itemSize = {item->GetWidth(), item->GetHeight()};
    _items.push_back(item);
  }
  _itemInstanceCount = int32_t(_items.size());
  _initialised = true;
  Hide();
}

void LevelSelection::ReadTexts() {
  const std::string index = Kit::Text(Localization::LocalizationKey::levelNumber);
  const std::string length = Kit::Text(Localization::LocalizationKey::levelSelectLength);
  // Without a table the key itself comes back: the built-in English formats stay.
  if (index != Localization::LocalizationKey::levelNumber) _texts.index = index;
  if (length != Localization::LocalizationKey::levelSelectLength) _texts.length = length;
}

void LevelSelection::Show(int centerIndex, int levelCompleteCount, int totalLevelCount) {
  _levelCompleteCount = levelCompleteCount;
  _totalLevelCount = std::min(totalLevelCount, int(_templateNames.size()));
  ReadTexts();
  _scrollVelocity = 0;
  _down = _dragging = false;
  if (_blackScreen) _blackScreen->SetEnabled(true);
  if (_rootObject) _rootObject->SetActive(true);
  UpdateData(centerIndex);
  if (_lastLatest >= 0) {
    // The newest level of the last showing may have been finished since.
    UpdateData(_lastLatest);
    _lastLatest = -1;
  }
  _scrollPosition = CalcScrollPosition(centerIndex);
  ManualUpdate(0);
}

void LevelSelection::Hide() {
  if (_blackScreen) _blackScreen->SetEnabled(false);
  if (_rootObject) _rootObject->SetActive(false);
  _down = _dragging = false;
}

bool LevelSelection::Visible() const { return _rootObject && _rootObject->activeSelf(); }

void LevelSelection::UpdateData(int32_t updatedLevelIndex) {
  // The cached picture goes whether or not a widget shows the level now: a level scrolled in
  // later must not bring back the picture of an older run.
  for (size_t i = 0; i < _thumbnailCache.size(); ++i)
    if (_thumbnailCache[i].levelIndex == updatedLevelIndex) {
      _thumbnailCache[i] = _thumbnailCache.back();
      _thumbnailCache.pop_back();
      break;
    }
  for (LevelSelectionItem* item : _items)
    if (item && item->GetLevelIndex() == updatedLevelIndex) SetItem(*item, updatedLevelIndex);
}

float LevelSelection::GetInterval() const { return _itemSize.y * 1.05f; }

float LevelSelection::CalcScrollPosition(int32_t centerLevelIndex) const {
  return GetInterval() * float((centerLevelIndex + 1) / -2);
}

float LevelSelection::PanelHeight() const { return _panelTransform ? _panelTransform->rect().height : 0; }

float LevelSelection::LowerBound() const {
  const int shown = std::max(_itemInstanceCount, std::min(_levelCompleteCount, _totalLevelCount));
  return PanelHeight() * 0.5f - GetInterval() * (float((shown + 1) / 2) + 0.5f) - 50;
}

float LevelSelection::UpperBound() const { return _headerHeight + GetInterval() * 0.5f - PanelHeight() * 0.5f + 100; }

void LevelSelection::OnDrag(float deltaY) {
  const float dt = Engine::Time::deltaTime > 0 ? Engine::Time::deltaTime : 1.0f / 60.0f;
  const float screenHeight = Engine::Camera::screenSize.y > 0 ? Engine::Camera::screenSize.y : 1920.0f;
  _scrollVelocity -= _scrollAccel * deltaY / dt / screenHeight;
}

void LevelSelection::OnClickClose() {
  Hide();
  // Opened after a replay, the list is all the player came for: closing it goes back to the game.
  if (SkinSceneManager* m = _skinManager.get()) m->OnLevelSelectionClosed();
}

void LevelSelection::OnClickItem(int32_t indexInBundle) {
  // Only finished levels and the next new one are offered; a stray call for a locked one is
  // refused here too.
  if (indexInBundle < 0 || indexInBundle > _levelCompleteCount || indexInBundle >= _totalLevelCount) {
    Engine::Log::Warning("LevelSelection.OnClickItem: level " + std::to_string(indexInBundle) + " is locked");
    return;
  }
  Engine::Log::Info("Clicked " + std::to_string(indexInBundle));
  Hide();
  if (SkinSceneManager* m = _skinManager.get()) m->OnLevelSelected(indexInBundle);
}

LevelSelectionItem* LevelSelection::FindItem(int32_t levelIndex) const {
  for (LevelSelectionItem* item : _items)
    if (item && item->GetLevelIndex() == levelIndex) return item;
  return nullptr;
}

void LevelSelection::SetItem(LevelSelectionItem& item, int32_t level) {
  const bool challenge = level >= 0 && level < int32_t(_challenge.size()) && _challenge[size_t(level)];
  if (level >= 0 && level < _totalLevelCount && level <= _levelCompleteCount) {
    if (level == _levelCompleteCount) {
      item.SetLatest(level, challenge);
      _lastLatest = level;
      return;
    }
    if (_levelResults) {
      auto it = _levelResults->find(_templateNames[size_t(level)]);
      if (it != _levelResults->end()) {
        item.Set(level, challenge, it->second);
        return;
      }
    }
    // Finished, but no result was stored (an older save): shown like the next new level.
    item.SetLatest(level, challenge);
    return;
  }
  item.Reset();
}

LevelSelection::ThumbnailCache* LevelSelection::FindCache(int32_t level) {
  for (ThumbnailCache& c : _thumbnailCache)
    if (c.levelIndex == level) return &c;
  return nullptr;
}

Engine::TexturePtr LevelSelection::TryGetThumbnail(int32_t level) {
  ThumbnailCache* entry = FindCache(level);
  if (!entry) {
    _thumbnailCache.push_back({level, nullptr, nullptr});
    entry = &_thumbnailCache.back();
  }
  if (entry->texture) return entry->texture;
  if (!entry->slot) {
    for (std::unique_ptr<ThumbnailLoadSlot>& place : _thumbnailLoadSlots) {
      if (!place) place = std::make_unique<ThumbnailLoadSlot>();
      if (!place->Free()) continue;
      static const std::string kNoName;
      place->Start(level, level >= 0 && level < int32_t(_templateNames.size()) ? _templateNames[size_t(level)] : kNoName);
      ++_loadsStarted;
      entry->slot = place.get();
      return nullptr;
    }
    return nullptr;  // every slot is busy: the next frame tries again
  }
  Engine::TexturePtr picture = entry->slot->Poll(_dummyTexture);
  if (picture) {
    entry->texture = picture;
    entry->slot = nullptr;
  }
  return picture;
}

void LevelSelection::ManualUpdate(float deltaTime) {
  if (!_initialised) return;
  const float dt = deltaTime;
  const float damping = _down || _dragging ? _scrollDragPressed : _scrollDrag;
  _scrollVelocity -= damping * dt * _scrollVelocity;
  const float before = _scrollPosition;
  float p = before + dt * _scrollVelocity;
  const float lower = LowerBound();
  if (p < lower) {
    p = lower;
    if (before >= lower) _scrollVelocity *= -0.05f;
  } else {
    const float upper = UpperBound();
    if (p > upper) {
      p = upper;
      if (before <= upper) _scrollVelocity *= -0.05f;
    }
  }
  _scrollPosition = p;
  Layout(dt);
}

void LevelSelection::Layout(float deltaTime) {
  const int n = int(_items.size());
  if (n == 0) return;
  const float pitch = GetInterval();
  const auto wrap = [n](int i) { return ((i % n) + n) % n; };

  // 1. The window of levels the ring covers, from the row in the middle.
  const int centreRow = pitch > 0 ? int(std::nearbyint(-_scrollPosition / pitch)) : 0;
  const int start = std::max(0, 2 * centreRow - n / 2);

  // 2. Widgets that left one end of the window take the levels entering the other.
  const int64_t first = _items[size_t(_minItemPos)]->GetLevelIndex();
  const int64_t k = first - start;
  if (k >= 1) {
    const int m = int(std::min<int64_t>(k, n));
    for (int j = 0; j < m; ++j) SetItem(*_items[size_t(wrap(_minItemPos - m + j))], start + j);
    _minItemPos = wrap(_minItemPos - m);
  } else if (k < 0) {
    const int m = int(std::min<int64_t>(-k, n));
    for (int j = 0; j < m; ++j) SetItem(*_items[size_t(wrap(_minItemPos + j))], start + n - m + j);
    _minItemPos = wrap(_minItemPos + m);
  }

  // 3.-4. Pictures, spinners and places.
  _loadingRotationZ = std::fmod(_loadingRotationZ + 360.0f * deltaTime, 360.0f);
  const float column = _itemSize.x * 0.5f * 1.05f;
  for (int i = 0; i < n; ++i) {
    LevelSelectionItem& item = *_items[size_t(wrap(_minItemPos + i))];
    const int level = start + i;
    if (item.Empty()) SetItem(item, level);
    if (item.NeedThumbnail())
      if (Engine::TexturePtr picture = TryGetThumbnail(level)) item.SetThumbnail(picture);
    item.ManualUpdate(-_loadingRotationZ, {level % 2 == 0 ? -column : column, -pitch * float(level / 2) - _scrollPosition});
  }

  // 5. Loads that finished hand their picture to the entry waiting on them.
  for (std::unique_ptr<ThumbnailLoadSlot>& slot : _thumbnailLoadSlots) {
    if (!slot || slot->Free()) continue;
    Engine::TexturePtr picture = slot->Poll(_dummyTexture);
    if (!slot->Free()) continue;
    for (ThumbnailCache& c : _thumbnailCache)
      if (c.slot == slot.get()) {
        c.texture = std::move(picture);
        c.slot = nullptr;
        break;
      }
  }

  // 6. Pictures outside the cache window leave memory. An entry that is neither loading nor
  // holding a picture goes too, so a long fling leaves no trail of empty entries behind.
  const int centre = (n + 2 * start) / 2;
  const int half = std::max(0, _thumbnailCacheCount) / 2;
  for (size_t i = 0; i < _thumbnailCache.size();) {
    const ThumbnailCache& c = _thumbnailCache[i];
    const bool inside = c.levelIndex >= centre - half && c.levelIndex <= centre + half - 1;
    if (!inside && !c.slot) {
      _thumbnailCache[i] = std::move(_thumbnailCache.back());
      _thumbnailCache.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace Bayline::Rewards
