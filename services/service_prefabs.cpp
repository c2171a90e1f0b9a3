/*
 * Builds the FPS overlay, the consent dialog and the review sheet in code. RegisterServicePrefabs
 * hands two builder functions to the resource registry under path names; instantiating such a path
 * runs the builder, which returns an object tree whose component already holds pointers to its
 * widgets. Card, PillButton and PadlockIcon draw the shared pieces from shapes instead of image
 * files. The dialog's buttons forward to the dialog component, which keeps the answer.
 * MakeStoreReviewProvider decides whether the review provider gets a sheet on screen.
 */
#include "services/service_prefabs.h"

#include <algorithm>
#include <cmath>

#include "engine/core.h"
#include "engine/platform.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "sdk/review/review_dialog.h"
#include "sdk/review/review_provider.h"
#include "services/fps_view.h"
#include "services/gdpr_dialog.h"

namespace Quillon {

namespace {
using Engine::Color;
using Engine::Vec2;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;

using Key = Bayline::Localization::LocalizationKey;
using Bayline::Localization::LocalText;
const Color kInk{0.13f, 0.15f, 0.2f, 1};
const Color kMutedInk{0.36f, 0.39f, 0.45f, 1};
const Color kBlue{0.16f, 0.42f, 0.93f, 1};
const Color kPaleBlue{0.9f, 0.94f, 1, 1};
const Color kGreen{0.16f, 0.7f, 0.36f, 1};

/// A padlock: the consent dialog's sign for "your data". White, on a coloured disc.
Engine::SpritePtr PadlockIcon() {
  // Painted on the first call and handed out again for as long as the holder keeps it.
  static Engine::RunValue<Engine::SpritePtr> sprite;
  if (!sprite.value) sprite.value = Shapes::ToSprite(
      Shapes::Paint(160,
                    [](Vec2 p, float px) {
                      float body = Shapes::BoxDistance(p, {0, -0.32f}, {0.62f, 0.48f}, 0.16f);
                      // The smallest of several distances joins the shapes into one. The legs
                      // start at x -0.36 and 0.36, y 0.22, which is where the arc of radius 0.36
                      // ends, and run down towards the body.
                      float shackle = std::min({Shapes::ArcDistance(p, {0, 0.22f}, 0.36f, 1.5708f, 0.11f),
                                                Shapes::SegmentDistance(p, {-0.36f, 0.22f}, {-0.36f, -0.1f}, 0.11f),
                                                Shapes::SegmentDistance(p, {0.36f, 0.22f}, {0.36f, -0.1f}, 0.11f)});
                      // The keyhole is a circle with a slot running down from its centre.
                      float hole = std::min(Shapes::CircleDistance(p, {0, -0.22f}, 0.13f),
                                            Shapes::SegmentDistance(p, {0, -0.22f}, {0, -0.52f}, 0.06f));
                      // Multiplying by one minus the hole's coverage cuts the keyhole out of the
                      // body: where both are 1 the result is 0 and the disc behind shows through.
                      // The shackle is added afterwards with max, so the cut never touches it.
                      float cover = std::max(Shapes::Coverage(body, px) * (1 - Shapes::Coverage(hole, px)),
                                             Shapes::Coverage(shackle, px));
                      return Color{1, 1, 1, cover};
                    }),
      "consent-padlock");
  return sprite.value;
}

/// A white card with a soft shadow, centred on `parent`.
Engine::Object* Card(const char* name, Engine::Transform* parent, Vec2 position, Vec2 size, float radius) {
  // The shadow is a sibling made before the card, 14 lower and 80 larger in each direction. A 920
  // by 1300 card gets a 1000 by 1380 shadow, so 40 shows on each side.
  Engine::Object* shadow =
      Build::Node(parent, "Shadow", {.position = position + Vec2{0, -14}, .size = size + Vec2{80, 80}});
  Build::AddImage(*shadow, {.color = {0, 0, 0, 0.4f}, .sprite = Shapes::Shadow(44)});
  Engine::Object* card = Build::Node(parent, name, {.position = position, .size = size});
  // The card takes touches so a tap on it never reaches what lies under the dialog.
  Build::AddImage(*card, {.sprite = Shapes::RoundedRect(radius), .raycastTarget = true});
  // Callers get the card, not the shadow, and must parent their content to it.
  return card;
}

/// A rounded button with a centred caption.
UI::Button& PillButton(const char* name, Engine::Transform* parent, Vec2 anchor, Vec2 position, Vec2 size,
                       const Color& fill, const std::string& caption, int fontSize, const Color& ink) {
  Engine::Object* o = Build::Node(parent, name, {.anchor = anchor, .position = position, .size = size});
  // A corner radius of half the height gives fully round ends: a button 150 high gets a radius of
  // 75. The image is the part that takes touches, and the button is built on it.
  auto& img = Build::AddImage(*o, {.color = fill, .sprite = Shapes::RoundedRect(size.y * 0.5f), .raycastTarget = true});
  auto& button = Build::AddButton(*o, img);
  Build::Text(&o->transform(), "Label", UiRect::Fill(),
              {.text = caption, .size = fontSize, .color = ink, .font = Bayline::Localization::LanguageFont()});
  return button;
}

// Builds the overlay hidden: the label is disabled and the plate inactive when it is returned, so
// instantiating it shows nothing until the view is told to show.
Engine::Object* BuildFpsView(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("FpsView", parent);
  Engine::GetRectTransform(*o).Stretch();
  auto& view = o->AddComponent<FpsView>();
  // Top left, under the key counter; a dark plate keeps it readable over any level, and it
  // lets every touch through.
  Engine::Object* plate =
      Build::Node(&o->transform(), "Plate", {.anchor = {0, 1}, .position = {24 + 220, -230 - 88}, .size = {440, 176}});
  // The plate's offsets above are a margin plus half its size, since the position refers to its
  // centre: 24 + 440 / 2 across and 230 + 176 / 2 down from the top left corner.
  Build::AddImage(*plate, {.color = {0.05f, 0.06f, 0.1f, 0.72f}, .sprite = Shapes::RoundedRect(24)});
  auto& label = Build::Text(&plate->transform(), "Label", UiRect::Fill(18),
                            {.size = 34, .color = {0.75f, 1, 0.7f, 1}, .font = Bayline::Localization::LanguageFont()});
  label.alignment = UI::TextAnchor::MiddleLeft;
  // A long line runs on past the label's box instead of wrapping, which would change the number of
  // lines.
  label.horizontalOverflow = UI::HorizontalWrapMode::Overflow;
  label.lineSpacing = 1.05f;
  // The component does not look for its parts; these two pointers must be set before the view is
  // used.
  view.label = &label;
  view.plate = plate;
  label.SetEnabled(false);
  plate->SetActive(false);
  return o;
}

// Builds the dialog and wires it up in an order that matters: the component first, because its own
// message serves as the fallback text, then the widgets, each stored in its field, and RefreshView
// last, when those fields are filled.
Engine::Object* BuildGdprDialog(Engine::Transform* parent) {
  Engine::Object* o = Engine::Object::Create("GdprDialog", parent);
  Engine::GetRectTransform(*o).Stretch();
  auto& dialog = o->AddComponent<HyperCasual::GdprDialog>();
  // The component's built-in message is the fallback for the translation, and the result replaces
  // it, so the label further down shows the same text the component holds.
  dialog.messageText = LocalText(Key::consentMessage, dialog.messageText);
  // The button listeners capture this reference, not a raw pointer. Its get() gives null once the
  // dialog is gone, so a late click does nothing.
  Engine::Ref<HyperCasual::GdprDialog> self = &dialog;

  auto& black =
      Build::Image(&o->transform(), "BlackScreen", UiRect::Fill(), {.color = {0, 0, 0, 0.62f}, .raycastTarget = true});
  // Starts switched off; SystemService calls ShowBlackScreen right after it instantiates the
  // dialog.
  black.SetEnabled(false);
  dialog.blackScreenImage = &black;

  // The card fades in on real time: the dialog stops the game's clock while it waits.
  Engine::Object* group = Build::Node(&o->transform(), "Window", UiRect::Fill());
  auto& fade = group->AddComponent<Engine::CanvasGroup>();
  // SetUpdate(true) is what selects real time. On the stopped game clock the fade would stay at
  // its starting alpha of 0 and the card would remain invisible.
  Engine::Tween::Fade(fade, 1, 0.25f).From(0).SetUpdate(true).SetEase(Engine::Ease::OutQuad);
  const Vec2 size{920, 1300};
  Engine::Object* card = Card("Card", &group->transform(), {0, 0}, size, 56);
  Engine::Transform* c = &card->transform();

  // Anchored to the card's top edge, so offsets are negative and lead down to the centre: this
  // disc covers 70 to 270 below the edge.
  Engine::Object* disc = Build::Node(c, "IconDisc", {.anchor = {0.5f, 1}, .position = {0, -170}, .size = {200, 200}});
  Build::AddImage(*disc, {.color = kBlue, .sprite = Shapes::Circle()});
  Build::AddImage(*Build::Node(&disc->transform(), "Icon", {.position = {0, 4}, .size = {116, 116}}),
                  {.sprite = PadlockIcon()});

  Build::Text(c, "Title", {.anchor = {0.5f, 1}, .position = {0, -350}, .size = {size.x - 80, 90}},
              {.text = LocalText(Key::consentTitle, "Your privacy"), .size = 66, .color = kInk, .font = Bayline::Localization::LanguageFont()});

  auto& text =
      Build::Text(c, "Message", {.position = {0, 50}, .size = {size.x - 140, 360}},
                  {.text = dialog.messageText, .size = 44, .color = kMutedInk, .font = Bayline::Localization::LanguageFont()});
  text.lineSpacing = 1.2f;
  // Translations differ in length, so the font may shrink from 44 down to 28 to fit the 780 by 360
  // box.
  text.resizeTextForBestFit = true;
  text.resizeTextMinSize = 28;
  text.resizeTextMaxSize = 44;
  dialog.messageLabel = &text;

  // The three buttons hang on the card's bottom edge. From their centres and heights they cover
  // 390 to 490, 240 to 360 and 65 to 215, which leaves gaps of 30 and 25; changing one height
  // means moving its neighbours.
  auto& policy = PillButton("PrivacyPolicyButton", c, {0.5f, 0}, {0, 440}, {size.x - 160, 100},
                            {1, 1, 1, 1}, LocalText(Key::consentPolicy, "Privacy policy"), 42, kBlue);  // a link on the card
  policy.onClick.AddListener([self] {
    if (auto* d = self.get()) d->OnClickGdprPrivacyPolicy();
  });
  dialog.privacyPolicyButton = &policy;
  auto& decline = PillButton("DeclineButton", c, {0.5f, 0}, {0, 300}, {size.x - 160, 120}, kPaleBlue,
                             LocalText(Key::consentDecline, "Decline"), 50,
                             kInk);
  decline.onClick.AddListener([self] {
    if (auto* d = self.get()) d->OnClickGdprDecline();
  });
  dialog.declineButton = &decline;
  auto& accept = PillButton("AcceptButton", c, {0.5f, 0}, {0, 140}, {size.x - 160, 150}, kGreen,
                            LocalText(Key::consentAccept, "Accept"), 62,
                            {1, 1, 1, 1});
  accept.onClick.AddListener([self] {
    if (auto* d = self.get()) d->OnClickGdprAccept();
  });
  // SystemService also reads this field, to invoke the click itself when nobody is there to tap.
  dialog.acceptButton = &accept;
  dialog.RefreshView();
  return o;
}
}  // namespace

// The texts are given as a function, so the language is looked up when the sheet asks for them and
// not when it is made. Each default in ReviewTexts is the fallback for its own translation.
std::shared_ptr<Sdk::ReviewDialogScreen> MakeReviewSheet() {
  auto sheet = std::make_shared<Sdk::ReviewDialogScreen>();
  sheet->texts = [] {
    Sdk::ReviewTexts t;
    t.title = LocalText(Key::storeReviewTitle, t.title);
    t.prompt = LocalText(Key::storeReviewPrompt, t.prompt);
    t.notNow = LocalText(Key::storeReviewNotNow, t.notNow);
    t.submit = LocalText(Key::storeReviewSubmit, t.submit);
    t.font = Bayline::Localization::LanguageFontName();
    return t;
  };
  return sheet;
}

// Must run before SystemService shows either overlay. It tests HasPrefab first, and without the
// template it shows nothing and records no consent.
void RegisterServicePrefabs() {
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/FpsView", BuildFpsView);
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/GdprDialog", BuildGdprDialog);
}

// Each call makes a new provider, with a new sheet of its own where a person can answer.
std::shared_ptr<Sdk::ReviewProvider> MakeStoreReviewProvider() {
  auto provider = std::make_shared<Sdk::LocalReviewProvider>();
  if (!Engine::Platform::answersItself()) provider->SetView(MakeReviewSheet());
  return provider;
}

}  // namespace Quillon
