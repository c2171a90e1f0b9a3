// The field reader and the bounded parser below every loader: one table of field cases run in
// both modes, one of parser limits.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data/json_fields.h"
#include "data_test_util.h"
#include "engine/core/bounded_json.h"

namespace {

using namespace Bayline::Data::JsonFields;
namespace BJ = Engine::BoundedJson;

enum class Kind { Int, Float, Bool, Text, IntList };

struct FieldCase {
  const char* object;  // JSON text of the object read
  const char* key;     // key path as a problem names it
  Kind kind;
  const char* problem;  // empty: no problem; else part of the problem text
  double value = 0;     // what a number field reads as (when read)
  bool read = true;     // false: absent or null, the default is kept silently
};

// JSON text holds no NaN or infinity (the parser refuses 1e400), but a tree built in code can:
// the texts "NaN", "Inf" and "-Inf" stand for them.
Json WithSpecials(const char* text) {
  Json j = Json::parse(text);
  for (auto& [k, v] : j.items()) {
    if (v == "NaN") v = std::numeric_limits<double>::quiet_NaN();
    else if (v == "Inf") v = std::numeric_limits<double>::infinity();
    else if (v == "-Inf") v = -std::numeric_limits<double>::infinity();
  }
  return j;
}

// Int fields take 0..100, floats -10..10, texts at most 4 bytes, lists at most 3 entries.
const FieldCase kFieldCases[] = {
    {R"({"n": 7})", "n", Kind::Int, "", 7},
    {R"({"n": 3.0})", "n", Kind::Int, "", 3},  // a float with no fraction is an integer
    {R"({})", "n", Kind::Int, "", 0, false},
    {R"({"n": null})", "n", Kind::Int, "", 0, false},
    {R"({"n": "7"})", "n", Kind::Int, "is not an integer"},
    {R"({"n": 1.5})", "n", Kind::Int, "is not an integer"},
    {R"({"n": true})", "n", Kind::Int, "is not an integer"},
    {R"({"n": 101})", "n", Kind::Int, "is outside 0..100"},
    {R"({"n": -1})", "n", Kind::Int, "is outside 0..100"},
    {R"({"n": 18446744073709551615})", "n", Kind::Int, "is outside 0..100"},
    {R"({"n": -9223372036854775808})", "n", Kind::Int, "is outside 0..100"},
    {R"({"n": 1e300})", "n", Kind::Int, "is outside 0..100"},
    {R"({"n": "NaN"})", "n", Kind::Int, "is not an integer"},
    {R"({"x": -2.5})", "x", Kind::Float, "", -2.5},
    {R"({"x": 10.5})", "x", Kind::Float, "is outside -10..10"},
    {R"({"x": "Inf"})", "x", Kind::Float, "is not a finite number"},
    {R"({"x": "-Inf"})", "x", Kind::Float, "is not a finite number"},
    {R"({"x": "NaN"})", "x", Kind::Float, "is not a finite number"},
    {R"({"x": 1e300})", "x", Kind::Float, "is outside -10..10"},
    {R"({"x": [1]})", "x", Kind::Float, "is not a number"},
    {R"({"b": true})", "b", Kind::Bool, "", 1},
    {R"({"b": 1})", "b", Kind::Bool, "is not true or false"},
    {R"({"s": "abcd"})", "s", Kind::Text, ""},
    {R"({"s": "abcde"})", "s", Kind::Text, "is longer than 4 bytes"},
    {R"({"s": 5})", "s", Kind::Text, "is not a string"},
    {R"({"l": [1, 2, 3]})", "l", Kind::IntList, "", 3},
    {R"({"l": [1, 2, 3, 4]})", "l", Kind::IntList, "holds more than 3 entries"},
    {R"({"l": [1, "2"]})", "l", Kind::IntList, "holds a value that is not an integer"},
    {R"({"l": [1, 200]})", "l", Kind::IntList, "holds a value that is outside 0..100"},
    {R"({"l": {"0": 1}})", "l", Kind::IntList, "is not an array"},
    {R"({"o": {"n": 9}})", "o.n", Kind::Int, "", 9},
    {R"({"o": {"n": "9"}})", "o.n", Kind::Int, "is not an integer"},
    {R"({"o": 4})", "o", Kind::Int, "is not an object"},
};

struct Outcome {
  bool read = false;
  double value = 0;         // the number read (list size, 1 for a text or true)
  bool defaultKept = true;  // the target still holds what it held before
};

Outcome ReadCase(const Reader<Json>& top, const FieldCase& c) {
  Outcome o;
  const bool nestedKey = c.key[0] == 'o';
  std::optional<Reader<Json>> nested = nestedKey ? top.Object("o") : std::nullopt;
  if (nestedKey && !nested) return o;
  const Reader<Json>& r = nestedKey ? *nested : top;
  const char* key = nestedKey ? "n" : c.key;
  int32_t i = -5;
  float f = -5;
  bool b = false;
  std::string s = "default";
  std::vector<int32_t> l{42};
  switch (c.kind) {
    case Kind::Int: o.read = r.Read(key, i, {0, 100}), o.value = i, o.defaultKept = i == -5; break;
    case Kind::Float: o.read = r.Read(key, f, {-10, 10}), o.value = f, o.defaultKept = f == -5; break;
    case Kind::Bool: o.read = r.Read(key, b), o.value = b, o.defaultKept = !b; break;
    case Kind::Text: o.read = r.Read(key, s, 4), o.value = 1, o.defaultKept = s == "default"; break;
    case Kind::IntList:
      o.read = r.Read(key, l, ListRule{3}, {0, 100});
      o.value = double(l.size());
      o.defaultKept = l == std::vector<int32_t>{42};
      break;
  }
  return o;
}

TEST(JsonFields, EachCaseInStrictAndLenientMode) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.object);
    const Json j = WithSpecials(c.object);
    const std::string named = std::string("\"") + c.key + "\" " + c.problem;
    const bool bad = *c.problem != 0;

    // Strict: a problem throws, naming the key path; good input reads the value.
    Reader<Json> strict(j, Mode::Strict, "Test");
    if (bad) {
      try {
        ReadCase(strict, c);
        ADD_FAILURE() << "no FieldError";
      } catch (const FieldError& e) {
        EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
      }
    } else {
      Outcome o = ReadCase(strict, c);
      EXPECT_EQ(o.read, c.read);
      if (c.read && c.kind != Kind::Text) EXPECT_EQ(o.value, c.value);
    }

    // Lenient: a problem keeps the default with one warning naming the key; good, absent and
    // null input logs nothing.
    DataTest::LogCapture log;
    Reader<Json> lenient(j, Mode::Lenient, "Test");
    Outcome o = ReadCase(lenient, c);
    if (bad) {
      EXPECT_FALSE(o.read);
      EXPECT_TRUE(o.defaultKept);
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_EQ(log.lines[0].level, Engine::LogLevel::Warning);
      EXPECT_EQ(log.lines[0].message, "Test: " + named + "; keeping the default");
    } else {
      EXPECT_EQ(o.read, c.read);
      EXPECT_EQ(o.defaultKept, !c.read);
      if (c.read && c.kind != Kind::Text) EXPECT_EQ(o.value, c.value);
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

TEST(JsonFields, ListRulesAndMissingKeysWhenAsked) {
  DataTest::LogCapture log;
  const Json j = Json::parse(R"({"empty": [], "names": ["a", 1]})");
  Reader<Json> r(j, Mode::Lenient, "Cat");
  r.warnMissing = true;
  r.fallback = "using the built-in value";
  std::vector<int32_t> list{1};
  std::vector<std::string> names{"x"};
  EXPECT_FALSE(r.Read("empty", list, ListRule{.allowEmpty = false}));
  EXPECT_FALSE(r.Read("names", names));
  EXPECT_FALSE(r.Read("gone", list));
  EXPECT_EQ(list, std::vector<int32_t>{1});
  EXPECT_EQ(names, std::vector<std::string>{"x"});
  EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "Cat: \"empty\" is empty; using the built-in value"));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "Cat: \"names\" holds something other than text"));
  EXPECT_TRUE(log.Has(Engine::LogLevel::Warning, "Cat: \"gone\" is missing"));
}

// ---- The bounded parser -----------------------------------------------------------------------

TEST(BoundedJson, EachLimitStopsTheParseAndSaysWhich) {
  const BJ::Limits limits{.maxBytes = 64, .maxDepth = 3, .maxValues = 10, .maxEntries = 4, .maxStringBytes = 5};
  struct Case {
    std::string text;
    const char* error;  // empty: parses
  };
  const Case cases[] = {
      {R"({"a": [1, 2], "b": {"c": "hello"}})", ""},
      {std::string(65, ' ') + "1", "is larger than 64 bytes"},
      {"[[[[1]]]]", "is nested too deeply (more than 3 levels)"},
      {std::string(40, '['), "is nested too deeply"},
      {"[1, 2, 3, 4, 5]", "holds an array of more than 4 entries"},
      {R"({"a":1,"b":2,"c":3,"d":4,"e":5})", "holds"},  // past the entries or the values
      {"[[1, 2], [3, 4], [5, 6], [7]]", "holds more than 10 values"},
      {R"(["toolong"])", "holds a text longer than 5 bytes"},
      {R"({"toolong": 1})", "holds a text longer than 5 bytes"},
      {"[1e400]", "number overflow"},
      {R"({"a": 1)", "parse error"},
      {R"({"a": 1} x)", "parse error"},
      {"", "parse error"},
  };
  for (const Case& c : cases) {
    for (bool ordered : {false, true}) {
      std::string error;
      bool ok = ordered ? ([&] { nlohmann::ordered_json j; return BJ::Parse(c.text, limits, j, &error); }())
                        : ([&] { nlohmann::json j; return BJ::Parse(c.text, limits, j, &error); }());
      EXPECT_EQ(ok, *c.error == 0) << c.text;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

// The tree is the one nlohmann's parser builds: order kept, a repeated key keeps its first
// place and its last value, on both sides of the size where an ordered object gets an index.
TEST(BoundedJson, BuildsTheSameTreeAsTheLibraryParser) {
  std::string wide = "{";
  for (int i = 0; i < 100; ++i) wide += "\"k" + std::to_string(i % 60) + "\":" + std::to_string(i) + ",";
  wide += R"("nested":{"b":[1,{"c":null}],"a":true,"b":2.5},"s":"\u00e9"})";
  for (const std::string& text : {std::string(R"({"z":1,"a":[1,2],"z":3})"), wide}) {
    nlohmann::ordered_json ordered;
    nlohmann::json plain;
    ASSERT_TRUE(BJ::Parse(text, {}, ordered));
    ASSERT_TRUE(BJ::Parse(text, {}, plain));
    EXPECT_EQ(ordered.dump(), nlohmann::ordered_json::parse(text).dump());
    EXPECT_EQ(plain, nlohmann::json::parse(text));
  }
}

}  // namespace
