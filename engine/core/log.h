#pragma once
// Engine log: four levels and a message event listeners can subscribe to.
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

enum class LogLevel { Info, Warning, Error, Exception };

namespace Log {
using Listener = std::function<void(LogLevel, const std::string& message, const std::string& stackTrace)>;

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
/// An exception that reached the engine: listeners see it with the Exception level.
void Exception(std::string_view message, std::string_view stackTrace = {});
void Write(LogLevel level, std::string_view message, std::string_view stackTrace = {});

/// Subscribes to every message; returns an id for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int id);

/// Lowest level written to stderr (listeners always see everything). Default Info,
/// or the value of BAYLINE_LOG (info, warning, error, none).
void SetEchoLevel(LogLevel level);
void SetEchoEnabled(bool enabled);
}  // namespace Log

}  // namespace Engine
