/*
 * Builds the debug menu in code and answers its buttons. BuildDebugMenu makes the object tree and
 * fills the template fields of DebugMenuBase; ManualStart then binds the system service and the
 * handlers and ends with Hide, so it has to run before Show. The frame-rate and mediation handlers
 * pass the request on to the service if there is one, while deleting the save data works on the
 * preferences and the folder directly.
 */
#include "debug/debug_menu.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/save_data_path_util.h"
#include "engine/core.h"
#include "engine/platform.h"
#include "engine/ui.h"
#include "services/system_service.h"

namespace Quillon {

namespace {
using Engine::Color;
using Engine::Vec2;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Engine::UI::TextAnchor;
using Engine::UI::UiRect;

// At 60 frames a second, 64 frames refresh the resolution line a little less than once a second.
constexpr int kResolutionRefreshFrames = 64;
const Color kCard{0.1f, 0.11f, 0.15f, 0.96f};
const Color kButton{0.24f, 0.42f, 0.86f, 1};
const Color kDanger{0.82f, 0.22f, 0.2f, 1};

std::string Format0(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// The default text form of a float: as short as it reads back.
std::string FloatText(float v) {
  // %g keeps at most six significant digits and drops trailing zeros: 160.0 becomes 160 and 422.5
  // stays 422.5.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// y runs from the parent's top edge to the button's top edge, negative going down. The corner
// radius of 55 is half the height of 110, which makes round ends. The label has to stay the first
// child: BuildDebugMenu looks up the toggle's text with GetChild(0).
Engine::UI::Button& MenuButton(Engine::Transform* parent, const std::string& name, const std::string& caption,
                               float y, const Color& fill) {
  Engine::Object* o = Build::Node(parent, name, {.anchor = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, y},
                                                 .size = {760, 110}});
  auto& face = Build::AddImage(*o, {.color = fill, .sprite = Shapes::RoundedRect(55), .raycastTarget = true});
  auto& button = Build::AddButton(*o, face);
  Build::Text(&o->transform(), "Label", UiRect::Fill(), {.text = caption, .size = 42});
  return button;
}
}  // namespace

// Without a label the state still changes. ManualStart uses this to write the first caption, FPS:
// OFF, without calling the service.
void DebugToggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  if (auto* l = label.get()) l->SetText(caption + (on ? ": ON" : ": OFF"));
}

void DebugToggle::Flip() {
  SetIsOnWithoutNotify(!isOn);
  if (onValueChanged) onValueChanged(isOn);
}

DebugMenuBase::DebugMenuBase() { SetDriven(DriveUpdate); }

// Call it once for each menu, after the template fields are set: every call adds another listener
// to both buttons. A null service is allowed; the group lines then stay without values.
void DebugMenuBase::ManualStart(HyperCasual::SystemService* systemService) {
  systemService_ = systemService;
  fpsToggle.SetIsOnWithoutNotify(false);
  fpsToggle.onValueChanged = [this](bool v) { OnToggleFpsView(v); };
  if (auto* b = mediationDebuggerButton.get()) b->onClick.AddListener([this] { OnClickMediationDebugger(); });
  if (auto* b = closeButton.get()) b->onClick.AddListener([this] { OnClickClose(); });
  std::string groups;
  for (int i = 0; i < 6; ++i) {
    // A raw value B at index 2 gives the line "2: B" and a missing one gives "2: ", so there are
    // six lines in either case.
    std::optional<std::string> v = systemService_ ? systemService_->GetTestGroupRawValue(i) : std::nullopt;
    groups += std::to_string(i) + ": " + v.value_or("") + "\n";
  }
  if (auto* t = testGroupText.get()) t->SetText(groups);
  Hide();
}

void DebugMenuBase::Show() {
  if (auto* root = visibleRoot.get()) root->SetActive(true);
  std::string build;
  if (Engine::Resources::Exists(kBuildVersionResource))
    build = Engine::Resources::LoadText(kBuildVersionResource).value_or("");
  if (auto* t = versionsText.get())
    t->SetText("app: " + Engine::Platform::version + "\nbuild: " + build + "\nengine: " + Engine::Platform::EngineVersion());
  UpdateResolutionText();
}

void DebugMenuBase::Hide() {
  if (auto* root = visibleRoot.get()) root->SetActive(false);
}

bool DebugMenuBase::visible() const {
  auto* root = visibleRoot.get();
  return root && root->activeSelf();
}

// Hide leaves this component's own object active, so the line keeps being refreshed while the card
// is hidden.
void DebugMenuBase::Update() {
  if (Engine::Time::frameCount % kResolutionRefreshFrames == 0) UpdateResolutionText();
}

void DebugMenuBase::UpdateResolutionText() {
  auto* t = resolutionText.get();
  if (!t || !systemService_) return;
  t->SetText(Format0(systemService_->ScreenWidth()) + " x " + Format0(systemService_->ScreenHeight()) +
             " dpi=" + FloatText(systemService_->ScreenDpi()));
}

void DebugMenuBase::OnClickMediationDebugger() {
  if (systemService_) systemService_->ShowMediationDebugger();
  Engine::Log::Info("Show MediationDebugger");
}

void DebugMenuBase::OnToggleFpsView(bool value) {
  if (systemService_) systemService_->SetEnableFpsView(value);
}

void DebugMenu::OnClickDeleteSaveData() {
  // Without a current app the preferences are skipped, yet the files below are still deleted.
  if (Engine::App* app = Engine::App::current()) {
    app->prefs().DeleteAll();
    app->prefs().Save();
  }
  const std::string folder = SaveDataPathUtil::GetFolderPath();
  std::error_code ec;
  // The error_code overload reports a missing or unreadable folder through ec, without an
  // exception; the loop is then skipped and the last line logs the reason. The walk doesn't
  // descend into subfolders.
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (!std::filesystem::remove(it->path(), ec)) break;
    Engine::Log::Info("DebugMenu: deleted " + it->path().filename().string());
  }
  if (ec) Engine::Log::Exception("DebugMenu: deleting the save data stopped: " + ec.message());
}

DebugMenuBase* BuildDebugMenu(Engine::Transform* parent) {
  Engine::Object* root = Engine::Object::Create("DebugMenu", parent);
  Engine::GetRectTransform(*root).Stretch();
  auto& menu = root->AddComponent<DebugMenuBase>();
  auto& game = root->AddComponent<DebugMenu>();

  // Everything shown sits under one object the menu switches on and off; the dim behind the
  // card takes touches so the game under the menu hears none.
  Engine::Object* visible = Build::Node(&root->transform(), "Visible", UiRect::Fill());
  Build::AddImage(*visible, {.color = {0, 0, 0, 0.55f}, .raycastTarget = true});
  menu.visibleRoot = visible;
  Engine::Object* card = Build::Node(&visible->transform(), "Card", {.size = {900, 1280}});
  Build::AddImage(*card, {.color = kCard, .sprite = Shapes::RoundedRect(40), .raycastTarget = true});
  Engine::Transform* c = &card->transform();

  Build::Text(c, "Title", {.anchor = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, -40}, .size = {800, 70}},
              {.text = "Debug Menu", .size = 56});
  auto text = [&](const char* name, float y, float height) {
    auto& t = Build::Text(c, name, {.anchor = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, y}, .size = {800, height}},
                          {.text = "", .size = 34, .alignment = TextAnchor::UpperLeft});
    t.supportRichText = false;
    return &t;
  };
  menu.versionsText = text("Versions", -140, 150);
  menu.resolutionText = text("Resolution", -300, 50);
  menu.testGroupText = text("TestGroups", -370, 280);

  // The first three buttons are 130 apart, which leaves gaps of 20 between heights of 110. Close
  // ends at -1230, inside the card's height of 1280.
  auto& fps = MenuButton(c, "FpsToggle", "", -680, kButton);
  menu.fpsToggle.button = &fps;
  menu.fpsToggle.caption = "FPS";
  menu.fpsToggle.label = fps.gameObject().transform().GetChild(0)->gameObject().GetComponent<Engine::UI::Text>();
  fps.onClick.AddListener([&menu] { menu.fpsToggle.Flip(); });
  menu.mediationDebuggerButton = &MenuButton(c, "MediationDebugger", "Mediation Debugger", -810, kButton);
  auto& remove = MenuButton(c, "DeleteSaveData", "セーブデータ削除", -940, kDanger);
  game.deleteSaveDataButton = &remove;
  remove.onClick.AddListener([&game] { game.OnClickDeleteSaveData(); });
  menu.closeButton = &MenuButton(c, "Close", "閉じる", -1120, {0.35f, 0.37f, 0.44f, 1});
  root->SetActive(true);
  return &menu;
}

}  // namespace Quillon
