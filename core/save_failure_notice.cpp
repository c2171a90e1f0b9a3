/*
 * Tells the player once per run that saving has failed. Init remembers the failure count of
 * Engine::AtomicFile, ManualUpdate compares it with the current one, and either can call Show,
 * which logs a reason, fills in the text and turns the frame on. The flag shown_ is set there and
 * never cleared, so Dismiss hides the band for good.
 */
#include "core/save_failure_notice.h"

#include "engine/core.h"
#include "engine/ui.h"
#include "presentation/localization_manager.h"

namespace Quillon {

void SaveFailureNotice::Init() {
  // The baseline for ManualUpdate. If three writes failed earlier but no path is still failing,
  // nothing shows; the fourth failure does it.
  seenFailures_ = Engine::AtomicFile::WriteFailureCount();
  if (!Engine::AtomicFile::FailedWrites().empty()) Show();
}

void SaveFailureNotice::ManualUpdate() {
  // The baseline is never moved forward, so this test is what stops the notice from returning
  // every frame after a failure.
  if (shown_) return;
  if (Engine::AtomicFile::WriteFailureCount() != seenFailures_) Show();
}

void SaveFailureNotice::Show() {
  if (shown_) return;
  shown_ = true;
  // The list can be empty although the count rose, when the failing path has been written since;
  // the log line then has no reason.
  auto failed = Engine::AtomicFile::FailedWrites();
  Engine::Log::Warning("SaveFailureNotice: progress is not being saved" +
                       (failed.empty() ? std::string() : " (" + failed.front().reason + ")"));
  // The text goes in before the frame is activated, so the band does not appear with old text.
  // Without a message function it is empty.
  if (view.text) view.text(message ? message() : std::string());
  if (view.frame) view.frame->SetActive(true);
}

void SaveFailureNotice::Dismiss() {
  if (view.frame) view.frame->SetActive(false);
}

bool SaveFailureNotice::visible() const { return view.frame && view.frame->activeSelf(); }

namespace {
using Engine::Color;
using Engine::Vec2;
namespace UI = Engine::UI;
namespace Build = Engine::UI::Build;
using Engine::UI::UiRect;
namespace Shapes = Engine::UI::Shapes;

// A band across the top of the screen, under the counters' height so nothing is covered for long.
constexpr Vec2 kFrameSize{1000, 300};
const Color kFrameColor{0.98f, 0.93f, 0.78f, 1};
const Color kTextColor{0.3f, 0.16f, 0.05f, 1};
}  // namespace

void RegisterSaveFailureNoticePrefab() {
  Engine::Resources::RegisterPrefab("Quillon/Prefabs/SaveFailureNotice", [](Engine::Transform* parent) {
    Engine::Object* root = Engine::Object::Create("SaveFailureNotice", parent);
    Engine::GetRectTransform(*root).Stretch();
    auto& notice = root->AddComponent<SaveFailureNotice>();

    Engine::Object* frame =
        Build::Node(&root->transform(), "Frame", {.anchor = {0.5f, 1}, .position = {0, -420}, .size = kFrameSize});
    Build::Image(&frame->transform(), "Shadow", {.position = {0, -10}, .size = kFrameSize + Vec2{60, 60}},
                 {.color = {0, 0, 0, 0.35f}, .sprite = Shapes::Shadow(32)});
    // The whole band is the dismiss button: a tap anywhere on it puts it away.
    auto& panelImage = Build::Image(&frame->transform(), "Panel", UiRect::Fill(),
                                    {.color = kFrameColor, .sprite = Shapes::RoundedRect(40), .raycastTarget = true});
    auto& button = Build::AddButton(panelImage.gameObject(), panelImage);
    // The component sits on the root, not on the button, so the listener reaches it through a Ref
    // that is tested on each tap.
    Engine::Ref<SaveFailureNotice> ref = &notice;
    button.onClick.AddListener([ref] {
      if (auto* n = ref.get()) n->Dismiss();
    });

    auto& label = Build::Text(&frame->transform(), "Text", UiRect::Fill(36),
                              {.text = "", .size = 42, .color = kTextColor, .lineSpacing = 1.1f});
    Engine::Ref<UI::Text> text = &label;
    notice.view.text = [text](const std::string& message) {
      if (auto* t = text.get()) {
        using Bayline::Localization::LocalizationManager;
        // The font follows the language of the text.
        t->SetFont(Engine::Font::Load(LocalizationManager::GetFontFilePath(LocalizationManager::FontFileNameFor(
            LocalizationManager::LanguageCode(Engine::Platform::systemLanguage())))));
        t->SetText(message);
      }
    };
    notice.view.frame = frame;
    // Hides the band only; the root and its component stay active to keep watching.
    frame->SetActive(false);
    return root;
  });
}

}  // namespace Quillon
