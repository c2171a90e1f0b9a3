#include "core/save_failure_notice.h"

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/shapes.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_build.h"
#include "presentation/localization_manager.h"

namespace Quillon {

void SaveFailureNotice::Init() {
  seenFailures_ = Engine::AtomicFile::WriteFailureCount();
  if (!Engine::AtomicFile::FailedWrites().empty()) Show();
}

void SaveFailureNotice::ManualUpdate() {
  if (shown_) return;
  if (Engine::AtomicFile::WriteFailureCount() != seenFailures_) Show();
}

void SaveFailureNotice::Show() {
  if (shown_) return;
  shown_ = true;
  auto failed = Engine::AtomicFile::FailedWrites();
  Engine::Log::Warning("SaveFailureNotice: progress is not being saved" +
                       (failed.empty() ? std::string() : " (" + failed.front().reason + ")"));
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

    Engine::Object* frame = Build::Node("Frame", &root->transform(), {0.5f, 1}, {0, -420}, kFrameSize);
    Engine::Object* shadow = Build::Node("Shadow", &frame->transform(), {0.5f, 0.5f}, {0, -10}, kFrameSize + Vec2{60, 60});
    Build::AddImage(*shadow, {0, 0, 0, 0.35f}, Shapes::Shadow(32));
    Engine::Object* panel = Build::Fill("Panel", &frame->transform());
    // The whole band is the dismiss button: a tap anywhere on it puts it away.
    auto& panelImage = Build::AddImage(*panel, kFrameColor, Shapes::RoundedRect(40), true);
    auto& button = Build::AddButton(*panel, panelImage);
    Engine::Ref<SaveFailureNotice> ref = &notice;
    button.onClick.AddListener([ref] {
      if (auto* n = ref.get()) n->Dismiss();
    });

    Engine::Object* textObj = Build::Fill("Text", &frame->transform(), 36);
    auto& label = Build::AddLabel(*textObj, "", 42, kTextColor);
    label.lineSpacing = 1.1f;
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
    frame->SetActive(false);
    return root;
  });
}

}  // namespace Quillon
