#pragma once
// The one reader of fields out of JSON objects, for every file the game reads.
//
// A key that is absent or null keeps the default, silently. A value of the wrong type, or a
// number or list outside the limits the caller gives, is a problem named by its key path
// ("_dailyMission.carParkCount", "cars[3].mass"), and the mode says what a problem costs:
//   Strict   throws FieldError: the whole file is refused (level templates, bundles);
//   Lenient  logs one warning and keeps the default: the field alone is lost (records,
//            catalogues, presets, settings).
// Numbers are always finite (a huge literal such as 1e400 parses to infinity). An integer field
// also takes a float with no fraction (3.0), never 1.5. Text and list limits are opt-in; the
// bounded parser below every loader already caps each text and the whole file.
//
// Conversions on one value (ToInteger, ToNumber) are free functions, for lists whose elements
// need their own handling.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core.h"

namespace Bayline::Data::JsonFields {

using Json = nlohmann::ordered_json;

enum class Mode { Strict, Lenient };

/// A field that breaks its rule in strict mode; what() is `"path" problem`.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct IntRange {
  int64_t min = std::numeric_limits<int32_t>::min();
  int64_t max = std::numeric_limits<int32_t>::max();
};
struct NumberRange {
  double min = -std::numeric_limits<double>::max();
  double max = std::numeric_limits<double>::max();
};
/// A float field: finite and within what a float holds.
inline constexpr NumberRange kFloatRange{-double(std::numeric_limits<float>::max()),
                                         double(std::numeric_limits<float>::max())};
struct ListRule {
  size_t maxCount = std::numeric_limits<size_t>::max();
  bool allowEmpty = true;
};
inline constexpr size_t kAnyLength = std::numeric_limits<size_t>::max();

/// Empty when `v` is an integer within `r` (set in `out`); else what is wrong with it.
template <class J>
std::string ToInteger(const J& v, IntRange r, int64_t& out) {
  auto outside = [&] { return "is outside " + std::to_string(r.min) + ".." + std::to_string(r.max); };
  if (v.is_number_unsigned()) {
    uint64_t u = v.template get<uint64_t>();
    if (r.max < 0 || u > uint64_t(r.max)) return outside();
    out = int64_t(u);
  } else if (v.is_number_integer()) {
    out = v.template get<int64_t>();
  } else if (v.is_number_float()) {
    double d = v.template get<double>();
    if (!std::isfinite(d) || d != std::trunc(d)) return "is not an integer";
    // Beyond 2^63 the cast is undefined; such a value is out of every range we use.
    if (!(d >= -9.2e18 && d <= 9.2e18)) return outside();
    out = int64_t(d);
  } else {
    return "is not an integer";
  }
  if (out < r.min || out > r.max) return outside();
  return {};
}

/// Empty when `v` is a finite number within `r` (set in `out`); else what is wrong with it.
template <class J>
std::string ToNumber(const J& v, NumberRange r, double& out) {
  if (!v.is_number()) return "is not a number";
  double d = v.template get<double>();
  if (!std::isfinite(d)) return "is not a finite number";
  if (d < r.min || d > r.max) {
    auto text = [](double x) {
      std::string s = std::to_string(x);
      s.erase(s.find_last_not_of('0') + 1);
      if (!s.empty() && s.back() == '.') s.pop_back();
      return s;
    };
    return "is outside " + text(r.min) + ".." + text(r.max);
  }
  out = d;
  return {};
}

template <class J = Json>
class Reader {
 public:
  /// Reads the fields of `object`, which must outlive the reader. `context` opens each warning
  /// ("Reward.Load Data/Reward"); `path` names the object inside its file ("cars[3]").
  Reader(const J& object, Mode mode, std::string context = {}, std::string path = {})
      : object_(object), mode_(mode), context_(std::move(context)), path_(std::move(path)) {}

  /// What a warning says is kept instead of the value; "keeping the default" unless set.
  std::string fallback = "keeping the default";
  /// Lenient only: a missing key is warned about too, for files that must name every field.
  bool warnMissing = false;

  Mode mode() const { return mode_; }
  const J& object() const { return object_; }

  /// "path.key", or "key" at the top.
  std::string Name(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }

  /// A problem with the value at `name` (a full key path): strict throws, lenient warns.
  void Problem(const std::string& name, const std::string& what) const {
    std::string text = "\"" + name + "\" " + what;
    if (mode_ == Mode::Strict) throw FieldError(text);
    Engine::Log::Warning((context_.empty() ? "" : context_ + ": ") + text + "; " + fallback);
  }

  /// The value at `key`, or nullptr when it is absent or null.
  const J* Find(const char* key) const {
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) {
      if (warnMissing && mode_ == Mode::Lenient) Problem(Name(key), "is missing");
      return nullptr;
    }
    return &*it;
  }

  // Each Read sets `out` and returns true only when the value is there and keeps its rule.

  bool Read(const char* key, bool& out) const {
    const J* v = Find(key);
    if (!v) return false;
    if (!v->is_boolean()) return Fail(key, "is not true or false");
    out = v->template get<bool>();
    return true;
  }

  bool Read(const char* key, int32_t& out, IntRange range = {}) const {
    const J* v = Find(key);
    if (!v) return false;
    int64_t i = 0;
    if (std::string bad = ToInteger(*v, range, i); !bad.empty()) return Fail(key, bad);
    out = int32_t(i);
    return true;
  }

  bool Read(const char* key, double& out, NumberRange range = {}) const {
    const J* v = Find(key);
    if (!v) return false;
    if (std::string bad = ToNumber(*v, range, out); !bad.empty()) return Fail(key, bad);
    return true;
  }

  bool Read(const char* key, float& out, NumberRange range = kFloatRange) const {
    double d = 0;
    if (!Read(key, d, range)) return false;
    out = float(d);
    return true;
  }

  bool Read(const char* key, std::string& out, size_t maxBytes = kAnyLength) const {
    const J* v = Find(key);
    if (!v) return false;
    if (!v->is_string()) return Fail(key, "is not a string");
    const auto& s = v->template get_ref<const typename J::string_t&>();
    if (s.size() > maxBytes) return Fail(key, "is longer than " + std::to_string(maxBytes) + " bytes");
    out = s;
    return true;
  }

  bool Read(const char* key, std::vector<int32_t>& out, ListRule rule = {}, IntRange range = {}) const {
    const J* v = Array(key, rule);
    if (!v) return false;
    std::vector<int32_t> list;
    list.reserve(v->size());
    for (const J& e : *v) {
      int64_t i = 0;
      if (std::string bad = ToInteger(e, range, i); !bad.empty()) return Fail(key, "holds a value that " + bad);
      list.push_back(int32_t(i));
    }
    out = std::move(list);
    return true;
  }

  bool Read(const char* key, std::vector<std::string>& out, ListRule rule = {}, size_t maxBytes = kAnyLength) const {
    const J* v = Array(key, rule);
    if (!v) return false;
    std::vector<std::string> list;
    list.reserve(v->size());
    for (const J& e : *v) {
      if (!e.is_string()) return Fail(key, "holds something other than text");
      if (e.template get_ref<const typename J::string_t&>().size() > maxBytes)
        return Fail(key, "holds a text longer than " + std::to_string(maxBytes) + " bytes");
      list.push_back(e.template get<std::string>());
    }
    out = std::move(list);
    return true;
  }

  /// The array at `key` within `rule`, or nullptr (absent, or a problem reported).
  const J* Array(const char* key, ListRule rule = {}) const {
    const J* v = Find(key);
    if (!v) return nullptr;
    if (!v->is_array()) return Fail(key, "is not an array"), nullptr;
    if (v->size() > rule.maxCount) return Fail(key, "holds more than " + std::to_string(rule.maxCount) + " entries"), nullptr;
    if (v->empty() && !rule.allowEmpty) return Fail(key, "is empty"), nullptr;
    return v;
  }

  /// A reader of the object at `key`, or none (absent, or a problem reported).
  std::optional<Reader> Object(const char* key) const {
    const J* v = Find(key);
    if (!v) return std::nullopt;
    if (!v->is_object()) return Fail(key, "is not an object"), std::nullopt;
    return At(*v, Name(key));
  }

  /// A reader of `value` (an element this reader found) named `path`, with the same rules.
  Reader At(const J& value, std::string path) const {
    Reader r(value, mode_, context_, std::move(path));
    r.fallback = fallback;
    r.warnMissing = warnMissing;
    return r;
  }

 private:
  bool Fail(const char* key, const std::string& what) const {
    Problem(Name(key), what);
    return false;
  }

  const J& object_;
  Mode mode_;
  std::string context_;
  std::string path_;
};

}  // namespace Bayline::Data::JsonFields
