/*
 * Turns the platform keyboard into a line console. Opening creates a keyboard, LateUpdate polls
 * it, and a finished line goes out through OnInputDone; the answer comes back through Output,
 * which puts it into the same text field. _lastOutput remembers what the program wrote, so that it
 * isn't taken for input. RefreshPanel follows the keyboard's state and shows the field and keys,
 * which type into the same keyboard object.
 */
#include "debug/keyboard_ui.h"

#include <string_view>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/platform.h"
#include "engine/ui.h"

namespace Quillon {

namespace {
using Engine::Color;
using Engine::Vec2;
namespace Build = Engine::UI::Build;
namespace Shapes = Engine::UI::Shapes;
using Engine::UI::UiRect;

// Above every screen of the game and its overlays, house ads included.
constexpr int kConsoleSortingOrder = 3000;
constexpr float kPanelHeight = 930;
constexpr float kFieldHeight = 330;
constexpr float kKeyHeight = 96;
constexpr float kKeyGap = 12;
constexpr float kReopenDelay = 0.5f;

bool OnIos() { return Engine::Platform::platform == Engine::RuntimePlatform::IPhonePlayer; }
bool OnAndroid() { return Engine::Platform::platform == Engine::RuntimePlatform::Android; }

std::string TrimLine(const std::string& s) {
  const char* space = " \t\r\n\v\f";
  size_t begin = s.find_first_not_of(space);
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

// The on-screen keys, row by row; the last row is made of the wide keys below.
constexpr std::string_view kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
}  // namespace

KeyboardUI::KeyboardUI() { SetDriven(DriveLateUpdate); }

KeyboardUI::~KeyboardUI() = default;

void KeyboardUI::Awake() {}

void KeyboardUI::OnDestroy() {
  Close();
  if (Engine::Object* p = _panel.get()) Engine::Destroy(p);
}

void KeyboardUI::Open() {
  // iOS shows the placeholder only once text exists, so the first opening starts with it.
  std::string initial = _first && OnIos() ? PlaceHolder : std::string();
  Open(initial);
}

void KeyboardUI::Open(const std::string& text) {
  _first = false;
  // Marks the opening text as the program's own; LateUpdate would otherwise run a text with a line
  // break in it as a command.
  _lastOutput = text;
  OpenKeyboard(text);
}

void KeyboardUI::ReOpen() {
  _reopenPending = false;
  OpenKeyboard(_lastOutput.value_or(std::string()));
}

void KeyboardUI::OpenKeyboard(const std::string& text) {
  Engine::ScreenKeyboard::Settings s;
  s.text = text;
  s.placeholder = PlaceHolder;
  s.autocorrection = false;
  // Lets Enter add a line break, which LateUpdate takes as the end of a command.
  s.multiline = true;
  s.secure = false;
  s.alert = false;
  _keyboard = Engine::ScreenKeyboard::Open(std::move(s));
  // What the program put into the field is shown selected: the next key replaces it.
  if (!text.empty()) _keyboard->SetText(text);
  RefreshPanel();
}

// May be called with nothing open. It forgets the last answer and calls off a pending reopening,
// which would otherwise bring the keyboard back after it was closed.
void KeyboardUI::Close() {
  _lastOutput.reset();
  if (_keyboard) {
    _keyboard->SetActive(false);
    _keyboard->Cancel();
  }
  _keyboard.reset();
  if (_reopenPending) {
    CancelInvoke();
    _reopenPending = false;
  }
  RefreshPanel();
}

// Logs in any case. With no keyboard open it opens one with the message as its text; otherwise the
// message replaces what is in the field, including a half-typed line.
void KeyboardUI::Output(const std::string& message) {
  Engine::Log::Info(message);
  if (!_keyboard) {
    Open(message);
    return;
  }
  if (OnIos()) _keyboard->SetActive(true);
  _lastOutput = message;
  _keyboard->SetText(message);
  // On Android a keyboard in state Done is opened anew after half a second. _reopenPending keeps
  // several answers in that time from each planning an opening, and ReOpen reads _lastOutput, so
  // the latest answer is shown.
  if (OnAndroid() && _keyboard->status() == Engine::ScreenKeyboard::Status::Done && !_reopenPending) {
    _reopenPending = true;
    Invoke([this] { ReOpen(); }, kReopenDelay);
  }
  RefreshPanel();
}

void KeyboardUI::LateUpdate() {
  if (!_keyboard) return;
  using Status = Engine::ScreenKeyboard::Status;
  const Status status = _keyboard->status();
  if (status != Status::Visible && status != Status::Done) {
    Close();
    return;
  }
  const std::string text = _keyboard->text();
  const bool done = status == Status::Done;
  // Nothing to run yet: the text is still the program's own, or it has no line break and the
  // keyboard isn't done. Typing help and then Enter gives "help\n", which gets past this check and
  // goes out as "help".
  if ((_lastOutput && text == *_lastOutput) || (!done && text.find('\n') == std::string::npos)) {
    RefreshPanel();
    return;
  }
  // Cleared before the listeners run, because an answer they write with Output must stay in the
  // field.
  _keyboard->SetText({});
  const std::string line = TrimLine(text);
  if (!line.empty()) OnInputDone.Invoke(line);
  RefreshPanel();
}

void KeyboardUI::BuildPanel() {
  // The root has no parent, which is why OnDestroy destroys it itself.
  Engine::Object* root = Engine::Object::Create("DebugConsole");
  auto& canvas = root->AddComponent<Engine::Canvas>();
  canvas.renderMode = Engine::RenderMode::ScreenSpaceOverlay;
  canvas.sortingOrder = kConsoleSortingOrder;
  root->AddComponent<Engine::UI::CanvasScaler>().referenceResolution = {1080, 1920};
  _panel = root;

  // The panel takes touches, so typing on it never reaches the lot behind.
  Engine::Object* panel = Build::Node(&root->transform(), "Panel",
                                      {.anchor = {0, 0}, .pivot = {0.5f, 0}, .size = {0, kPanelHeight},
                                       .anchorMax = Vec2{1, 0}});
  Build::AddImage(*panel, {.color = {0.08f, 0.09f, 0.12f, 0.94f}, .raycastTarget = true});
  Engine::Transform* p = &panel->transform();

  Engine::Object* field = Build::Node(p, "Field", {.anchor = {0, 1}, .pivot = {0.5f, 1}, .position = {0, -20},
                                                   .size = {-40, kFieldHeight}, .anchorMax = Vec2{1, 1}});
  Build::AddImage(*field, {.color = {0.16f, 0.17f, 0.22f, 1}, .sprite = Shapes::RoundedRect(18)});
  auto& text = Build::Text(&field->transform(), "Text", UiRect::Fill(16),
                           {.text = "", .size = 30, .alignment = Engine::UI::TextAnchor::UpperLeft});
  text.supportRichText = false;
  _field = &text;

  // One row of keys across the panel, each typing its own character.
  const float keyTop = -(20 + kFieldHeight + 24);
  auto key = [&](const std::string& name, const std::string& caption, float x, float y, float width,
                 std::function<void()> press) {
    Engine::Object* k = Build::Node(p, "Key " + name, {.anchor = {0.5f, 1}, .pivot = {0, 1}, .position = {x, y},
                                                        .size = {width, kKeyHeight}});
    auto& face = Build::AddImage(*k, {.color = {0.3f, 0.32f, 0.4f, 1}, .sprite = Shapes::RoundedRect(14),
                                      .raycastTarget = true});
    Build::AddButton(*k, face).onClick.AddListener(std::move(press));
    Build::Text(&k->transform(), "Label", UiRect::Fill(), {.text = caption, .size = 38});
  };
  // Ten keys and nine gaps fill the reference width less 20 at either side: (1080 - 40 - 108) / 10
  // = 93.2. Shorter rows are centred on x = 0; the nine-key row is 934.8 wide and starts at
  // -467.4.
  const float keyWidth = (1080 - 40 - 9 * kKeyGap) / 10;
  float y = keyTop;
  for (std::string_view row : kRows) {
    float width = float(row.size()) * keyWidth + float(row.size() - 1) * kKeyGap;
    float x = -width / 2;
    for (char c : row) {
      std::string s(1, c);
      key(s, s, x, y, keyWidth, [this, s] {
        // The panel outlives a closed keyboard, so the key checks for one.
        if (_keyboard) _keyboard->Type(s);
      });
      x += keyWidth + kKeyGap;
    }
    y -= kKeyHeight + kKeyGap;
  }
  // The wide keys keep to the same grid: two, two, four and two key widths with their gaps, from
  // -520 to 520.
  const float left = -540 + 20;
  const float wide = 2 * keyWidth + kKeyGap;
  key("close", "×", left, y, wide, [this] { Close(); });
  key("backspace", "del", left + wide + kKeyGap, y, wide, [this] {
    if (_keyboard) _keyboard->Backspace();
  });
  key("space", "space", left + 2 * (wide + kKeyGap), y, 4 * keyWidth + 3 * kKeyGap, [this] {
    if (_keyboard) _keyboard->Type(" ");
  });
  key("enter", "enter", left + 2 * (wide + kKeyGap) + 4 * keyWidth + 4 * kKeyGap, y, wide, [this] {
    if (_keyboard) _keyboard->Type("\n");
  });
}

void KeyboardUI::RefreshPanel() {
  Engine::ScreenKeyboard* k = _keyboard.get();
  const bool visible = k && k->active() && k->status() == Engine::ScreenKeyboard::Status::Visible;
  // Built for the first visible keyboard and then kept: later openings and closings only switch it
  // on and off.
  if (visible && !_panel.get()) BuildPanel();
  Engine::Object* panel = _panel.get();
  if (!panel) return;
  panel->SetActive(visible);
  Engine::UI::Text* field = _field.get();
  if (!visible || !field) return;
  if (k->text().empty()) {
    field->SetText(PlaceHolder);
    field->color = {0.6f, 0.63f, 0.7f, 1};
  } else if (k->textSelected()) {
    // An answer: the next key replaces it.
    field->SetText(k->text());
    field->color = {1, 0.92f, 0.6f, 1};
  } else {
    field->SetText(k->text() + "|");
    field->color = {1, 1, 1, 1};
  }
}

}  // namespace Quillon
