#pragma once
// JSON parsing with limits, for every file the game reads.
//
// The size is checked before a byte is parsed; the nesting depth, the number of values and the
// length of each text are checked as the parser meets them, so a hostile file stops at the first
// value past a limit instead of being built in full and judged afterwards. The tree is built by
// our own SAX handler rather than nlohmann's parser callback: that callback path scans the
// parent container for discarded values each time an object or array closes, which makes a
// list of n objects cost n^2 (a 1 MiB list of empty objects took minutes). Keys of an ordered
// object are indexed once an object grows past a few dozen keys, so a record of 100,000
// unknown keys is not n^2 key comparisons either.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace Engine::BoundedJson {

struct Limits {
  /// Whole text, in bytes; larger text is refused unparsed.
  size_t maxBytes = size_t(1) << 20;
  /// Objects and arrays inside one another; the top-level value is depth 1.
  int maxDepth = 32;
  /// Values of every kind, containers included, plus object keys.
  size_t maxValues = 100000;
  /// Entries of one array, or keys of one object.
  size_t maxEntries = 100000;
  /// Bytes of one string or key.
  size_t maxStringBytes = 64 * 1024;
};

/// Parses `text` within `limits` into `out`. False with `error` set (which limit, or where the
/// syntax broke) on any failure; `out` is then unspecified.
bool Parse(std::string_view text, const Limits& limits, nlohmann::json& out, std::string* error = nullptr);
bool Parse(std::string_view text, const Limits& limits, nlohmann::ordered_json& out, std::string* error = nullptr);

}  // namespace Engine::BoundedJson
