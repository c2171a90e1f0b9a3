// The templates of the level selection: the full-screen list with its header, and the item
// style its ring is made of. The item is drawn at two thirds of its size and scaled up, so
// its labels keep the sizes the widget code writes (a length of 25, or 28 for three stars)
// while filling half the width of the reference screen.
#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/ui.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "rewards/level_selection.h"
#include "rewards/level_selection_item.h"
#include "rewards/screen_kit.h"

namespace Bayline::Rewards {

namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Engine::Color;
using Engine::Vec2;
using Engine::UI::UiRect;

namespace {

constexpr Vec2 kItemSize{480, 624};     // the widget's rectangle: row pitch and column offset
constexpr float kContentScale = 1.5f;   // the drawn card is kItemSize / kContentScale
// In content units, so the picture leaves a margin of 10 on each side of the 320-wide card and
// shows 450 units wide once scaled.
constexpr Vec2 kThumbBox{300, 300};
constexpr Color kInk{0.16f, 0.19f, 0.27f, 1};
constexpr Color kBlue{0.16f, 0.5f, 0.93f, 1};
constexpr Color kOrange{0.98f, 0.55f, 0.12f, 1};
constexpr Color kPurple{0.55f, 0.3f, 0.86f, 1};
constexpr Color kHeader{0.12f, 0.3f, 0.62f, 1};

// Both pictures are painted on the first call and kept in statics, so the stars of all items share
// the same two sprites.
Engine::SpritePtr StarSprite(bool on) {
  // Painted large and shown small (a high pixels-per-unit), so the native size the star takes
  // is 40 units when earned and 32 when not.
  auto paint = [](bool lit) {
    return Shapes::ToSprite(
        Shapes::Paint(128,
                      [lit](Vec2 p, float px) {
                        const float outer = Shapes::StarDistance(p, {0, -0.04f}, 0.95f, 0.42f);
                        const float inner = Shapes::StarDistance(p, {0, -0.04f}, 0.72f, 0.32f);
                        const Color rim = lit ? Color{0.85f, 0.5f, 0.05f, 1} : Color{0.6f, 0.63f, 0.7f, 1};
                        const Color fill = lit ? Color{1, 0.8f, 0.18f, 1} : Color{0.85f, 0.87f, 0.91f, 1};
                        // The outer star gives the rim and the smaller one is laid over it as the
                        // fill, so the rim colour stays visible only in the band between the two
                        // outlines.
                        Color out{rim.r, rim.g, rim.b, Shapes::Coverage(outer, px)};
                        return Shapes::Over(Color{fill.r, fill.g, fill.b, Shapes::Coverage(inner, px)}, out);
                      }),
        lit ? "level-star-on" : "level-star-off");
  };
  static Engine::SpritePtr onSprite = [&] {
    auto s = paint(true);
    // This comes to 320 pixels per unit, and 128 / 320 * 100 gives the native size of 40. The
    // unlit star uses 400, which gives 32.
    s->pixelsPerUnit = 128.0f / 40.0f * 100.0f;
    return s;
  }();
  static Engine::SpritePtr offSprite = [&] {
    auto s = paint(false);
    s->pixelsPerUnit = 128.0f / 32.0f * 100.0f;
    return s;
  }();
  return on ? onSprite : offSprite;
}

// Painted white so that the image's colour tints it; the item passes kBlue. It is an open arc
// because a closed ring would seem to stand still while it turns.
Engine::SpritePtr SpinnerSprite() {
  static Engine::SpritePtr s = Shapes::ToSprite(Shapes::Paint(96,
                                                              [](Vec2 p, float px) {
                                                                const float d = Shapes::ArcDistance(p, {0, 0}, 0.72f, 2.3f, 0.15f);
                                                                return Color{1, 1, 1, Shapes::Coverage(d, px)};
                                                              }),
                                                "level-spinner");
  return s;
}

// What a finished level shows when its picture cannot be read: a parking bay with a car in
// it, drawn flat in the list's colours.
Engine::SpritePtr DummyThumbnailSprite() {
  static Engine::SpritePtr s = Shapes::ToSprite(
      Shapes::Paint(256,
                    [](Vec2 p, float px) {
                      // The backdrop is opaque and grows lighter with p.y: red is 0.62 in the
                      // middle and 0.66 at p.y = 0.5. Each later shape is blended over the result
                      // so far, so the order of the steps is the drawing order.
                      Color out{0.62f + 0.08f * p.y, 0.69f + 0.07f * p.y, 0.8f + 0.05f * p.y, 1};
                      // Bay lines.
                      float lines = std::min(Shapes::BoxDistance(p, {-0.55f, 0}, {0.035f, 0.7f}),
                                             Shapes::BoxDistance(p, {0.55f, 0}, {0.035f, 0.7f}));
                      // The closing bar's half width of 0.585 is 0.55 + 0.035, so it ends flush
                      // with the outer edges of the side lines. Taking the minimum of the
                      // distances joins the three bars into one shape, which keeps the 0.85
                      // opacity from doubling where they overlap.
                      lines = std::min(lines, Shapes::BoxDistance(p, {0, 0.68f}, {0.585f, 0.035f}));
                      out = Shapes::Over(Color{1, 1, 1, 0.85f * Shapes::Coverage(lines, px)}, out);
                      // A car seen from above: body, windscreen and rear window.
                      const float body = Shapes::BoxDistance(p, {0, -0.05f}, {0.27f, 0.48f}, 0.14f);
                      out = Shapes::Over(Color{0.95f, 0.97f, 1, Shapes::Coverage(body, px)}, out);
                      // Windscreen and rear window are joined in the same way. They reach from
                      // 0.07 to 0.25 and from -0.42 to -0.30 in y, well inside the body.
                      const float glass = std::min(Shapes::BoxDistance(p, {0, 0.16f}, {0.2f, 0.09f}, 0.05f),
                                                   Shapes::BoxDistance(p, {0, -0.36f}, {0.2f, 0.06f}, 0.04f));
                      out = Shapes::Over(Color{0.45f, 0.53f, 0.66f, Shapes::Coverage(glass, px)}, out);
                      return out;
                    }),
      "level-thumbnail-dummy");
  return s;
}

// Returns the face's object, which is the label's parent, so switching that one object shows or
// hides the whole badge. The text is fixed when the template is built.
Engine::Object* Badge(Engine::Transform* parent, const char* name, const UiRect& rect, const Color& color,
                      const std::string& text, int size) {
  // A corner radius of half the height gives round ends: a badge 46 high gets a radius of 23.
  auto& face = Build::Image(parent, name, rect, {.color = color, .sprite = Shapes::RoundedRect(rect.size.y * 0.5f)});
  Build::Text(&face.transform(), "Label", UiRect::Fill(6),
              {.text = text, .size = size, .font = Localization::LanguageFont(), .bestFit = true});
  return &face.gameObject();
}

// Children are created from back to front: shadow, card, picture and footer, then the grey cover
// with its question mark, then the badges. Moving a block changes what covers what.
Engine::Object* BuildItem(Engine::Transform* parent) {
  Engine::Object* root = Build::Node(parent, "LevelSelectionItem", {.size = kItemSize});
  auto& item = root->AddComponent<LevelSelectionItem>();
  // This must be the unscaled root and not the content below it, whose own size is only 320 by 416
  // and would make rows and columns too tight.
  item._rectTransform = &Engine::GetRectTransform(*root);

  // Dividing the size and scaling by the same factor makes the card fill the root's rectangle
  // exactly. A label of size 25 inside it appears as 37.5.
  Engine::Object* content = Build::Node(&root->transform(), "Content", {.size = kItemSize / kContentScale});
  content->transform().SetLocalScale({kContentScale, kContentScale, 1});
  Engine::Transform* c = &content->transform();
  const Vec2 card = kItemSize / kContentScale;
  Build::Image(c, "Shadow", {.position = {0, -6}, .size = card},
               {.color = {0.02f, 0.05f, 0.15f, 0.3f}, .sprite = Shapes::RoundedRect(26)});
  // The card asks for touches and the picture above it refuses them, so a press on the thumbnail
  // lands on the card.
  Build::Image(c, "Card", UiRect::Fill(), {.color = {1, 1, 1, 1}, .sprite = Shapes::RoundedRect(26), .raycastTarget = true});

  // Hung from the top edge with its centre 10 + 150 = 160 below it, so the picture covers 10 to
  // 310 of the card's 416 and leaves 106 for the footer.
  Engine::Object* thumb = Build::Node(c, "Thumbnail", {.anchor = {0.5f, 1}, .position = {0, -10 - kThumbBox.y * 0.5f}, .size = kThumbBox});
  auto& picture = thumb->AddComponent<Engine::UI::RawImage>();
  picture.raycastTarget = false;
  item._thumbnail = &picture;
  // Must match the size of the thumbnail's node, since pictures are cropped to these proportions;
  // another ratio would distort them.
  item._thumbnailBox = kThumbBox;
  item._emptyThumbnailColor = {0.8f, 0.86f, 0.96f, 1};
  item._thumbnailLoading = &Build::Image(&thumb->transform(), "Loading", {.size = {72, 72}}, {.color = kBlue, .sprite = SpinnerSprite()});

  // Footer: the number and the stars on one row, the line length under them.
  auto& index = Build::Text(c, "Index", {.anchor = {0, 0}, .pivot = {0, 0.5f}, .position = {16, 72}, .size = {170, 44}},
                            {.text = "", .size = 30, .color = kInk, .font = Localization::LanguageFont(),
                             .alignment = Engine::UI::TextAnchor::MiddleLeft, .wrap = false, .bestFit = true, .minSize = 18});
  item._indexText = &index;
  // Star centres lie 106, 68 and 30 units in from the right edge. On the 320-wide card the first
  // earned star, 40 wide, begins at 194, just clear of the number label that ends at 186.
  for (int i = 0; i < 3; ++i) {
    auto& star = Build::Image(c, "Star" + std::to_string(i), {.anchor = {1, 0}, .position = {-106.0f + 38.0f * float(i), 72}, .size = {32, 32}},
                              {.sprite = StarSprite(false)});
    // Starts the image at the unlit picture's native 32 units, in line with the sprite it was
    // given.
    star.SetNativeSize();
    Star s;
    s._offSprite = StarSprite(false);
    s._onSprite = StarSprite(true);
    s._image = &star;
    // Pushed from left to right, so the index in _stars is the star's place in the row. This
    // template fills _stars and leaves the optional _starImages empty.
    item._stars.push_back(std::move(s));
  }
  // Best fit is not requested here, unlike for the number, so that the larger size for three stars
  // stays visible. The 38-unit height has room for either size.
  auto& length = Build::Text(c, "Length", {.anchor = {0, 0}, .pivot = {0, 0.5f}, .position = {16, 30}, .size = {288, 38}},
                             {.text = "", .size = LevelSelectionItem::kLengthFontSize, .color = LevelSelectionItem::kLengthColor,
                              .font = Localization::LanguageFont(), .alignment = Engine::UI::TextAnchor::MiddleLeft, .wrap = false});
  item._lengthText = &length;

  // A locked level: the whole card greyed out behind a question mark.
  auto& gray = Build::Image(c, "EmptyGrayScreen", UiRect::Fill(),
                            {.color = {0.56f, 0.6f, 0.68f, 0.94f}, .sprite = Shapes::RoundedRect(26)});
  // At 0.94 opacity the cover leaves only a trace of the picture and footer beneath it. The
  // question mark is a sibling and not a child, so the two objects have to be switched separately.
  item._emptyGrayScreen = &gray.gameObject();
  auto& question = Build::Text(c, "QuestionMark", {.anchor = {0.5f, 1}, .position = {0, -10 - kThumbBox.y * 0.5f}, .size = kThumbBox},
                               {.text = "?", .size = 170, .color = {1, 1, 1, 0.92f}, .font = Localization::LanguageFont()});
  item._emptyQuestionMark = &question.gameObject();

  // Covers 12 to 136 from the left, while the challenge badge covers 162 to 310, so both can show
  // at once without touching.
  item._newText = Badge(c, "New", {.anchor = {0, 1}, .position = {74, -34}, .size = {124, 46}}, kOrange, Kit::Text(Localization::LocalizationKey::levelSelectNew), 26);
  item._skippedText = Badge(c, "Skipped", {.anchor = {0.5f, 1}, .position = {0, -10 - kThumbBox.y * 0.5f}, .size = {200, 52}},
                            {0.2f, 0.24f, 0.32f, 0.88f}, Kit::Text(Localization::LocalizationKey::levelSelectSkipped), 28);
  item._challengeLabel = Badge(c, "Challenge", {.anchor = {1, 1}, .position = {-84, -34}, .size = {148, 46}}, kPurple,
                               Kit::Text(Localization::LocalizationKey::levelSelectChallenge), 24);
  return root;
}

// The component sits on the outer object and all visible parts hang under its "Root" child, so the
// view can be switched off without switching off the component's own object.
Engine::Object* BuildSelection(Engine::Transform* parent) {
  Engine::Object* root = Build::Node(parent, "LevelSelection", UiRect::Fill());
  auto& selection = root->AddComponent<LevelSelection>();
  // Refers to the item template by its prefab name, so that name has to be registered as well.
  selection._itemTemplates = {kLevelSelectionItemPrefab};

  Engine::Object* view = Build::Node(&root->transform(), "Root", UiRect::Fill());
  selection._rootObject = view;
  // Stretched over the whole view and taking touches, so presses beside the list do not fall
  // through to what lies behind.
  selection._blackScreen = &Build::Image(&view->transform(), "BlackScreen", UiRect::Fill(),
                                         {.color = {0.05f, 0.09f, 0.2f, 0.9f}, .raycastTarget = true});

  // The drag surface fills the screen above the banner ad; the items move inside it under the
  // header.
  constexpr float kBannerHeight = 170;
  // With stretched anchors, the size of -170 shortens the surface by the banner's height and the
  // shift of 85 moves its centre up by half of that. The top edge stays at the screen's top and
  // the bottom edge ends 170 above the screen's bottom. The image is almost invisible and is there
  // to receive drags.
  auto& surface = Build::Image(&view->transform(), "Panel",
                               {.anchor = {0, 0}, .position = {0, kBannerHeight * 0.5f}, .size = {0, -kBannerHeight}, .anchorMax = Vec2{1, 1}},
                               {.color = {1, 1, 1, 0.001f}, .raycastTarget = true});
  auto& panel = surface.gameObject().AddComponent<LevelSelectionPanel>();
  selection._panel = &panel;
  selection._panelTransform = &Engine::GetRectTransform(surface.gameObject());
  selection._itemsRoot = &Build::Node(&surface.transform(), "Items", {.size = {0, 0}})->transform();

  // Header over the list: it takes the touches that land on it.
  constexpr float kHeaderHeight = 220;
  // The list gets the same constant that sizes the header below, so the two cannot drift apart.
  selection._headerHeight = kHeaderHeight;
  auto& header = Build::Image(&view->transform(), "Header",
                              {.anchor = {0, 1}, .pivot = {0.5f, 1}, .size = {0, kHeaderHeight}, .anchorMax = Vec2{1, 1}},
                              {.color = kHeader, .raycastTarget = true});
  // Anchored to the header's bottom by its own top edge, so the strip hangs 14 units down over the
  // list as a shadow.
  Build::Image(&header.transform(), "Edge", {.anchor = {0, 0}, .pivot = {0.5f, 1}, .size = {0, 14}, .anchorMax = Vec2{1, 0}},
               {.color = {0.02f, 0.05f, 0.15f, 0.35f}});
  // Close and title on the left: the coin counter of the overlay sits on the right.
  Build::Text(&header.transform(), "Title", {.anchor = {0, 0.5f}, .pivot = {0, 0.5f}, .position = {200, -6}, .size = {400, 110}},
              {.text = Kit::Text("skin_levels"), .size = 72, .font = Localization::LanguageFont(),
               .alignment = Engine::UI::TextAnchor::MiddleLeft, .bestFit = true});
  // The button's callback holds a Ref and checks it on each press, so a press after the selection
  // is destroyed does nothing.
  Engine::Ref<LevelSelection> ref(&selection);
  Kit::RoundButton(&header.transform(), "Close", {.anchor = {0, 0.5f}, .position = {100, -6}, .size = {120, 120}},
                   {.color = {0.92f, 0.32f, 0.32f, 1}, .icon = Kit::CrossIcon()}, [ref] {
                     if (LevelSelection* s = ref.get()) s->OnClickClose();
                   });

  auto& dummy = Build::Image(&view->transform(), "DummyThumbnail", {.size = {100, 100}}, {.sprite = DummyThumbnailSprite()});
  // Inactive from the start, so the placeholder is not drawn in the middle of the list; the
  // selection gets a pointer to it.
  dummy.gameObject().SetActive(false);
  selection._dummyThumbnail = &dummy;

  selection._scrollAccel = 960;
  selection._scrollDrag = 2;
  selection._scrollDragPressed = 30;
  // With two items to a row, 24 make 12 rows, or 12 * 624 = 7488 units of list. The ring has to
  // stay taller than the visible area. The cache of 40 below exceeds the ring by 16.
  selection._itemInstanceCount = 24;
  selection._thumbnailLoadSlotCount = 4;
  selection._thumbnailCacheCount = 40;
  return root;
}

}  // namespace

// Has to run before either prefab is requested by name. The two belong together, because the
// selection names the item prefab as its template.
void RegisterLevelSelection() {
  Engine::Resources::RegisterPrefab(kLevelSelectionItemPrefab, BuildItem);
  Engine::Resources::RegisterPrefab(kLevelSelectionPrefab, BuildSelection);
}

}  // namespace Bayline::Rewards
