/*
 * Shows the playable levels of a bundle as a scrolling grid of numbered tiles and passes a tap on
 * to the skin manager. RegisterSimpleLevelList supplies the prefab builder, which creates the
 * widgets and hands the component its root, content and scroll view. Init then stores the manager
 * and hides the list, and every Show throws the old tiles away and builds new ones from the
 * current progress. Tiles and the close button hold a Ref to the list, so a late click finds null
 * once it is gone.
 */
#include "rewards/simple_level_list.h"

#include <algorithm>
#include <string>

#include "engine/core/resources.h"
#include "engine/ui/shapes.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_build.h"
#include "presentation/localization_manager.h"
#include "rewards/screen_kit.h"

namespace Bayline::Rewards {

namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;
using Engine::Color;
using Engine::Vec2;

namespace {
constexpr int kColumns = 4;
constexpr Vec2 kTile{210, 210};
constexpr float kGap = 26;
}  // namespace

void SimpleLevelList::Init(SkinSceneManager* skinManager, const LevelBundle*) {
  _skinManager = skinManager;
  Hide();
}

void SimpleLevelList::Show(int centerIndex, int levelCompleteCount, int totalLevelCount) {
  if (_rootObject) _rootObject->SetActive(true);
  if (!_content) return;
  for (Engine::UI::Button* b : _items)
    if (b) Engine::Destroy(&b->gameObject());
  _items.clear();
  // Every finished level and the next new one; nothing past the bundle's end.
  const int count = std::clamp(levelCompleteCount + 1, 0, std::max(0, totalLevelCount));
  const int rows = (count + kColumns - 1) / kColumns;
  // Rows are rounded up, so 6 tiles take 2 rows and the content is 2 * 236 + 26 = 498 high. This
  // comes before the scroll position is set, as that is relative to the content's height.
  _content->SetSizeDelta({_content->sizeDelta().x, float(rows) * (kTile.y + kGap) + kGap});
  Engine::Ref<SimpleLevelList> self(this);
  for (int i = 0; i < count; ++i) {
    const int col = i % kColumns, row = i / kColumns;
    // Columns are centred on the content: x is -354, -118, 118 and 354. Y runs down from the top
    // edge, -144 for the first row and 236 less for each further one.
    const Vec2 pos{(float(col) - (kColumns - 1) * 0.5f) * (kTile.x + kGap), -kGap - (float(row) + 0.5f) * (kTile.y + kGap)};
    // No tile matches once every level is finished, because the count then stops at the bundle's
    // end.
    const bool latest = i == levelCompleteCount;
    auto& b = Kit::PillButton(&_content->transform(), "Level", {.anchor = {0.5f, 1}, .position = pos, .size = kTile},
                              {.color = latest ? Color{0.98f, 0.6f, 0.15f, 1} : Color{0.16f, 0.5f, 0.93f, 1},
                               .text = std::to_string(i + 1),
                               .textSize = 72},
                              [self, i] {
                                if (SimpleLevelList* l = self.get()) l->OnClickItem(i);
                              });
    // A square pill would be a full circle, so the face gets a rounded square instead.
    if (auto* img = Kit::FaceOf(b)) img->sprite = Shapes::RoundedRect(44);
    _items.push_back(&b);
  }
  // Open at the asked level's row, as far as the list allows.
  if (_scroll && rows > 0) {
    const int row = std::clamp(centerIndex, 0, std::max(0, count - 1)) / kColumns;
    // 1 is the top and 0 the bottom: row 1 of 3 gives 0.5. A single row is handled apart because
    // the division would be by zero.
    _scroll->SetVerticalNormalizedPosition(rows <= 1 ? 1.0f : 1.0f - float(row) / float(rows - 1));
  }
}

void SimpleLevelList::Hide() {
  if (_rootObject) _rootObject->SetActive(false);
}

bool SimpleLevelList::Visible() const { return _rootObject && _rootObject->activeSelf(); }

void SimpleLevelList::OnClickItem(int indexInBundle) {
  if (SkinSceneManager* m = _skinManager.get()) m->OnLevelSelected(indexInBundle);
}

void RegisterSimpleLevelList() {
  Engine::Resources::RegisterPrefab(kSimpleLevelListPrefab, [](Engine::Transform* parent) {
    Engine::Object* root = Build::Node(parent, "SimpleLevelList", UiRect::Fill());
    auto& list = root->AddComponent<SimpleLevelList>();
    Engine::Object* view = Build::Node(&root->transform(), "Root", UiRect::Fill());
    // Show and Hide switch this child and not the object carrying the component, which therefore
    // stays active while the list is hidden.
    list._rootObject = view;
    Build::Image(&view->transform(), "BlackScreen", UiRect::Fill(),
                 {.color = {0.05f, 0.08f, 0.15f, 0.82f}, .raycastTarget = true});
    Engine::Object* panel = Kit::Panel(&view->transform(), "Panel", {.position = {0, -40}, .size = {1000, 1500}},
                                       {.color = {0.95f, 0.96f, 0.99f, 1}, .radius = 60});
    Build::Text(&panel->transform(), "Title", {.anchor = {0.5f, 1}, .position = {0, -80}, .size = {700, 90}},
                {.text = Kit::Text("skin_levels"),
                 .size = 64,
                 .color = {0.17f, 0.2f, 0.28f, 1},
                 .font = Localization::LanguageFont(),
                 .bestFit = true});
    Engine::Object* viewport =
        Build::Node(&panel->transform(), "Viewport", {.position = {0, -40}, .size = {960, 1260}});
    viewport->AddComponent<Engine::UI::RectMask>();
    Build::AddImage(*viewport, {.color = {1, 1, 1, 0.001f}, .raycastTarget = true});  // takes the drags between tiles
    Engine::Object* content = Build::Node(&viewport->transform(), "Content", {.anchor = {0.5f, 1}, .size = {960, 0}});
    // With the pivot at the top edge, the content grows downward when Show sets its height, and
    // the first row stays in place.
    Engine::GetRectTransform(*content).SetPivot({0.5f, 1});
    list._content = &Engine::GetRectTransform(*content);
    auto& scroll = viewport->AddComponent<Engine::UI::ScrollRect>();
    scroll.content = list._content;
    list._scroll = &scroll;
    Engine::Ref<SimpleLevelList> ref(&list);
    Kit::RoundButton(&panel->transform(), "Close", {.anchor = {1, 1}, .position = {-20, -20}, .size = {110, 110}},
                     {.color = {0.9f, 0.3f, 0.3f, 1}, .icon = Kit::CrossIcon()}, [ref] {
                       if (SimpleLevelList* l = ref.get()) l->OnClickClose();
                     });
    return root;
  });
}

}  // namespace Bayline::Rewards
