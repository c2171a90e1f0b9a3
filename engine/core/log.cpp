/*
 * Sends messages to stderr, if echo is on and the level is high enough, and to the registered
 * listeners whatever the level. One State, built on first use, holds the listeners and the echo
 * settings; its constructor takes those settings from the environment, and the setters can change
 * them afterwards.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Engine::Log {
namespace {
struct Entry {
  int id;
  Listener fn;
};
struct State {
  std::vector<Entry> listeners;
  int nextId = 1;
  LogLevel echoLevel = LogLevel::Info;
  bool echo = true;
  State() {
    // Read once; an unset or unknown value keeps the defaults, Info with echo on.
    if (const char* env = std::getenv("BAYLINE_LOG")) {
      if (!std::strcmp(env, "warning")) echoLevel = LogLevel::Warning;
      else if (!std::strcmp(env, "error")) echoLevel = LogLevel::Error;
      else if (!std::strcmp(env, "none")) echo = false;
    }
  }
};
State& state() {
  static State s;
  return s;
}
const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
  }
  return "?";
}
}  // namespace

void Write(LogLevel level, std::string_view message, std::string_view stackTrace) {
  State& s = state();
  if (s.echo && level >= s.echoLevel) {
    // A string_view need not end in a zero byte, so the length is passed along. The stack trace
    // goes to listeners only.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(message.size()), message.data());
  }
  if (s.listeners.empty()) return;
  std::string msg(message), st(stackTrace);
  // A listener may subscribe or unsubscribe while being called: walk a copy.
  auto copy = s.listeners;
  // A listener removed during the walk still gets this message; one added gets the next.
  for (auto& e : copy) e.fn(level, msg, st);
}

void Info(std::string_view m) { Write(LogLevel::Info, m); }
void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
void Error(std::string_view m) { Write(LogLevel::Error, m); }
void Exception(std::string_view m, std::string_view st) { Write(LogLevel::Exception, m, st); }

int AddListener(Listener listener) {
  State& s = state();
  // Ids count up and are not reused, so a stale id cannot remove another listener.
  s.listeners.push_back({s.nextId, std::move(listener)});
  return s.nextId++;
}
void RemoveListener(int id) {
  auto& v = state().listeners;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->id == id) {
      v.erase(it);
      return;
    }
}
void SetEchoLevel(LogLevel level) { state().echoLevel = level; }
void SetEchoEnabled(bool enabled) { state().echo = enabled; }
}  // namespace Engine::Log
