/*
 * Builds a bottom sheet with five star buttons, shows it on its own canvas and reports once when
 * it is left. The buttons call SetStars, Submit and NotNow; the last two, like OnDestroy, end in
 * Close, which runs onClosed a single time. ReviewDialogScreen::Open uses onClosed to destroy the
 * canvas and then tell its caller. The rating itself goes only to the log.
 */
#include "sdk/review/review_dialog.h"

#include <algorithm>

#include "engine/core.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace Sdk {

namespace {
using Engine::Color;
using Engine::Vec2;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;

constexpr const char* kFont = "mplus-1c-heavy";
const Color kInk{0.12f, 0.13f, 0.16f, 1};
const Color kMutedInk{0.4f, 0.42f, 0.47f, 1};
const Color kStarOn{1.0f, 0.74f, 0.1f, 1};
const Color kStarOff{0.84f, 0.86f, 0.9f, 1};
const Color kStoreGreen{0.0f, 0.53f, 0.37f, 1};
const Color kAppBlue{0.16f, 0.42f, 0.93f, 1};

Engine::SpritePtr StarIcon() {
  static Engine::RunValue<Engine::SpritePtr> sprite;
  // Painted on first use and then reused, so the five stars of a sheet share one sprite.
  if (!sprite.value) sprite.value = Shapes::ToSprite(
      Shapes::Paint(128,
                    [](Vec2 p, float px) {
                      // Rounded points: a slimmer star grown by a small radius.
                      float d = Shapes::StarDistance(p, {0, -0.06f}, 0.84f, 0.36f) - 0.07f;
                      // The shape is plain white with its coverage as alpha, which leaves the gold
                      // or grey to the image's color.
                      return Color{1, 1, 1, Shapes::Coverage(d, px)};
                    }),
      "review-star");
  return sprite.value;
}

/// The game's icon as a store shows it: a blue rounded square with a white parking "P".
void AppIcon(Engine::Transform* parent, Vec2 position, float size) {
  // Corner and letter scale with the icon: a size of 150 gives a corner radius of about 33 and a
  // letter of size 105.
  Engine::Object* icon =
      Build::Node(parent, "AppIcon", {.anchor = {0.5f, 1}, .position = position, .size = {size, size}});
  Build::AddImage(*icon, {.color = kAppBlue, .sprite = Shapes::RoundedRect(size * 0.22f)});
  Build::Text(&icon->transform(), "P", UiRect::Fill(),
              {.text = "P", .size = int(size * 0.7f), .font = Engine::Font::Load(kFont)});
}
}  // namespace

void ReviewDialog::SetStars(int count) {
  // Clamping keeps the rating within 0 to 5. With a count of 3, images 0, 1 and 2 light up and 3
  // and 4 turn grey; widgets that are gone are skipped.
  stars = std::clamp(count, 0, 5);
  for (int i = 0; i < 5; ++i)
    if (auto* img = starImages[i].get()) img->color = i < stars ? kStarOn : kStarOff;
  if (auto* b = submitButton.get()) b->SetInteractable(stars > 0);
}

void ReviewDialog::Submit() {
  // Repeats the button's own condition, so a direct call without a star chosen leaves the sheet
  // open.
  if (closed_ || stars <= 0) return;
  Engine::Log::Info("ReviewDialog: rated " + std::to_string(stars) + " stars");
  Close();
}

void ReviewDialog::NotNow() {
  if (closed_) return;
  Engine::Log::Info("ReviewDialog: not now");
  Close();
}

void ReviewDialog::OnDestroy() {
  // A sheet taken away unanswered (its scene unloaded) still ends the flow that waits on it.
  Close();
}

void ReviewDialog::Close() {
  if (closed_) return;
  // Set before the callback runs, because the callback may destroy the canvas and so bring
  // OnDestroy back here; that second call then returns at once. The callback is moved to a local
  // first, so it does not depend on the dialog's member while it runs.
  closed_ = true;
  auto fn = std::move(onClosed);
  onClosed = nullptr;
  if (fn) fn();
}

ReviewDialog* BuildReviewDialog(Engine::Transform* parent) {
  Engine::Object* root = Engine::Object::Create("ReviewDialog", parent);
  Engine::GetRectTransform(*root).Stretch();
  auto& dialog = root->AddComponent<ReviewDialog>();
  Engine::Ref<ReviewDialog> self = &dialog;

  // The dimmer takes every touch: the game under the sheet waits for the answer.
  Build::AddImage(*Build::Node(&root->transform(), "Dimmer", UiRect::Fill()),
                  {.color = {0, 0, 0, 0.5f}, .raycastTarget = true});

  // A bottom sheet; its lower rounded corners hang below the screen's edge.
  const float height = 860;
  Engine::Object* sheet = Engine::Object::Create("Sheet", &root->transform());
  auto& sr = Engine::GetRectTransform(*sheet);
  sr.SetAnchors({0, 0}, {1, 0});
  sr.SetPivot({0.5f, 0});
  sr.SetAnchoredPosition({0, -60});
  // The sheet is 920 tall and sits 60 below the edge, leaving 860 in view; 60 exceeds the corner
  // radius of 56, so no lower rounding shows. The slide starts at -940, far enough down to hide
  // the full height.
  sr.SetSizeDelta({-40, height + 60});
  Build::AddImage(*sheet, {.sprite = Shapes::RoundedRect(56), .raycastTarget = true});
  Engine::Transform* s = &sheet->transform();
  // The sheet slides up from the bottom on real time (the game may have stopped its clock).
  Engine::Tween::AnchorPosY(sr, -60, 0.3f).From(-height - 80).SetUpdate(true).SetEase(Engine::Ease::OutCubic);

  Build::AddImage(*Build::Node(s, "Handle", {.anchor = {0.5f, 1}, .position = {0, -34}, .size = {120, 12}}),
                  {.color = {0.8f, 0.82f, 0.86f, 1}, .sprite = Shapes::RoundedRect(6)});
  AppIcon(s, {0, -160}, 150);
  // The name is read while building, so changing appName afterwards does not alter the title.
  dialog.title = &Build::Text(
      s, "Title", {.anchor = {0.5f, 1}, .position = {0, -300}, .size = {960, 80}},
      {.text = "Enjoying " + dialog.appName + "?", .size = 60, .color = kInk, .font = Engine::Font::Load(kFont)});
  Build::Text(s, "Prompt", {.anchor = {0.5f, 1}, .position = {0, -380}, .size = {960, 60}},
              {.text = "Tap a star to rate it on the store.",
               .size = 40,
               .color = kMutedInk,
               .font = Engine::Font::Load(kFont)});

  // Centres lie 168 apart around the middle, at -336, -168, 0, 168 and 336, which leaves 18
  // between stars 150 wide.
  for (int i = 0; i < 5; ++i) {
    Engine::Object* star =
        Build::Node(s, "Star", {.anchor = {0.5f, 1}, .position = {float(i - 2) * 168, -520}, .size = {150, 150}});
    auto& img = Build::AddImage(*star, {.color = kStarOff, .sprite = StarIcon(), .raycastTarget = true});
    auto& b = Build::AddButton(*star, img);
    b.pressedScale = 0.88f;
    // Each listener captures its own copy: the first star passes 1, the last passes 5.
    const int count = i + 1;
    b.onClick.AddListener([self, count] {
      if (auto* d = self.get()) d->SetStars(count);
    });
    dialog.starButtons[i] = &b;
    dialog.starImages[i] = &img;
  }

  // Centres at -235 and 235 with a width of 440 leave a gap of 30 between the two buttons; the
  // radius of 65 is half their height, giving fully round ends.
  auto addButton = [&](const char* name, float x, const Color& fill, const std::string& caption, const Color& ink) {
    Engine::Object* o = Build::Node(s, name, {.anchor = {0.5f, 1}, .position = {x, -720}, .size = {440, 130}});
    auto& img = Build::AddImage(*o, {.color = fill, .sprite = Shapes::RoundedRect(65), .raycastTarget = true});
    auto& b = Build::AddButton(*o, img);
    Build::AddText(*Build::Node(&o->transform(), "Label", UiRect::Fill()),
                   {.text = caption, .size = 48, .color = ink, .font = Engine::Font::Load(kFont)});
    return &b;
  };
  dialog.notNowButton = addButton("NotNowButton", -235, {0.94f, 0.95f, 0.97f, 1}, "Not now", kStoreGreen);
  dialog.submitButton = addButton("SubmitButton", 235, kStoreGreen, "Submit", {1, 1, 1, 1});
  dialog.notNowButton->onClick.AddListener([self] {
    if (auto* d = self.get()) d->NotNow();
  });
  dialog.submitButton->onClick.AddListener([self] {
    if (auto* d = self.get()) d->Submit();
  });
  // Must follow the binding of the images and buttons, since SetStars skips unbound ones; it is
  // what makes Submit start out disabled.
  dialog.SetStars(0);
  return &dialog;
}

ReviewDialogScreen::~ReviewDialogScreen() {
  // The onClosed set in Open captures nothing of this screen, so the waiting flow can still be
  // ended after the screen is gone.
  if (Engine::Object* o = canvas_.get()) Engine::Destroy(o);
}

void ReviewDialogScreen::Open(std::function<void()> closed) {
  // The replaced sheet closes through its OnDestroy, so the flow waiting on it ends too.
  if (Engine::Object* old = canvas_.get()) Engine::Destroy(old);  // one sheet at a time
  Engine::Object* canvasObj = Engine::Object::Create("ReviewCanvas");
  auto& canvas = canvasObj->AddComponent<Engine::Canvas>();
  canvas.sortingOrder = kSortingOrder;
  canvasObj->AddComponent<UI::CanvasScaler>();
  canvas_ = canvasObj;
  ReviewDialog* dialog = BuildReviewDialog(&canvasObj->transform());
  dialog_ = dialog;
  Engine::Ref<Engine::Object> canvasRef = canvasObj;
  // Holds its own canvas instead of reading canvas_, which may already refer to a newer sheet by
  // the time an old one closes.
  dialog->onClosed = [canvasRef, closed = std::move(closed)] {
    if (Engine::Object* o = canvasRef.get()) Engine::Destroy(o);
    if (closed) closed();
  };
}

}  // namespace Sdk
