/*
 * Holds the text and status of a keyboard and tracks which one receives typing. Open records the
 * new keyboard in a weak global slot, Current looks it up there, and typing edits the text only
 * while the keyboard is Visible and active. Submit, Cancel and LoseFocus each end that state, and
 * only Done can return to Visible, through SetActive.
 */
#include "engine/input/screen_keyboard.h"

#include "engine/core/run_state.h"

namespace Engine {
namespace {
// The open keyboard belongs to whoever opened it; the engine only remembers which one types.
RunValue<std::weak_ptr<ScreenKeyboard>> g_open;

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

ScreenKeyboard::ScreenKeyboard(Settings settings) : settings_(std::move(settings)), text_(settings_.text) {}

std::shared_ptr<ScreenKeyboard> ScreenKeyboard::Open(Settings settings) {
  // A keyboard that already finished or was canceled keeps that status.
  if (auto previous = g_open.value.lock(); previous && previous->status_ == Status::Visible) previous->LoseFocus();
  std::shared_ptr<ScreenKeyboard> k(new ScreenKeyboard(std::move(settings)));
  // The slot does not keep the keyboard alive, so the caller must hold the returned pointer.
  g_open.value = k;
  return k;
}

ScreenKeyboard* ScreenKeyboard::Current() {
  auto k = g_open.value.lock();
  return k && k->status_ == Status::Visible && k->active_ ? k.get() : nullptr;
}

void ScreenKeyboard::SetText(std::string text) {
  text_ = std::move(text);
  selected_ = !text_.empty();
}

void ScreenKeyboard::SetActive(bool active) {
  active_ = active;
  // Reactivating a keyboard that finished brings it back for more typing, as a phone does.
  if (active && status_ == Status::Done) status_ = Status::Visible;
}

void ScreenKeyboard::Type(std::string_view utf8) {
  if (status_ != Status::Visible || !active_) return;
  if (selected_) {
    text_.clear();
    selected_ = false;
  }
  for (char c : utf8) {
    // Text before the break stays and the rest is dropped: "ab\ncd" leaves "ab" with status Done.
    if ((c == '\n' || c == '\r') && !settings_.multiline) {
      Submit();
      return;
    }
    text_ += c == '\r' ? '\n' : c;
  }
}

void ScreenKeyboard::Backspace() {
  if (status_ != Status::Visible || !active_) return;
  if (selected_) {
    text_.clear();
    selected_ = false;
    return;
  }
  while (!text_.empty() && IsContinuationByte(static_cast<unsigned char>(text_.back()))) text_.pop_back();
  // The loop removed the continuation bytes, so this takes the lead byte: for C3 A9, A9 goes
  // first, then C3.
  if (!text_.empty()) text_.pop_back();
}

void ScreenKeyboard::Submit() {
  // Only a visible keyboard can end, so the first ending wins and a later Cancel changes nothing.
  if (status_ == Status::Visible) status_ = Status::Done;
}

void ScreenKeyboard::Cancel() {
  if (status_ == Status::Visible) status_ = Status::Canceled;
}

void ScreenKeyboard::LoseFocus() {
  if (status_ == Status::Visible) status_ = Status::LostFocus;
}

}  // namespace Engine
