/*
 * Turns a game event into one line of JSON text and hands it to the sink. Emit opens the object
 * with the frame number and event name, then AppendString and AppendValue add the fields. The sink
 * is one function-local static shared by SetSink, enabled and Emit, built on first use.
 */
#include "common/game_events.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core.h"

namespace Bayline::GameEvents {

namespace {

Sink& TheSink() {
  static Sink sink;
  return sink;
}

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendValue(std::string& out, const Field::Value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) {
    out += std::to_string(*i);
  } else if (auto* d = std::get_if<double>(&v)) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(*d)) {
      out += "null";
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.6g", *d);
      out += buf;
    }
  } else if (auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else {
    AppendString(out, std::get<std::string>(v));
  }
}

}  // namespace

Sink FileSink(const std::string& path) {
  std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "wb"), [](std::FILE* f) {
    if (f) std::fclose(f);
  });
  if (!file) return {};
  // Copies of the sink share the handle, so the file closes when the last copy goes.
  return [file](const std::string& line) {
    std::string whole = line + '\n';
    std::fwrite(whole.data(), 1, whole.size(), file.get());
    std::fflush(file.get());
  };
}

void SetSink(Sink sink) { TheSink() = std::move(sink); }

bool enabled() { return bool(TheSink()); }

void Emit(std::string_view event, std::initializer_list<Field> fields) {
  if (!TheSink()) return;
  std::string line = "{\"frame\":" + std::to_string(Engine::Time::frameCount) + ",\"event\":";
  AppendString(line, event);
  for (const Field& f : fields) {
    line += ',';
    AppendString(line, f.key);
    line += ':';
    AppendValue(line, f.value);
  }
  line += '}';
  TheSink()(line);
}

}  // namespace Bayline::GameEvents
