#pragma once
// Reads level templates (one JSON file each, docs/level-format.md) and turns them into live
// level object trees. Every template path that reads well is registered as a prefab of the
// same path, so the bundle's Load / Instantiate path treats it like any other prefab.
//
// A template that is missing, truncated, malformed or hostile never crashes the game: it gets
// one clear log line and counts as failed to load.
#include <cstddef>
#include <optional>
#include <string>

#include "level/level_template.h"

namespace Engine {
class Object;
class Transform;
}  // namespace Engine

namespace Bayline {

class LevelLoader {
 public:
  /// Larger template files are refused unread.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  /// At most this many objects of each list, and points of each hint line.
  static constexpr size_t kMaxObjects = 128;
  static constexpr size_t kMaxHintPoints = 4096;
  /// Every coordinate lies within this distance of the level's origin.
  static constexpr float kMaxCoordinate = 200.0f;

  /// Parses template text. nullopt, with the reason in `error`, when it is not a template.
  static std::optional<LevelTemplate> Parse(const std::string& text, std::string* error = nullptr);
  /// Reads a file from disk (authoring tools). Failures are logged with the file's name.
  static std::optional<LevelTemplate> ReadFile(const std::string& filePath, std::string* error = nullptr);
  /// Reads the resource at `path` ("Levels/Main/Level_012"). Failures are logged.
  static std::optional<LevelTemplate> Read(const std::string& path, std::string* error = nullptr);
  /// Reads the resource at `path` and registers it as the prefab `path`. False when it could
  /// not be read (logged); true when it already was registered.
  static bool TryRegister(const std::string& path);
  /// Registers an already parsed template as the prefab `path` (tests and tools).
  static void Register(const std::string& path, LevelTemplate levelTemplate);

  /// Builds the level: a root named `name` under `parent` carrying the Level, with its ground
  /// pieces, cars, goals, blocks, poles, items and the roots for route lines and start markers.
  static Engine::Object* Build(const LevelTemplate& levelTemplate, const std::string& name,
                               Engine::Transform* parent);
  /// The template a built level was made from (kept on its root); nullptr for other objects.
  static const LevelTemplate* TemplateOf(const Engine::Object& levelRoot);
};

}  // namespace Bayline
