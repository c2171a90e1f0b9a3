#pragma once
// Screen texts and fonts in the device's language: English, Japanese or Chinese.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/platform.h"
#include "engine/ui.h"

namespace Engine::UI {
class Text;
}

namespace Bayline::Localization {

class LocalizationManager {
 public:
  /// Loads the text table of the device language.
  LocalizationManager();

  /// "en", "ja" or "cn", read from the device each time.
  std::string language() const;
  /// The font of the current language.
  std::string currentFontFileName() const;

  /// The text of a key; the empty text, with an error line, when the table has no such key.
  std::string GetText(const std::string& key) const;

  Engine::FontPtr GetFont(const std::string& fileName);
  Engine::FontPtr GetFont() { return GetFont(currentFontFileName()); }
  Engine::FontPtr GetDefaultFont() { return GetFont(_defaultFontFileName); }
  static std::string GetFontFilePath(const std::string& fileName) { return "Fonts/" + fileName; }

  /// Gives the label the text of `key` and the current language's font.
  void SetTextAndFont(Engine::UI::Text* label, const std::string& key);

  /// The notification message bundle of the current language ("Notification/" + language),
  /// or nothing when it is missing or not JSON.
  std::optional<nlohmann::json> LoadNotificationMessages() const;

  /// The language code of a system language: Chinese and simplified Chinese are "cn",
  /// Japanese "ja", every other language (traditional Chinese and Korean too) "en".
  static std::string LanguageCode(Engine::SystemLanguage lang);
  static std::string FontFileNameFor(const std::string& languageCode);
  /// Reads a text table: lines alternate key and value; backslash-n in a value is a line break.
  static std::map<std::string, std::string> ParseTable(const std::string& text);

  size_t textCount() const { return _textMap.size(); }

 private:
  std::map<std::string, std::string> _textMap;
  std::map<std::string, Engine::FontPtr> _fonts;
  std::string _defaultFontFileName = "mplus-1c-heavy";
  std::string _editorLanguageKey = "Language";
};

}  // namespace Bayline::Localization

namespace Bayline::Localization {
/// The play screen's level label for level `number` (1 for the first) in the device language:
/// "Level 3", "レベル 3", "等级 3".
std::string LevelNumberText(int number);
/// The font of the player's language for labels built in code; none when the game has no
/// localisation yet (tools, tests), which leaves a label on the default face.
Engine::FontPtr LanguageFont();
}  // namespace Bayline::Localization
