/*
 * Builds and runs the car skin screen, where the player picks an owned skin, buys a random locked
 * one with coins, or opens the level list. BuildSkinScreen makes the objects and leaves them
 * switched off; Show turns them on, and Prepare then builds the pages, fills the cells and enables
 * input. The cells are reused from page to page, so the kind of the current page is read back from
 * the first cell, and the footer and tabs must be updated after the cells. _isControllable blocks
 * taps during slides and purchases, and Hide closes the screen and runs the callback given to
 * Prepare.
 */
#include "rewards/skin_scene_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/user.h"
#include "engine/core.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "presentation/localization_manager.h"
#include "looks/car_skin.h"
#include "presentation/localization_key.h"
#include "presentation/se.h"
#include "presentation/vibration.h"
#include "presentation/vibration_button.h"
#include "core/coin_counter.h"
#include "core/counter_prefabs.h"
#include "rewards/preview_stage.h"
#include "looks/reward_icons.h"
#include "rewards/screen_kit.h"
#include "rewards/level_selection.h"
#include "common/common.h"
#include "common/const.h"
#include "core/core.h"
#include "level/level_bundle.h"
#include "rewards/reward_scenes.h"

namespace Bayline {

using Data::Reward;
using Engine::Color;
using Engine::Vec2;
using Engine::Vec3;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;
namespace Kit = Rewards::Kit;

namespace {

// Gives the name that SkinCell::OnClick logs; the return after the switch covers a value outside
// the four kinds.
const char* KindName(Reward::Type t) {
  switch (t) {
    case Reward::Type::CoinCommon: return "CoinCommon";
    case Reward::Type::CoinRare: return "CoinRare";
    case Reward::Type::Surprise: return "Surprise";
    case Reward::Type::Key: return "Key";
  }
  return "Unknown";
}

// The order here is the order of the pages in BuildPages and of the tabs: UpdateTabs pairs tab i
// with kKinds[i], and BuildSkinScreen creates the tabs by the same index.
constexpr Reward::Type kKinds[] = {Reward::Type::CoinCommon, Reward::Type::CoinRare, Reward::Type::Surprise,
                                   Reward::Type::Key};

// Colours of the kinds: the tab, the title chip and the locked face's tint share them.
Color KindColor(Reward::Type t) {
  switch (t) {
    case Reward::Type::CoinCommon: return {0.98f, 0.67f, 0.1f, 1};
    case Reward::Type::CoinRare: return {0.6f, 0.38f, 0.95f, 1};
    case Reward::Type::Surprise: return {0.95f, 0.33f, 0.47f, 1};
    case Reward::Type::Key: return {0.16f, 0.7f, 0.62f, 1};
  }
  return {0.5f, 0.5f, 0.5f, 1};
}

// Text key of a kind, used for its tab label and for the title; a value outside the four kinds
// falls back to the general screen header.
const char* KindTextKey(Reward::Type t) {
  switch (t) {
    case Reward::Type::CoinCommon: return "skin_tab_coin";
    case Reward::Type::CoinRare: return "skin_tab_rare";
    case Reward::Type::Surprise: return "skin_tab_surprise";
    case Reward::Type::Key: return "skin_tab_key";
  }
  return "skin_header";
}

// Where the preview stages stand: far below and beside every level, one stage per cell.
constexpr Vec3 kStageOrigin{-6000, -500, 0};
// The big preview stands at the origin itself and cell i at (i + 1) * 40 beside it, so cell 0 is
// at x = -5960 and cell 8 at x = -5640.
constexpr float kStageSpacing = 40;

// The layout, in canvas units of the 1080 x 1920 reference.
constexpr Vec2 kCellSize{280, 214};
// With the gap, columns repeat every 296 units and rows every 230, so three rows take 690.
constexpr float kCellGap = 16;
// Sets how many cells are built, and BuildPages takes its page size from that number. The heights
// of the grid area, arrows and pager use a literal 3 for the rows, so a change of kRows has to be
// carried over there.
constexpr int kColumns = 3, kRows = 3;
// Top edge of the grid, measured down from the top of the canvas; the three rows end at -728 - 690
// = -1418, and the arrows and pager dots are placed relative to it.
constexpr float kGridTop = -728;

const Color kBackdropTop{0.2f, 0.47f, 0.86f, 1};
const Color kInk{0.17f, 0.2f, 0.28f, 1};
const Color kGreen{0.2f, 0.75f, 0.35f, 1};
// UpdateFooter uses the red channel as a plain brightness factor for the unlock button.
const Color kDim{0.5f, 0.5f, 0.5f, 1};

// Changes the colour but keeps the graphic's own alpha. Null is accepted because callers pass the
// result of a component lookup directly.
void SetTint(Engine::UI::Graphic* g, const Color& c) {
  if (g) g->color = {c.r, c.g, c.b, g->color.a};
}

}  // namespace

// --- SkinCell --------------------------------------------------------------------------------

void SkinCell::Prepare(SkinSceneManager* manager, int32_t skinId, CarSkin* skinTemplate, Reward::Type type,
                       int32_t idx) {
  // The model is kept when the cell gets the same skin again and dropped when the skin changes.
  // Hiding it first takes it out of the picture whenever the destruction itself takes effect.
  if (_skinId != skinId) {
    if (Engine::Object* old = _skin.get()) {
      old->SetActive(false);
      Engine::Destroy(old);
    }
    // Must be cleared, because GenerateCar returns early while _skin still refers to a model.
    _skin = nullptr;
  }
  _manager = manager;
  _skinId = skinId;
  _template = skinTemplate;
  rewardType = type;
  index = idx;
  // A fade stopped halfway would leave the cell partly white, so the alpha is put back to zero by
  // hand.
  if (_flash) {
    Engine::Tween::Kill(_flash);
    _flash->SetAlpha(0);
  }
  // Comes last because it reads the skin id and the template set above, and may build the model
  // from them.
  UpdateState();
}

// Asks the user data on each call instead of keeping a copy, so a cell counts as owned as soon as
// CoUnlock has recorded the purchase, even before its look is refreshed.
bool SkinCell::HasSkin() const { return Common::user().HasCarSkin(_skinId); }

// Brings the look in line with the user data. An unowned skin shows the locked face, the skin in
// use shows the green frame, and other owned skins show the small tick. It also removes a roulette
// highlight left on the cell.
void SkinCell::UpdateState() {
  if (_unlockedBackground) _unlockedBackground->color = kNormal;
  const bool owned = HasSkin();
  if (_unlockedRoot) _unlockedRoot->SetActive(!owned);
  // The model root belongs to the cell's preview stage and is not among its UI children, so it is
  // switched separately.
  if (_skinRoot) _skinRoot->gameObject().SetActive(owned);
  if (_modelImage) _modelImage->SetActive(owned);
  if (owned) {
    // Models are built only for owned skins, the first time such a cell is shown.
    GenerateCar();
    const bool used = Common::user().carSkinId() == _skinId;
    if (_usedRoot) _usedRoot->SetActive(used);
    if (_completedRoot) _completedRoot->SetActive(!used);
  } else {
    if (_usedRoot) _usedRoot->SetActive(false);
    if (_completedRoot) _completedRoot->SetActive(false);
  }
}

// Refreshes the cell if it holds the given skin and reports whether it did. The purchase must
// already be in the user data, since UpdateState reads ownership from there.
bool SkinCell::TryUnlock(int32_t id) {
  if (id != _skinId) return false;
  UpdateState();
  return true;
}

void SkinCell::GenerateCar() {
  // Safe to repeat: an existing model is kept, and without a stage there is nowhere to put one.
  if (_skin.get() || !_skinRoot) return;
  // BuildPages leaves the template null for skins that were locked at that time. A skin won since
  // then still has a null template here and is looked up by its id instead.
  CarSkin* t = _template ? _template : Const::reward().GetCarSkinPrefab(_skinId);
  if (!t) {
    Engine::Log::Error("BUG or IoError. can't load prefab ID=" + std::to_string(_skinId));
    return;
  }
  Engine::Object* copy = Engine::Instantiate(t->gameObject(), _skinRoot);
  if (!copy) return;
  copy->SetActive(true);
  // The copy takes over the layer of the stage root, so it is treated like the rest of that stage
  // whatever layers the prefab has.
  copy->SetLayerRecursively(_skinRoot->gameObject().layer());
  // Position, rotation and scale are reset so that a placement stored in the prefab cannot shift
  // the car inside its stage.
  copy->transform().SetLocalPosition({0, 0, 0});
  copy->transform().SetLocalRotation(Engine::Quat(1, 0, 0, 0));
  copy->transform().SetLocalScale({1, 1, 1});
  _skin = copy;
}

// Undoes ToUnlockWillOpen when the roulette moves on to another cell.
void SkinCell::ToUnlockDefault() {
  if (_unlockedBackground) _unlockedBackground->color = kNormal;
}

// Marks the cell the roulette stands on; the colour stays until ToUnlockDefault or UpdateState
// resets it.
void SkinCell::ToUnlockWillOpen() {
  if (_unlockedBackground) _unlockedBackground->color = kHighlight;
}

// Locked cells report their taps too; SkinSceneManager::OnClickCell ignores those.
void SkinCell::OnClick() {
  Engine::Log::Info(std::string(KindName(rewardType)) + " : " + std::to_string(index));
  if (_manager) _manager->OnClickCell(*this);
}

// --- SkinSceneManager ------------------------------------------------------------------------

SkinSceneManager::SkinSceneManager() { SetDriven(DriveUpdate); }

SkinSceneManager::~SkinSceneManager() = default;

// Hands both canvases to the core camera. The full screen one is stored as a transform, so its
// Canvas component has to be looked up first.
void SkinSceneManager::Start() {
  if (_uiCanvas) Kit::AttachToCoreCamera(*_uiCanvas, 20);
  if (_fullScreenCanvas)
    if (auto* c = _fullScreenCanvas->gameObject().GetComponent<Engine::Canvas>()) Kit::AttachToCoreCamera(*c, 10);
}

void SkinSceneManager::Update() {
  // The price and the button's tint follow the coins, which other screens may change.
  if (_shown && _screenRoot) UpdateFooter();
}

bool SkinSceneManager::visible() const { return _shown; }

// Stores the data of this visit and turns the objects on. It fills no cells: Prepare does that and
// enables input at its end.
void SkinSceneManager::Show(int levelCompleteCount, const LevelBundle* levelBundle) {
  _levelCompleteCount = levelCompleteCount;
  _levelBundle = levelBundle;
  // Forgets the level chosen on an earlier visit, so that it cannot be taken for a choice made on
  // this one.
  _selectedLevelIndexInBundle = kNoSelection;
  // OpenLevelSelection sets this flag, so it has to be called after Show, which would otherwise
  // clear it again.
  _closeWithLevelSelection = false;
  _shown = true;
  if (_screenRoot) _screenRoot->SetActive(true);
  if (_fullScreenCanvas) _fullScreenCanvas->gameObject().SetActive(true);
  if (_levelSelectButton) _levelSelectButton->SetActive(true);
}

// Fills the screen for a new visit, starting at the first page. The callback is kept until Hide,
// which runs it once.
void SkinSceneManager::Prepare(CompleteDelegate callback) {
  if (_vibrationButton)
    _vibrationButton->ManunalStart(Vibration::IsEnabled(), true, [](bool on) { Vibration::SetEnable(on); });
  _pageIndex = 0;
  _callback = std::move(callback);
  // The steps below depend on the page list: the number of dots, the cells, the arrows and the
  // footer all follow from it.
  BuildPages();
  // Adds only the dots that are lacking and keeps those of earlier visits; UpdatePager hides any
  // surplus. The template is inactive, so a copy has to be switched on.
  while (_pagerTemplate && _pagerRoot && _pagers.size() < _contentPages.size()) {
    Engine::Object* dot = Engine::Instantiate(_pagerTemplate->gameObject(), _pagerRoot);
    dot->SetActive(true);
    _pagers.push_back(dot->GetComponent<Engine::UI::Image>());
  }
  // Slides move the grid and shrink the footer to nothing, and a purchase moves and scales the
  // preview. They are put back to rest here, with the grid keeping its height.
  if (_contentRoot) _contentRoot->SetAnchoredPosition({0, _contentRoot->anchoredPosition().y});
  if (_footerRoot) _footerRoot->SetLocalScale({1, 1, 1});
  if (_carSkinRoot) {
    _carSkinRoot->SetLocalPosition({0, 0, 0});
    _carSkinRoot->SetLocalScale({1, 1, 1});
  }
  UpdatePreview();
  // Has to run before UpdateFooter and UpdateTabs, which learn the current kind from the first
  // cell.
  UpdateContent();
  UpdateArrows();
  UpdatePager();
  UpdateFooter();
  UpdateTabs();
  if (_keyCounter) _keyCounter->UpdateByUser();
  _isControllable = true;
}

// Switches the screen off, clears the user's new-car mark and then reports the closing to the
// owner.
void SkinSceneManager::Hide() {
  _shown = false;
  _isControllable = false;
  if (_screenRoot) _screenRoot->SetActive(false);
  if (_fullScreenCanvas) _fullScreenCanvas->gameObject().SetActive(false);
  Common::user().ResetHasNewCar();
  // The callback is taken out of the field before it runs. It may therefore call Prepare with a
  // new callback without losing it, and a second Hide finds nothing to run.
  CompleteDelegate cb = std::move(_callback);
  _callback = nullptr;
  if (cb) cb();
}

// Splits the skins into pages of one cell each per skin, and starts a new page for each kind. With
// nine cells, a kind of ten skins takes two pages, holding nine and one, and the next kind begins
// on the page after.
void SkinSceneManager::BuildPages() {
  _contentPages.clear();
  // At least 1, because the modulo below would otherwise divide by zero when there are no cells.
  const int perPage = std::max<int>(1, int(_cells.size()));
  Reward& reward = Const::reward();
  const Data::User& user = Common::user();
  for (Reward::Type kind : kKinds) {
    const std::vector<int32_t>* ids = reward.GetCarSkinIds(kind);
    // A kind without a list gets no page, and neither does one with an empty list, as pages are
    // opened only for an actual skin. No page is therefore ever empty.
    if (!ids) continue;
    for (int i = 0; i < int(ids->size()); ++i) {
      if (i % perPage == 0) _contentPages.emplace_back();
      Content c;
      c.rewardType = kind;
      // Counts within the kind and not within the page, so the second page of a kind goes on with
      // 9.
      c.index = i;
      c.skinId = (*ids)[size_t(i)];
      // Prefabs are fetched only for skins the user owns; for the others the pointer stays null
      // and GenerateCar looks the prefab up after a win.
      c.skin = user.HasCarSkin(c.skinId) ? reward.GetCarSkinPrefab(c.skinId) : nullptr;
      _contentPages.back().push_back(c);
    }
  }
}

void SkinSceneManager::UpdatePreview() {
  if (_defaultCarSkin) _defaultCarSkin->SetActive(false);
  if (Engine::Object* old = _previewCarSkin.get()) {
    old->SetActive(false);
    Engine::Destroy(old);
  }
  _previewCarSkin = nullptr;
  if (!_carSkinRoot) return;
  CarSkin* t = Const::reward().GetCarSkinPrefab(Common::user().carSkinId());
  if (!t) {
    if (_defaultCarSkin) _defaultCarSkin->SetActive(true);
    return;
  }
  Engine::Object* copy = Engine::Instantiate(t->gameObject(), _carSkinRoot);
  if (!copy) {
    if (_defaultCarSkin) _defaultCarSkin->SetActive(true);
    return;
  }
  copy->SetActive(true);
  copy->transform().SetLocalPosition({0, 0, 0});
  copy->transform().SetLocalRotation(Engine::Quat(1, 0, 0, 0));
  copy->SetLayerRecursively(_defaultCarSkin ? _defaultCarSkin->layer() : Rewards::kPreviewLayer);
  _previewCarSkin = copy;
}

// Puts the current page into the fixed set of cells. An index outside the page list gives a null
// page, which hides the cells instead of reading past the end.
void SkinSceneManager::UpdateContent() {
  const std::vector<Content>* page =
      _pageIndex >= 0 && _pageIndex < int(_contentPages.size()) ? &_contentPages[size_t(_pageIndex)] : nullptr;
  for (size_t i = 0; i < _cells.size(); ++i) {
    SkinCell* cell = _cells[i];
    if (!cell) continue;
    if (page && i < page->size()) {
      cell->gameObject().SetActive(true);
      const Content& c = (*page)[i];
      cell->Prepare(this, c.skinId, c.skin, c.rewardType, c.index);
    } else {
      cell->gameObject().SetActive(false);
      // Hiding the cell does not reach its model, which stands on a separate stage, so that is
      // switched off as well.
      if (cell->_skinRoot) cell->_skinRoot->gameObject().SetActive(false);
    }
  }
}

void SkinSceneManager::UpdateArrows() {
  if (_prev) _prev->SetActive(_pageIndex > 0);
  // The size is made signed before 1 is taken off. With no pages this compares 0 < -1 and hides
  // the arrow, where an unsigned size would wrap to a huge number.
  if (_next) _next->SetActive(_pageIndex < int(_contentPages.size()) - 1);
}

// Shows one dot per page, white for the current one and grey for the rest, and centres the row.
// With four pages the dots stand at x = -69, -23, 23 and 69.
void SkinSceneManager::UpdatePager() {
  const int n = int(_contentPages.size());
  constexpr float kDotSpacing = 46;
  for (int i = 0; i < int(_pagers.size()); ++i) {
    Engine::UI::Image* dot = _pagers[size_t(i)];
    if (!dot) continue;
    dot->gameObject().SetActive(i < n);
    dot->color = i == _pageIndex ? Color{1, 1, 1, 1} : Color{0.5f, 0.5f, 0.5f, 1};
    if (auto* r = dot->gameObject().GetComponent<Engine::RectTransform>())
      r->SetAnchoredPosition({(float(i) - float(n - 1) * 0.5f) * kDotSpacing, 0});
  }
}

// A page holds a single kind, so its first cell speaks for the whole page. The answer fits
// _pageIndex only once UpdateContent has run for that page; without pages it is CoinCommon.
Reward::Type SkinSceneManager::GetCurrentRewardType() const {
  if (!_cells.empty() && _cells[0] && _pageIndex >= 0 && _pageIndex < int(_contentPages.size()) &&
      !_contentPages[size_t(_pageIndex)].empty())
    return _cells[0]->rewardType;
  return Reward::Type::CoinCommon;
}

// Relies on the price left by the last UpdateFooter. A price of zero counts as not for sale, so
// this is false on the surprise and key pages.
bool SkinSceneManager::CanUnlockByCoin() const {
  return Data::RewardExtensions::UsesCoin(GetCurrentRewardType()) && _requireCoins > 0 &&
         Common::user().coins() >= _requireCoins;
}

// Recomputes the price and shows either the unlock button or the explanation of the current kind.
// Update calls it while the screen is shown, so it must give the same result when repeated.
void SkinSceneManager::UpdateFooter() {
  const Reward::Type kind = GetCurrentRewardType();
  // Cleared first so that a page without a coin price does not keep the price of the page before.
  _requireCoins = 0;
  if (Data::RewardExtensions::UsesCoin(kind)) {
    const std::vector<int32_t>* ids = Const::reward().GetCarSkinIds(kind);
    // Counts the owned skins of the whole kind, not just of this page, because the price depends
    // on that number.
    int owned = 0;
    const Data::User& user = Common::user();
    if (ids)
      for (int32_t id : *ids) owned += user.HasCarSkin(id) ? 1 : 0;
    // The button disappears once the whole kind is owned.
    if (_unlockButton) _unlockButton->SetActive(ids && owned < int(ids->size()));
    _requireCoins = Const::reward().GetPrice(kind, owned);
    if (_unlockPrice) _unlockPrice->SetText(std::to_string(_requireCoins));
    // Too few coins halve the brightness. The factor is applied to the colours saved at build time
    // and not to the current ones, so 0.8 becomes 0.4 and stays there however often this runs.
    const float k = CanUnlockByCoin() ? 1.0f : kDim.r;
    for (size_t i = 0; i < _unlockButtonGraphics.size() && i < _unlockButtonColors.size(); ++i)
      if (Engine::UI::Graphic* g = _unlockButtonGraphics[i]) {
        const Color& c = _unlockButtonColors[i];
        g->color = {c.r * k, c.g * k, c.b * k, c.a};
      }
    if (_unlockButtonLabel) _unlockButtonLabel->SetText(Kit::Text(Localization::LocalizationKey::skinUnlock));
  } else if (_unlockButton) {
    _unlockButton->SetActive(false);
  }
  if (_surpriseExplanation) _surpriseExplanation->SetActive(kind == Reward::Type::Surprise);
  if (_keyRewardExplanation) _keyRewardExplanation->SetActive(kind == Reward::Type::Key);
}

// The current tab is filled with its kind's colour, has a white label and is slightly larger; the
// others are white with a coloured label. The kind comes from the cells, so UpdateContent must
// have run before.
void SkinSceneManager::UpdateTabs() {
  const Reward::Type kind = GetCurrentRewardType();
  for (size_t i = 0; i < _tabs.size() && i < std::size(kKinds); ++i) {
    const bool on = kKinds[i] == kind;
    const Color c = KindColor(kKinds[i]);
    if (Engine::UI::Image* tab = _tabs[i]) {
      tab->color = on ? c : Color{1, 1, 1, 0.85f};
      tab->transform().SetLocalScale(on ? Vec3{1.06f, 1.06f, 1} : Vec3{1, 1, 1});
    }
    if (i < _tabLabels.size() && _tabLabels[i]) _tabLabels[i]->color = on ? Color{1, 1, 1, 1} : c;
  }
  if (_kindTitle) _kindTitle->SetText(Kit::Text(KindTextKey(kind)));
}

// Returns -1 when the kind has no page, which OnClickTab treats as nothing to do.
int SkinSceneManager::FirstPageOf(Reward::Type type) const {
  for (int p = 0; p < int(_contentPages.size()); ++p)
    if (!_contentPages[size_t(p)].empty() && _contentPages[size_t(p)][0].rewardType == type) return p;
  return -1;
}

float SkinSceneManager::Random01() {
  Engine::App* app = Engine::App::current();
  // Without a running app the draw is 0, which picks the first candidate and keeps the purchase
  // working.
  if (!app) return 0;
  return std::uniform_real_distribution<float>(0, 1)(app->random());
}

// --- input -----------------------------------------------------------------------------------

void SkinSceneManager::OnClickCell(SkinCell& cell) {
  // Taps on locked cells end here, as do taps during a slide or a purchase.
  if (!_isControllable || !cell.HasSkin()) return;
  Data::User& user = Common::user();
  user.SetCarSkinId(cell.GetSkinId());
  // Saved at once, so the choice does not depend on how the screen is left.
  Common::SaveUserData();
  Sound::Play(Sound::Se::CarSelect);
  Vibration::Weak();
  // The cell used before has to lose its green frame as well, so the visible cells are refreshed
  // together.
  for (SkinCell* c : _cells)
    if (c && c->gameObject().activeSelf()) c->UpdateState();
  PlayPreviewChange();
}

// Slides the old car out to x = 10, swaps the model there and brings the new one in from x = -10.
void SkinSceneManager::PlayPreviewChange() {
  if (!_carSkinRoot) {
    UpdatePreview();
    return;
  }
  // Input stays open during this animation, so a second tap can arrive in the middle of it. The
  // running sequence is stopped so that two of them do not move the same root; the new one goes on
  // from where the car stands.
  _previewSeq.Kill();
  Engine::Transform* root = _carSkinRoot;
  // The sequence can outlast this object, so the callback goes through the reference and does
  // nothing when the manager is gone.
  Engine::Ref<SkinSceneManager> self(this);
  _previewSeq = Engine::Sequence::Create();
  _previewSeq.Append(Engine::Tween::LocalMove(*root, {10, 0, 0}, 0.25f).SetEase(Engine::Ease::InSine))
      .AppendCallback([self, root] {
        if (SkinSceneManager* m = self.get()) {
          // Reads the skin id from the user data at this moment, so the last choice is the one
          // that appears.
          m->UpdatePreview();
          root->SetLocalPosition({-10, 0, 0});
        }
      })
      .Append(Engine::Tween::LocalMove(*root, {0, 0, 0}, 0.25f).SetEase(Engine::Ease::OutSine))
      .SetLink(&gameObject());
}

void SkinSceneManager::OnClickPrev() { MovePage(-1); }

void SkinSceneManager::OnClickNext() { MovePage(+1); }

void SkinSceneManager::OnClickTab(Reward::Type type) {
  if (!_isControllable) return;
  const int page = FirstPageOf(type);
  // From the second page of a kind its own tab leads back to the first; on that first page the tap
  // does nothing.
  if (page < 0 || page == _pageIndex) return;
  SlideToPage(page);
}

void SkinSceneManager::MovePage(int delta) {
  // The check for no pages also protects the clamp below, whose upper bound would be -1 and so lie
  // under its lower bound.
  if (!_isControllable || _contentPages.empty()) return;
  // Stops at both ends instead of wrapping: with five pages, +1 on page 4 stays at 4 and is
  // dropped below.
  const int page = std::clamp(_pageIndex + delta, 0, int(_contentPages.size()) - 1);
  if (page == _pageIndex) return;
  SlideToPage(page);
}

// Slides the grid out, refills it out of sight and slides it back in. The page must be a valid
// index, as it is used without a check. Input stays blocked until the grid is back in place.
void SkinSceneManager::SlideToPage(int page) {
  const bool back = page < _pageIndex;
  _isControllable = false;
  if (_prev) _prev->SetActive(false);
  if (_next) _next->SetActive(false);
  if (_footerRoot) _footerRoot->SetLocalScale({0, 0, 0});
  Sound::Play(Sound::Se::PageSlide);
  // Without a grid to move, the page is changed at once. The cells are still filled before the
  // footer and tabs, which read the kind from them.
  if (!_contentRoot) {
    _pageIndex = page;
    UpdatePager(), UpdateContent(), UpdateFooter(), UpdateTabs(), UpdateArrows();
    if (_footerRoot) _footerRoot->SetLocalScale({1, 1, 1});
    _isControllable = true;
    return;
  }
  // Going forward, the grid leaves to -1000, jumps to +1000 and comes back to 0, so the new page
  // enters from the opposite side. Going back mirrors this.
  const float out = back ? 1000.0f : -1000.0f;
  Engine::RectTransform* grid = _contentRoot;
  Engine::Ref<SkinSceneManager> self(this);
  _contentSeq.Kill();
  _contentSeq = Engine::Sequence::Create();
  _contentSeq.Append(Engine::Tween::AnchorPosX(*grid, out, 0.15f).SetEase(Engine::Ease::InSine))
      .AppendCallback([self, grid, page, out] {
        SkinSceneManager* m = self.get();
        if (!m) return;
        // The index changes only now, with the old page out of view, so until then the footer goes
        // on describing the page being left.
        m->_pageIndex = page;
        m->UpdatePager();
        m->UpdateContent();
        m->UpdateFooter();
        m->UpdateTabs();
        grid->SetAnchoredPosition({-out, grid->anchoredPosition().y});
      })
      .Append(Engine::Tween::AnchorPosX(*grid, 0, 0.15f).SetEase(Engine::Ease::OutSine))
      .AppendCallback([self] {
        SkinSceneManager* m = self.get();
        if (!m) return;
        // The arrows were hidden at the start and return together with input, now that the grid
        // stands still.
        m->UpdateArrows();
        m->_isControllable = true;
        if (m->_footerRoot) Engine::Tween::Scale(*m->_footerRoot, 1, 0.15f).SetEase(Engine::Ease::OutBack);
      })
      .SetLink(&gameObject());
}

void SkinSceneManager::OnClickUnlock() {
  if (!_isControllable || !CanUnlockByCoin()) return;
  const Reward::Type kind = GetCurrentRewardType();
  // The roulette needs the won skin's cell on screen, so the skin is drawn from the locked cells
  // of this page; when they are all owned but the kind has locked skins on another page, the
  // button first pages there.
  std::vector<int32_t> candidates;
  // Only locked cells of this page can be won, so the roulette can end on a cell the player sees.
  for (SkinCell* c : _cells)
    if (c && c->gameObject().activeSelf() && c->rewardType == kind && !c->HasSkin()) candidates.push_back(c->GetSkinId());
  if (candidates.empty()) {
    const Data::User& user = Common::user();
    for (int p = 0; p < int(_contentPages.size()); ++p)
      for (const Content& c : _contentPages[size_t(p)])
        if (c.rewardType == kind && !user.HasCarSkin(c.skinId)) {
          // Only turns the page; nothing is bought, and the player has to press the button again
          // there.
          SlideToPage(p);
          return;
        }
    return;
  }
  // Blocks further taps until CoUnlock ends, so one press cannot pay twice.
  _isControllable = false;
  // With three candidates a draw of 0.7 gives 2.1 and so index 2. The upper limit covers a draw
  // that rounding has brought up to 1, which would give index 3.
  const int pick = std::min(int(Random01() * float(candidates.size())), int(candidates.size()) - 1);
  StartRoutine(CoUnlock(candidates[size_t(pick)]));
}

void SkinSceneManager::OnClickCloseButton() {
  if (!_isControllable) return;
  Hide();
}

void SkinSceneManager::OnClickLevelSelection() {
  if (!_isControllable) return;
  int index = 0;
  // The completed count is one more than the position of the last finished level: after five
  // levels the list is centred on the actual index for position 4. Without finished levels it
  // stays at 0.
  if (_levelBundle && _levelCompleteCount > 0) index = _levelBundle->GetActualLevelIndex(_levelCompleteCount - 1);
  ToggleLevelSelection(index);
}

void SkinSceneManager::OpenLevelSelection(int selectedIndex) {
  // The play screen opens the screen at the list when a replayed level has ended: the list is
  // then all the player came for, and closing it goes straight back to the game.
  _closeWithLevelSelection = true;
  ToggleLevelSelection(selectedIndex);
}

void SkinSceneManager::OnLevelSelectionClosed() {
  // The _shown check keeps a list that closes after the screen from hiding it a second time.
  // Without the flag, closing the list leads back to the skins.
  if (_closeWithLevelSelection && _shown) Hide();
}

// Creates the list on first use and then opens it or, if it is already visible, closes it.
void SkinSceneManager::ToggleLevelSelection(int selectedIndex) {
  if (!_levelSelection.get()) {
    Engine::Transform* parent = _fullScreenCanvas ? _fullScreenCanvas : (_screenRoot ? &_screenRoot->transform() : nullptr);
    if (!parent) return;
    const char* path = Rewards::kLevelSelectionPrefab;
    Engine::Object* o = Engine::Resources::Instantiate(path, parent);
    LevelSelectionView* view = nullptr;
    if (o)
      for (Engine::Component* c : o->GetComponents<Engine::Component>())
        if ((view = dynamic_cast<LevelSelectionView*>(c))) break;
    if (!view) {
      Engine::Log::Error("SkinSceneManager.OpenLevelSelection: no level selection in " + std::string(path));
      // An object without a usable view is removed again. _levelSelection stays empty, so the next
      // tap tries the load afresh.
      if (o) Engine::Destroy(o);
      return;
    }
    view->Init(this, 0, _levelBundle, &Common::user().levelResults());
    _levelSelection = view;
  }
  LevelSelectionView* view = _levelSelection.get();
  if (view->Visible()) {
    view->Hide();
    return;
  }
  // Without a bundle the list is told there are no levels.
  view->Show(selectedIndex, _levelCompleteCount, _levelBundle ? _levelBundle->levelCount() : 0);
}

void SkinSceneManager::OnLevelSelected(int indexInBundle) {
  // Stored before Hide, because Hide runs the callback and the owner may read the chosen level
  // there.
  _selectedLevelIndexInBundle = indexInBundle;
  // Closed here, so that reopening the screen at the replayed level shows it again.
  if (LevelSelectionView* view = _levelSelection.get(); view && view->Visible()) view->Hide();
  Hide();
}

// --- buying ----------------------------------------------------------------------------------

std::vector<int> SkinSceneManager::MakeRouletteSteps(int count, int target, const std::function<float()>& random01) {
  // Returns 20 cell positions that end on the target and never repeat a position twice in a row.
  // Count must be at least 2, since with one cell there is no other to move to; CoUnlock checks
  // this before calling.
  constexpr int kSteps = 20;
  std::vector<int> steps;
  steps.reserve(kSteps);
  // The list is made from the end backwards, which fixes the final position and lets the earlier
  // ones be random.
  steps.push_back(target);
  for (int i = 1; i < kSteps; ++i) {
    // Uniform over the other count - 1 cells: draw among them and skip over the last one.
    int r = std::min(int(random01() * float(count - 1)), count - 2);
    // With five cells and the last one at 2, the draw gives 0 to 3: 0 and 1 stay, while 2 and 3
    // become 3 and 4. Position 2 cannot come up, and the other four are equally likely.
    if (r >= steps.back()) ++r;
    steps.push_back(r);
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}

// Slows the roulette towards its end. The 20 steps take 10 * 0.1 + 5 * 0.2 + 3 * 0.35 + 2 * 0.5 =
// 4.05 seconds.
float SkinSceneManager::RouletteStepSeconds(int i) {
  if (i < 10) return 0.1f;
  if (i < 15) return 0.2f;
  if (i < 18) return 0.35f;
  return 0.5f;
}

// Records the purchase first, then plays the roulette, the flash and the change of the preview.
// OnClickUnlock has blocked input before starting it, and the end of the routine opens it again.
Engine::Routine SkinSceneManager::CoUnlock(int32_t wonId) {
  std::vector<SkinCell*> locked;
  // Position of the won cell within the locked list, or -1 if it is not on this page. The list has
  // to be collected before the purchase is recorded, because HasSkin would then drop the won cell
  // from it.
  int t = -1;
  for (SkinCell* c : _cells) {
    if (!c || !c->gameObject().activeSelf() || c->HasSkin()) continue;
    if (c->GetSkinId() == wonId) t = int(locked.size());
    locked.push_back(c);
  }

  Data::User& user = Common::user();
  // The price is taken from the field while it still holds what the player agreed to; once the new
  // skin counts as owned, the next UpdateFooter asks for the price at one more owned skin.
  user.UseCoins(_requireCoins);
  user.CompleteCarSkin(wonId);
  user.SetCarSkinId(wonId);
  // Saved before the show starts, so leaving during the animation loses neither the skin nor the
  // payment.
  Common::SaveUserData();
  if (CoinCounter* counter = Core::instance ? Core::instance->coinCounter() : nullptr)
    counter->PlayTo(user.coins(), 0.5f);

  _lastRouletteCells.clear();
  // With a single locked cell there is nothing to choose between, so the roulette is skipped and
  // the flash follows directly.
  if (locked.size() >= 2 && t >= 0) {
    std::vector<int> steps = MakeRouletteSteps(int(locked.size()), t, [this] { return Random01(); });
    SkinCell* previous = nullptr;
    for (int i = 0; i < int(steps.size()); ++i) {
      // The steps count positions in the locked list, while _lastRouletteCells below records
      // positions in _cells.
      SkinCell* cell = locked[size_t(steps[size_t(i)])];
      if (previous) previous->ToUnlockDefault();
      cell->ToUnlockWillOpen();
      previous = cell;
      for (size_t k = 0; k < _cells.size(); ++k)
        if (_cells[k] == cell) _lastRouletteCells.push_back(int(k));
      Sound::Play(Sound::Se::SkinUnlockSelect);
      Vibration::Weak();
      // The wait follows the highlight, so the last and longest step holds on the won cell, which
      // is still highlighted when the loop ends.
      co_await Engine::Seconds(RouletteStepSeconds(i));
    }
  }

  SkinCell* won = t >= 0 ? locked[size_t(t)] : nullptr;
  if (won && won->_flash) {
    Engine::UI::Image* flash = won->_flash;
    // The fade runs on the image and the growth on its transform, so both targets have to be
    // cleared before the flash starts anew.
    Engine::Tween::Kill(flash);
    Engine::Tween::Kill(&flash->transform());
    flash->SetAlpha(1);
    flash->transform().SetLocalScale({1, 1, 1});
    Engine::Tween::Fade(*flash, 0, 0.25f);
    Engine::Tween::Scale(flash->transform(), 2, 0.25f);
  }
  // Replaces the locked face with the car. This works only because the skin was added to the user
  // data above.
  if (won) won->TryUnlock(wonId);
  // The cell used before must lose its frame too, since the won skin has become the one in use.
  for (SkinCell* c : _cells)
    if (c && c->gameObject().activeSelf()) c->UpdateState();
  Sound::Play(Sound::Se::CarRewardGet);
  Vibration::Strong();
  co_await Engine::Seconds(0.25f);

  // Like PlayPreviewChange the old car slides out, but the new one then grows from nothing in the
  // middle instead of sliding in.
  if (_carSkinRoot) {
    Engine::Transform* root = _carSkinRoot;
    Engine::Ref<SkinSceneManager> self(this);
    _previewSeq.Kill();
    _previewSeq = Engine::Sequence::Create();
    _previewSeq.Append(Engine::Tween::LocalMove(*root, {10, 0, 0}, 0.25f).SetEase(Engine::Ease::InSine))
        .AppendInterval(0.25f)
        .AppendCallback([self, root] {
          if (SkinSceneManager* m = self.get()) m->UpdatePreview();
          // The scale is set to zero before the position returns to the centre, so the new car is
          // not seen before it starts to grow.
          root->SetLocalScale({0, 0, 0});
          root->SetLocalPosition({0, 0, 0});
        })
        .Append(Engine::Tween::Scale(*root, 1, 0.35f).SetEase(Engine::Ease::OutBack))
        .SetLink(&gameObject());
    // Waiting for the sequence keeps input blocked until the new car stands in place.
    co_await _previewSeq;
  } else {
    UpdatePreview();
  }
  // From here the next purchase is possible, and the footer below gives its price.
  _isControllable = true;
  UpdateFooter();
}

// --- the screen's objects --------------------------------------------------------------------

namespace {

Engine::Object* BuildCell(SkinSceneManager& m, Engine::Transform* grid, int i, Engine::Transform* stages) {
  const int col = i % kColumns, row = i / kColumns;
  // Positions count from the top centre of the grid. The columns lie at x = -296, 0 and 296 and
  // the row centres at y = -115, -345 and -575.
  const Vec2 pos{(float(col) - 1) * (kCellSize.x + kCellGap), -(float(row) + 0.5f) * (kCellSize.y + kCellGap)};
  // The cell is a plain node: its shadow, face and marks are children drawn in that order.
  Engine::Object* o = Build::Node(grid, "Cell", {.anchor = {0.5f, 1}, .position = pos, .size = kCellSize});
  auto& cell = o->AddComponent<SkinCell>();
  Engine::Object* shadow = Build::Node(&o->transform(), "Shadow", {.position = {0, -8}, .size = kCellSize});
  Build::AddImage(*shadow, {.color = {0.05f, 0.1f, 0.25f, 0.14f}, .sprite = Shapes::RoundedRect(34)});
  Engine::Object* face = Build::Node(&o->transform(), "Back", UiRect::Fill());
  auto& back =
      Build::AddImage(*face, {.color = {0.94f, 0.96f, 1, 1}, .sprite = Shapes::RoundedRect(34), .raycastTarget = true});

  // The "in use" frame: a green ring drawn around the cell, under its face.
  Engine::Object* used = Build::Node(&o->transform(), "Used", {.size = kCellSize + Vec2{16, 16}});
  Build::AddImage(*used, {.color = kGreen, .sprite = Shapes::RoundedRect(42)});
  // The frame is 296 by 230 and this face 276 by 210, which leaves a green ring 10 units wide.
  Build::Image(&used->transform(), "Face", {.size = kCellSize - Vec2{4, 4}},
               {.color = {0.94f, 0.96f, 1, 1}, .sprite = Shapes::RoundedRect(32)});
  Engine::Object* badge =
      Build::Node(&used->transform(), "Badge", {.anchor = {1, 1}, .position = {-30, -30}, .size = {64, 64}});
  Build::AddImage(*badge, {.color = kGreen, .sprite = Shapes::Circle()});
  Build::Image(&badge->transform(), "Tick", {.size = {40, 40}}, {.sprite = Kit::TickIcon()});
  cell._usedRoot = used;

  // Mark for a skin that is owned but not in use; UpdateState shows either this or the frame.
  Engine::Object* owned =
      Build::Node(&o->transform(), "Owned", {.anchor = {1, 1}, .position = {-28, -28}, .size = {40, 40}});
  Build::AddImage(*owned, {.color = {0.75f, 0.8f, 0.87f, 1}, .sprite = Kit::TickIcon()});
  cell._completedRoot = owned;

  // The model's picture, drawn by the cell's own stage camera.
  Engine::Object* pic = Build::Node(&o->transform(), "Model", {.size = kCellSize - Vec2{8, 8}});
  auto& raw = pic->AddComponent<Engine::UI::RawImage>();
  // The picture must not catch taps, which are meant for the face below it.
  raw.raycastTarget = false;
  Rewards::PreviewStageSettings s;
  // Starts at i + 1 because the first place belongs to the big preview.
  s.origin = kStageOrigin + Vec3{float(i + 1) * kStageSpacing, 0, 0};
  s.textureWidth = 280;
  s.textureHeight = 224;
  s.distance = 5.6f;
  s.pitch = 28;
  s.fieldOfView = 30;
  Rewards::PreviewStage stage = Rewards::MakePreviewStage("CellStage", stages, s, &raw);
  cell._skinRoot = stage.modelRoot;
  cell._modelImage = pic;

  // The locked face: the kind's soft colour, a big lock and a question mark.
  Engine::Object* lockedRoot = Build::Node(&o->transform(), "Locked", UiRect::Fill());
  // No colour is given here, as UpdateState sets it to the normal one.
  auto& lockedBack = Build::AddImage(*lockedRoot, {.sprite = Shapes::RoundedRect(34)});
  cell._unlockedRoot = lockedRoot;
  cell._unlockedBackground = &lockedBack;
  Engine::Object* lockBack =
      Build::Node(&lockedRoot->transform(), "LockDisc", {.position = {0, 6}, .size = {120, 120}});
  Build::AddImage(*lockBack, {.color = {0.86f, 0.89f, 0.94f, 1}, .sprite = Shapes::Circle()});
  Engine::Object* lock = Build::Node(&lockBack->transform(), "Lock", {.size = {70, 70}});
  Build::AddImage(*lock, {.color = {0.55f, 0.6f, 0.7f, 1}, .sprite = Kit::LockIcon()});

  // Created after the other faces so that it covers them, and transparent until CoUnlock lights
  // it.
  auto& flashImage = Build::Image(&o->transform(), "Flash", UiRect::Fill(),
                                  {.color = {1, 1, 1, 0}, .sprite = Shapes::RoundedRect(34)});
  cell._flash = &flashImage;

  auto& button = o->AddComponent<Engine::UI::Button>();
  button.targetGraphic = &back;
  button.pressedScale = 0.95f;
  // The listener holds a reference that can be checked, so a tap that arrives after the cell is
  // gone does nothing.
  Engine::Ref<SkinCell> ref(&cell);
  button.onClick.AddListener([ref] {
    if (SkinCell* c = ref.get()) c->OnClick();
  });
  (void)m;
  return o;
}

// Builds the whole screen and wires its fields. Both the screen and the full screen canvas end up
// inactive, and Show switches them on.
void BuildSkinScreen(Engine::SceneFile& file) {
  Engine::Object* root = Engine::Object::CreateIn(file, "SkinScene");
  auto& scene = root->AddComponent<SkinScene>();
  auto& m = root->AddComponent<SkinSceneManager>();
  scene.manager = &m;

  Engine::Object* screen = Engine::Object::Create("Screen", &root->transform());
  m._screenRoot = screen;
  // The stages hang under the screen object, so hiding the screen switches off their models too.
  Engine::Object* stages = Engine::Object::Create("Stages", &screen->transform());

  Engine::Canvas& canvas = Kit::MakeCanvas("Canvas", &screen->transform(), 10);
  m._uiCanvas = &canvas;
  Engine::Transform* ui = &canvas.transform();

  // The backdrop covers the whole view: the core camera does not clear while the screen shows.
  Engine::Object* backdrop = Build::Node(ui, "Backdrop", UiRect::Fill());
  Build::AddImage(*backdrop, {.color = kBackdropTop, .raycastTarget = true});
  Build::Image(ui, "Glow", {.anchor = {0.5f, 1}, .position = {0, -420}, .size = {1500, 1100}},
               {.color = {1, 1, 1, 0.16f}, .sprite = Shapes::SoftCircle()});
  Engine::Object* lower = Build::Node(ui, "Lower", {.anchor = {0.5f, 0}, .position = {0, 600}, .size = {1080, 1200}});
  // Anchors from 0 to 1 with a width delta of 0 make the panel as wide as the canvas, also where
  // that is wider than the 1080 reference.
  Engine::GetRectTransform(*lower).SetAnchors({0, 0}, {1, 0});
  Engine::GetRectTransform(*lower).SetSizeDelta({0, 1200});
  Build::AddImage(*lower, {.color = {0.93f, 0.95f, 0.99f, 1}, .sprite = Shapes::RoundedRect(80)});

  // Header.
  m._keyCounter = BuildKeyCounter(ui);

  // The big preview of the chosen car.
  Engine::Object* previewPanel =
      Kit::Panel(ui, "Preview", {.anchor = {0.5f, 1}, .position = {0, -400}, .size = {960, 380}},
                 {.color = {1, 1, 1, 0.22f}, .radius = 60, .shadow = false});
  Build::Text(&previewPanel->transform(), "Title", {.anchor = {0.5f, 1}, .position = {0, -50}, .size = {600, 70}},
              {.text = Kit::Text("skin_header"), .size = 58, .font = Localization::LanguageFont(), .bestFit = true});
  Build::Image(&previewPanel->transform(), "Floor", {.position = {0, -120}, .size = {620, 120}},
               {.color = {0, 0, 0, 0.18f}, .sprite = Shapes::SoftCircle()});
  Engine::Object* previewPic = Build::Node(&previewPanel->transform(), "Picture", UiRect::Fill());
  auto& previewRaw = previewPic->AddComponent<Engine::UI::RawImage>();
  previewRaw.raycastTarget = false;
  Rewards::PreviewStageSettings ps;
  ps.origin = kStageOrigin;
  ps.textureWidth = 768;
  ps.textureHeight = 320;
  ps.distance = 6.2f;
  ps.pitch = 20;
  ps.fieldOfView = 26;
  ps.lookOffset = {0, 0.7f, 0};
  Rewards::PreviewStage preview = Rewards::MakePreviewStage("PreviewStage", &stages->transform(), ps, &previewRaw);
  m._carSkinRoot = preview.modelRoot;
  // The stand-in model when the chosen skin cannot be built: the plain sedan everybody owns.
  Engine::Object* fallback = Engine::Object::Create("DefaultCarSkin", preview.modelRoot);
  // The car itself is switched on for good; UpdatePreview shows and hides the object around it.
  if (Engine::Object* car = Engine::Resources::Instantiate(std::string("CarSkins/") + "10001_Sedan", &fallback->transform()))
    car->SetActive(true);
  // Also matters for the other cars: UpdatePreview gives its copies the layer of this object.
  Rewards::MoveToPreviewLayer(*fallback);
  fallback->SetActive(false);
  m._defaultCarSkin = fallback;

  // Tabs of the four kinds.
  Engine::Object* tabs = Build::Node(ui, "Tabs", {.anchor = {0.5f, 1}, .position = {0, -654}, .size = {960, 92}});
  for (int i = 0; i < 4; ++i) {
    const Reward::Type kind = kKinds[i];
    // Places the tabs at x = -360, -120, 120 and 360.
    const Vec2 pos{(float(i) - 1.5f) * 240, 0};
    Engine::Object* tab = Build::Node(&tabs->transform(), "Tab", {.position = pos, .size = {226, 84}});
    auto& image =
        Build::AddImage(*tab, {.color = {1, 1, 1, 0.85f}, .sprite = Shapes::RoundedRect(42), .raycastTarget = true});
    auto& label = Build::AddText(*Build::Node(&tab->transform(), "Label", {.position = {0, 2}, .size = {200, 64}}),
                                 {.text = Kit::Text(KindTextKey(kind)),
                                  .size = 38,
                                  .color = KindColor(kind),
                                  .font = Localization::LanguageFont(),
                                  .bestFit = true});
    auto& b = Build::AddButton(*tab, image);
    b.pressedScale = 0.95f;
    Engine::Ref<SkinSceneManager> ref(&m);
    b.onClick.AddListener([ref, kind] {
      if (SkinSceneManager* mm = ref.get()) mm->OnClickTab(kind);
    });
    // Tabs and labels are stored in the order of kKinds, which UpdateTabs relies on.
    m._tabs.push_back(&image);
    m._tabLabels.push_back(&label);
  }

  // The grid of cells, slid sideways when paging.
  Engine::Object* gridArea = Build::Node(
      ui, "GridArea", {.anchor = {0.5f, 1}, .position = {0, kGridTop}, .size = {1080, 3 * (kCellSize.y + kCellGap)}});
  // With the pivot at the top edge the area hangs down from kGridTop, covering -728 to -1418.
  Engine::GetRectTransform(*gridArea).SetPivot({0.5f, 1});
  // Cuts the cells off at the edge of the area while the grid slides out and in.
  gridArea->AddComponent<Engine::UI::RectMask>();
  Engine::Object* grid = Build::Node(&gridArea->transform(), "Content", {.anchor = {0.5f, 1}, .size = {1080, 0}});
  m._contentRoot = &Engine::GetRectTransform(*grid);
  for (int i = 0; i < kColumns * kRows; ++i) {
    Engine::Object* cellObj = BuildCell(m, &grid->transform(), i, &stages->transform());
    // Stored row by row from the top left, which is the order UpdateContent fills them in; the
    // first cell is therefore in use on any page that has skins.
    m._cells.push_back(cellObj->GetComponent<SkinCell>());
  }

  // Arrows beside the grid.
  const float arrowY = kGridTop - 1.5f * (kCellSize.y + kCellGap);
  Engine::Ref<SkinSceneManager> mref(&m);
  auto& prev = Kit::RoundButton(ui, "Prev", {.anchor = {0, 1}, .position = {52, arrowY}, .size = {84, 84}},
                                {.color = {1, 1, 1, 0.95f}, .icon = Kit::ArrowIcon()}, [mref] {
                                  if (SkinSceneManager* mm = mref.get()) mm->OnClickPrev();
                                });
  // Both arrows share one icon, so this button is turned around to point the other way.
  prev.transform().SetLocalEulerAngles({0, 0, 180});
  if (auto* icon = prev.gameObject().transform().Find("Icon")) SetTint(icon->gameObject().GetComponent<Engine::UI::Image>(), kInk);
  m._prev = &prev.gameObject();
  auto& next = Kit::RoundButton(ui, "Next", {.anchor = {1, 1}, .position = {-52, arrowY}, .size = {84, 84}},
                                {.color = {1, 1, 1, 0.95f}, .icon = Kit::ArrowIcon()}, [mref] {
                                  if (SkinSceneManager* mm = mref.get()) mm->OnClickNext();
                                });
  if (auto* icon = next.gameObject().transform().Find("Icon")) SetTint(icon->gameObject().GetComponent<Engine::UI::Image>(), kInk);
  m._next = &next.gameObject();

  // Pager dots.
  Engine::Object* pager = Build::Node(
      ui, "Pager",
      {.anchor = {0.5f, 1}, .position = {0, kGridTop - 3 * (kCellSize.y + kCellGap) - 20}, .size = {600, 30}});
  m._pagerRoot = &pager->transform();
  Engine::Object* dot = Build::Node(&pager->transform(), "Dot", {.size = {26, 26}});
  auto& dotImage = Build::AddImage(*dot, {.sprite = Shapes::Circle()});
  // Serves only as the pattern that Prepare copies, so it stays hidden itself.
  dot->SetActive(false);
  m._pagerTemplate = &dotImage;
  // Dots are white or grey; a dark ring behind the row keeps both readable on the light panel.
  Engine::Object* pagerBack = Build::Node(
      ui, "PagerBack",
      {.anchor = {0.5f, 1}, .position = {0, kGridTop - 3 * (kCellSize.y + kCellGap) - 20}, .size = {420, 44}});
  Build::AddImage(*pagerBack, {.color = {0.2f, 0.3f, 0.45f, 0.35f}, .sprite = Shapes::RoundedRect(22)});
  // The bar is created after the dots and would cover them; taking over their place among the
  // siblings puts it behind.
  pagerBack->transform().SetSiblingIndex(pager->transform().GetSiblingIndex());

  // Footer: the unlock button on coin pages, an explanation on the others.
  Engine::Object* footer = Build::Node(ui, "Footer", {.anchor = {0.5f, 0}, .position = {0, 398}, .size = {1000, 150}});
  m._footerRoot = &footer->transform();
  auto& unlock =
      Kit::PillButton(&footer->transform(), "Unlock", {.size = {600, 140}}, {.color = kGreen, .textSize = 50}, [mref] {
        if (SkinSceneManager* mm = mref.get()) mm->OnClickUnlock();
      });
  m._unlockButton = &unlock.gameObject();
  auto& unlockLabel = Build::Text(
      &unlock.transform(), "Label", {.position = {0, 30}, .size = {520, 60}},
      {.text = Kit::Text("skin_unlock"), .size = 48, .font = Localization::LanguageFont(), .bestFit = true});
  m._unlockButtonLabel = &unlockLabel;
  Engine::Object* priceRow = Build::Node(&unlock.transform(), "Price", {.position = {0, -32}, .size = {360, 64}});
  Engine::Object* coin = Build::Node(&priceRow->transform(), "Coin", {.position = {-80, 0}, .size = {60, 60}});
  auto& coinImage = Build::AddImage(*coin, {.sprite = Rewards::Icons::Coin()});
  auto& price = Build::Text(&priceRow->transform(), "Amount", {.position = {40, 0}, .size = {180, 60}},
                            {.text = "0", .size = 50, .font = Localization::LanguageFont(), .bestFit = true});
  price.alignment = Engine::UI::TextAnchor::MiddleLeft;
  m._unlockPrice = &price;
  m._unlockButtonGraphics = {Kit::FaceOf(unlock), &unlockLabel, &coinImage, &price};
  // Keeps the undimmed colours, index for index with the graphics, for UpdateFooter to scale. A
  // missing graphic still adds an entry so that the two lists stay aligned.
  for (Engine::UI::Graphic* g : m._unlockButtonGraphics) m._unlockButtonColors.push_back(g ? g->color : Color{1, 1, 1, 1});

  // Makes one explanation panel in the place of the unlock button. It starts hidden, and
  // UpdateFooter shows the one for the current kind.
  auto explanation = [&](const char* name, const char* key, Engine::SpritePtr icon, const Color& color) {
    Engine::Object* e =
        Kit::Panel(&footer->transform(), name, {.size = {880, 140}}, {.color = {1, 1, 1, 1}, .radius = 48});
    Engine::Object* disc =
        Build::Node(&e->transform(), "Icon", {.anchor = {0, 0.5f}, .position = {90, 0}, .size = {112, 112}});
    Build::AddImage(*disc, {.color = color, .sprite = Shapes::Circle()});
    Build::Image(&disc->transform(), "Picture", {.size = {80, 80}}, {.sprite = std::move(icon)});
    auto& t = Build::Text(
        &e->transform(), "Text", {.position = {70, 0}, .size = {660, 120}},
        {.text = Kit::Text(key), .size = 40, .color = kInk, .font = Localization::LanguageFont(), .bestFit = true});
    t.alignment = Engine::UI::TextAnchor::MiddleLeft;
    e->SetActive(false);
    return e;
  };
  m._surpriseExplanation = explanation("SurpriseExplanation", "skin_surprise_hint", Kit::GiftIcon(), {1, 0.9f, 0.93f, 1});
  m._keyRewardExplanation = explanation("KeyExplanation", "skin_key_hint", Rewards::Icons::Key(), {0.86f, 0.97f, 0.95f, 1});

  // Bottom bar: vibration switch, close, level selection.
  Engine::Object* bottom = Build::Node(ui, "Bottom", {.anchor = {0.5f, 0}, .position = {0, 240}, .size = {1080, 150}});
  m._vibrationButton = BuildVibrationButton(
      &Build::Node(&bottom->transform(), "Vibration", {.anchor = {0, 0.5f}, .position = {120, 0}, .size = {150, 150}})
           ->transform(),
      140);
  Kit::PillButton(&bottom->transform(), "Close", {.size = {340, 130}},
                  {.color = {0.16f, 0.5f, 0.93f, 1}, .text = Kit::Text("skin_close"), .textSize = 52}, [mref] {
                    if (SkinSceneManager* mm = mref.get()) mm->OnClickCloseButton();
                  });
  auto& levels = Kit::RoundButton(&bottom->transform(), "LevelSelect",
                                  {.anchor = {1, 0.5f}, .position = {-120, 0}, .size = {140, 140}},
                                  {.color = {0.98f, 0.6f, 0.15f, 1}, .icon = Kit::ListIcon()}, [mref] {
                                    if (SkinSceneManager* mm = mref.get()) mm->OnClickLevelSelection();
                                  });
  m._levelSelectButton = &levels.gameObject();

  // The level selection has a canvas of its own over the screen.
  Engine::Canvas& full = Kit::MakeCanvas("FullScreenCanvas", &root->transform(), 11);
  m._fullScreenCanvas = &full.transform();
  // Off until Show; the level list is later created under this canvas.
  full.gameObject().SetActive(false);

  screen->SetActive(false);
}

}  // namespace

// Registers the level selection as well, because ToggleLevelSelection creates it by its prefab
// path. The screen's own objects are made when the registered builder is run.
void RegisterSkinScene(Engine::SceneFiles& scenes) {
  Rewards::RegisterLevelSelection();
  scenes.Register(SkinScene::kClassName, [](Engine::SceneFile& f) { BuildSkinScreen(f); });
}

}  // namespace Bayline
