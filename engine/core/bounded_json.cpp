#include "engine/core/bounded_json.h"

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine::BoundedJson {
namespace {

// Builds the tree as nlohmann's own DOM parser does (values go straight into their parent, and
// a parent never grows while a child is open, so the pointers on the stack stay valid), with the
// limits checked at every event. Returning false stops the parse at once.
template <class J>
class Builder {
 public:
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;
  using object_t = typename J::object_t;

  Builder(J& root, const Limits& limits) : root_(root), limits_(limits) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(typename J::number_integer_t v) { return Value(v); }
  bool number_unsigned(typename J::number_unsigned_t v) { return Value(v); }
  bool number_float(typename J::number_float_t v, const string_t&) { return Value(v); }
  bool string(string_t& v) {
    if (!TextFits(v)) return false;
    return Value(std::move(v));
  }
  bool binary(binary_t&) { return Fail("holds binary data"); }  // never produced by JSON text

  bool start_object(std::size_t) { return Open(J::value_t::object); }
  bool start_array(std::size_t) { return Open(J::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(string_t& k) {
    if (!Count() || !TextFits(k) || !Entry()) return false;
    slot_ = Insert(stack_.back(), std::move(k));
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  // Objects past this many keys get a hash index: below it a linear look-up is cheaper.
  static constexpr size_t kIndexFrom = 32;

  struct Frame {
    J* value;
    size_t entries = 0;
    std::unique_ptr<std::unordered_map<string_t, size_t>> index;
  };

  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }
  // One more entry in the innermost open container.
  bool Entry() {
    if (stack_.empty() || ++stack_.back().entries <= limits_.maxEntries) return true;
    return Fail(std::string("holds ") + (stack_.back().value->is_array() ? "an array" : "an object") +
                " of more than " + std::to_string(limits_.maxEntries) + " entries");
  }
  bool Count() {
    if (++values_ <= limits_.maxValues) return true;
    return Fail("holds more than " + std::to_string(limits_.maxValues) + " values");
  }
  bool TextFits(const string_t& s) {
    if (s.size() <= limits_.maxStringBytes) return true;
    return Fail("holds a text longer than " + std::to_string(limits_.maxStringBytes) + " bytes");
  }

  template <class V>
  J* Place(V&& v) {
    if (stack_.empty()) {
      root_ = J(std::forward<V>(v));
      return &root_;
    }
    J& parent = *stack_.back().value;
    if (parent.is_array()) {
      auto& a = parent.template get_ref<typename J::array_t&>();
      a.emplace_back(std::forward<V>(v));
      return &a.back();
    }
    *slot_ = J(std::forward<V>(v));
    return slot_;
  }

  bool InArray() const { return !stack_.empty() && stack_.back().value->is_array(); }

  template <class V>
  bool Value(V&& v) {
    if (!Count() || (InArray() && !Entry())) return false;
    Place(std::forward<V>(v));
    return true;
  }

  bool Open(typename J::value_t type) {
    if (!Count() || (InArray() && !Entry())) return false;
    if (int(stack_.size()) >= limits_.maxDepth)
      return Fail("is nested too deeply (more than " + std::to_string(limits_.maxDepth) + " levels)");
    stack_.push_back({Place(type), 0, nullptr});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  // The slot for `key` in the open object: a repeated key keeps its first place and its last
  // value, as nlohmann's parser does.
  J* Insert(Frame& f, string_t&& key) {
    object_t& m = f.value->template get_ref<object_t&>();
    if constexpr (std::is_same_v<object_t, typename nlohmann::json::object_t>) {
      (void)f;
      return &m[std::move(key)];
    } else {
      // An ordered object is a vector of pairs: its own operator[] looks the key up linearly.
      using Container = typename object_t::Container;
      Container& entries = m;
      if (!f.index && m.size() < kIndexFrom) {
        for (auto& entry : m)
          if (entry.first == key) return &entry.second;
        m.Container::emplace_back(std::move(key), J());
        return &m.back().second;
      }
      if (!f.index) {
        f.index = std::make_unique<std::unordered_map<string_t, size_t>>();
        for (size_t i = 0; i < entries.size(); ++i) f.index->emplace(entries[i].first, i);
      }
      auto [it, added] = f.index->try_emplace(key, m.size());
      if (!added) return &entries[it->second].second;
      m.Container::emplace_back(std::move(key), J());
      return &m.back().second;
    }
  }

  J& root_;
  const Limits& limits_;
  std::vector<Frame> stack_;
  J* slot_ = nullptr;
  size_t values_ = 0;
  std::string error_;
};

template <class J>
bool ParseAny(std::string_view text, const Limits& limits, J& out, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (text.size() > limits.maxBytes)
    return fail("is larger than " + std::to_string(limits.maxBytes) + " bytes (" + std::to_string(text.size()) + ")");
  Builder<J> builder(out, limits);
  try {
    if (J::sax_parse(text.begin(), text.end(), &builder)) return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return fail(builder.error().empty() ? "is not valid JSON" : builder.error());
}

}  // namespace

bool Parse(std::string_view text, const Limits& limits, nlohmann::json& out, std::string* error) {
  return ParseAny(text, limits, out, error);
}
bool Parse(std::string_view text, const Limits& limits, nlohmann::ordered_json& out, std::string* error) {
  return ParseAny(text, limits, out, error);
}

}  // namespace Engine::BoundedJson
