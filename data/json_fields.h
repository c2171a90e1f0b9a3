#pragma once
// Reading stored fields out of a JSON object: a key that is absent (or null) keeps the default,
// a value of the wrong type makes the whole record unreadable. Private to data/.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Bayline::Data::JsonFields {

using Json = nlohmann::ordered_json;

[[noreturn]] inline void WrongType(const char* key, const char* expected) {
  throw std::runtime_error(std::string("\"") + key + "\" is not " + expected);
}

inline int32_t ToInt32(const Json& v, const char* key) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > uint64_t(hi)) WrongType(key, "a 32-bit integer");
    return int32_t(u);
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) WrongType(key, "a 32-bit integer");
    return int32_t(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(lo) || d > double(hi)) WrongType(key, "a 32-bit integer");
    return int32_t(d);
  }
  WrongType(key, "a 32-bit integer");
}

inline const Json* Find(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

inline void Read(const Json& j, const char* key, int32_t& out) {
  if (const Json* v = Find(j, key)) out = ToInt32(*v, key);
}
inline void Read(const Json& j, const char* key, bool& out) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_boolean()) WrongType(key, "a boolean");
    out = v->get<bool>();
  }
}
inline void Read(const Json& j, const char* key, double& out) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_number()) WrongType(key, "a number");
    out = v->get<double>();
  }
}
inline void Read(const Json& j, const char* key, std::string& out) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_string()) WrongType(key, "a string");
    out = v->get<std::string>();
  }
}
inline void Read(const Json& j, const char* key, std::vector<int32_t>& out) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_array()) WrongType(key, "an array");
    std::vector<int32_t> list;
    list.reserve(v->size());
    for (const Json& e : *v) list.push_back(ToInt32(e, key));
    out = std::move(list);
  }
}
inline void Read(const Json& j, const char* key, std::vector<std::string>& out) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_array()) WrongType(key, "an array");
    std::vector<std::string> list;
    list.reserve(v->size());
    for (const Json& e : *v) {
      if (!e.is_string()) WrongType(key, "an array of strings");
      list.push_back(e.get<std::string>());
    }
    out = std::move(list);
  }
}

}  // namespace Bayline::Data::JsonFields
