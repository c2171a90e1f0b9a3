/*
 * Picks the game's language, loads its text table and serves texts and fonts from it. The
 * constructor reads the table once and GetText only looks keys up in it, while GetFont without a
 * name asks for the language again on each call and keeps loaded fonts in a cache. The language
 * code also names the table and notification files. The free functions at the end reach the shared
 * manager through TextLocalizer::managerSource and cope with there being none.
 */
#include "presentation/localization_manager.h"

#include <nlohmann/json.hpp>

#include "engine/core.h"
#include "engine/ui.h"
#include "presentation/localization_key.h"
#include "presentation/text_localizer.h"

namespace Bayline::Localization {

std::string LocalizationManager::LanguageCode(Engine::SystemLanguage lang) {
  switch (lang) {
    case Engine::SystemLanguage::Chinese:
    case Engine::SystemLanguage::ChineseSimplified:
      return "cn";
    case Engine::SystemLanguage::Japanese:
      return "ja";
    default:
      return "en";
  }
}

std::string LocalizationManager::FontFileNameFor(const std::string& code) {
  return code == "cn" ? "MYingHeiPRC-W7" : "mplus-1c-heavy";
}

std::string LocalizationManager::language() const {
  // Inside the editor a stored override picks the language, so every table can be checked
  // without changing the machine's language.
  if (Engine::Platform::isEditor)
    if (Engine::App* app = Engine::App::current()) {
      // Only the three known codes count as an override; anything else stored there falls through
      // to the system language.
      std::string code = app->prefs().GetString(_editorLanguageKey);
      if (code == "en" || code == "ja" || code == "cn") return code;
    }
  return LanguageCode(Engine::Platform::systemLanguage());
}

std::string LocalizationManager::currentFontFileName() const { return FontFileNameFor(language()); }

// Splits the text into lines first, then pairs them. Blank lines count in the pairing, so a stray
// one would swap keys and values from there on.
std::map<std::string, std::string> LocalizationManager::ParseTable(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      // Takes a carriage return and line feed as one line end; counting both would add an empty
      // line and shift the later pairs.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // Keeps the last value of a text that has no final line break. With one, this adds an empty line
  // that the pair loop drops: the lines "a", "x" and "" give only a = x.
  lines.push_back(std::move(line));

  std::map<std::string, std::string> table;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {  // a last key without a value is ignored
    std::string value;
    const std::string& raw = lines[i + 1];
    value.reserve(raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] == '\\' && k + 1 < raw.size() && raw[k + 1] == 'n') {
        value.push_back('\n');
        ++k;
      } else {
        value.push_back(raw[k]);
      }
    }
    table[lines[i]] = std::move(value);  // a later duplicate replaces the earlier one
  }
  return table;
}

LocalizationManager::LocalizationManager() {
  std::string path = "Localization/" + language();
  if (auto text = Engine::Resources::LoadText(path)) _textMap = ParseTable(*text);
  else Engine::Log::Error("LocalizationManager: text table " + path + " is missing; every text will be empty");
}

std::string LocalizationManager::GetText(const std::string& key) const {
  if (auto it = _textMap.find(key); it != _textMap.end()) return it->second;
  Engine::Log::Error(key + "というキーは存在しません");
  return {};
}

// Whatever the loader returned is cached under the requested name, so each name is loaded once per
// manager.
Engine::FontPtr LocalizationManager::GetFont(const std::string& fileName) {
  if (auto it = _fonts.find(fileName); it != _fonts.end()) return it->second;
  // The font loader logs and substitutes a font it can open, so a label never goes blank.
  Engine::FontPtr font = Engine::Font::Load(GetFontFilePath(fileName));
  _fonts[fileName] = font;
  return font;
}

void LocalizationManager::SetTextAndFont(Engine::UI::Text* label, const std::string& key) {
  if (!label) {
    Engine::Log::Error("LocalizationManager.SetTextAndFont: no label for key " + key);
    return;
  }
  label->SetText(GetText(key));
  label->SetFont(GetFont());
}

std::optional<nlohmann::json> LocalizationManager::LoadNotificationMessages() const {
  return Engine::Resources::LoadJson("Notification/" + language());
}

}  // namespace Bayline::Localization

namespace Bayline::Localization {
// Replaces the first "{0}", so "Level {0}" and 3 give "Level 3"; a text without the marker gets
// the number after a space. Without a shared manager each call builds a temporary one, which reads
// the table again.
std::string LevelNumberText(int number) {
  // The core's table of the language in use; a table read now when there is no core (tools).
  LocalizationManager* m = TextLocalizer::managerSource ? TextLocalizer::managerSource() : nullptr;
  std::string text = m ? m->GetText(LocalizationKey::levelNumber) : LocalizationManager().GetText(LocalizationKey::levelNumber);
  if (text.empty()) text = "Level {0}";
  size_t at = text.find("{0}");
  if (at == std::string::npos) return text + " " + std::to_string(number);
  return text.replace(at, 3, std::to_string(number));
}

Engine::FontPtr LanguageFont() {
  LocalizationManager* m = TextLocalizer::managerSource ? TextLocalizer::managerSource() : nullptr;
  return m ? m->GetFont() : nullptr;
}
}  // namespace Bayline::Localization
