#pragma once
// The device's text keyboard. On a phone it is the system's on-screen keyboard with its own
// text field; on the desktop the physical keyboard types into the same text (the window feeds
// SDL's text input here), and a game screen may add on-screen keys that call Type as well.
//
// One keyboard is open at a time: opening another makes the first one lose focus. What the
// keyboard's text looks like on screen is left to whoever opened it (the engine draws nothing).
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

class ScreenKeyboard {
 public:
  enum class Status { Visible, Done, Canceled, LostFocus };

  struct Settings {
    std::string text;
    std::string placeholder;
    bool autocorrection = false;
    /// Return types a line break instead of finishing the input.
    bool multiline = true;
    bool secure = false;
    bool alert = false;
  };

  /// Opens a keyboard with `settings`; the one open before loses focus.
  static std::shared_ptr<ScreenKeyboard> Open(Settings settings);
  /// The keyboard that takes typing now: open, visible and active; nullptr when none.
  static ScreenKeyboard* Current();

  Status status() const { return status_; }
  const std::string& text() const { return text_; }
  /// Replaces the text, as a program answering in the field does. The next key typed replaces
  /// it all (it is shown selected), so a reply is never mixed into the user's next line.
  void SetText(std::string text);
  const Settings& settings() const { return settings_; }
  /// An inactive keyboard stays open but hides and takes no typing.
  bool active() const { return active_; }
  void SetActive(bool active);
  /// The program set the text and nothing was typed since (it shows selected).
  bool textSelected() const { return selected_; }

  // ---- typing (the window, on-screen keys, tests) ----
  /// Types UTF-8 text. A line break finishes the input unless the keyboard is multi-line.
  void Type(std::string_view utf8);
  /// Deletes the last character (all of a selected text).
  void Backspace();
  /// Return on a single-line keyboard, or a phone's done key: the input is finished.
  void Submit();
  void Cancel();
  void LoseFocus();

 private:
  explicit ScreenKeyboard(Settings settings);
  Settings settings_;
  std::string text_;
  Status status_ = Status::Visible;
  bool active_ = true;
  bool selected_ = false;
};

}  // namespace Engine
