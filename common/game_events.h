#pragma once
// The game's event log: one JSON line per game event ("level_clear", "car_crash", ...), read by
// tools and tests (docs/events.md). Anything in the game may emit; nothing is written until a
// sink is attached (the executable's --events FILE, a test), so emitting costs next to nothing
// otherwise.
//
// Each line is {"frame":N,"event":"name", then the fields in the order given}. Floats are
// written with six significant digits at most, so a log is byte-identical across runs of the
// same inputs and seed.
//
//   Bayline::GameEvents::Emit("car_arrived", {{"level", name}, {"color", "Red"}});
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace Bayline::GameEvents {

struct Field {
  using Value = std::variant<int64_t, double, bool, std::string>;
  std::string_view key;
  Value value;

  Field(std::string_view k, int v) : key(k), value(int64_t(v)) {}
  Field(std::string_view k, int64_t v) : key(k), value(v) {}
  Field(std::string_view k, float v) : key(k), value(double(v)) {}
  Field(std::string_view k, double v) : key(k), value(v) {}
  Field(std::string_view k, bool v) : key(k), value(v) {}
  Field(std::string_view k, const char* v) : key(k), value(std::string(v)) {}
  Field(std::string_view k, std::string v) : key(k), value(std::move(v)) {}
};

/// Receives each finished line (without the newline).
using Sink = std::function<void(const std::string& line)>;

/// A sink that writes each line to the file at `path` (emptied first) and flushes it at once,
/// so a run that is killed leaves whole lines behind. Empty when the file cannot be opened.
Sink FileSink(const std::string& path);

/// Attaches the sink (an empty one detaches). One sink at a time.
void SetSink(Sink sink);
bool enabled();
/// Writes one event stamped with the engine's frame number.
void Emit(std::string_view event, std::initializer_list<Field> fields = {});

}  // namespace Bayline::GameEvents
