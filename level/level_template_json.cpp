// Reading level template files. Every value is checked here, so the builder never sees a
// value it cannot place: a wrong type, a number that is not finite or lies far outside the
// level, an unknown colour or an oversized list rejects the whole file with its reason. The
// fields are read in strict mode: the first problem throws, named by its path ("cars[3].mass").
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "engine/core.h"
#include "level/level_loader.h"

namespace Bayline {

namespace {

using Json = nlohmann::json;
using Fields = Data::JsonFields::Reader<Json>;
using Data::JsonFields::NumberRange;

// Carries the reason for a rejected template up to Parse, which catches it along with other
// standard exceptions, so it never reaches Parse's caller.
struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Counts and depth are checked while parsing: a template is seven short lists and hint lines
// of points, so no list needs more entries than a hint line has points.
constexpr Engine::BoundedJson::Limits kTemplateLimits{.maxBytes = LevelLoader::kMaxFileBytes,
                                                      .maxDepth = 16,
                                                      .maxValues = 262144,
                                                      .maxEntries = LevelLoader::kMaxHintPoints,
                                                      .maxStringBytes = 256};

// The range is symmetric about zero: a limit of 200 allows -200 to 200.
NumberRange Within(float limit) { return {-double(limit), double(limit)}; }

float ToFloat(const Fields& f, const Json& v, const std::string& name, float limit = LevelLoader::kMaxCoordinate) {
  double d = 0;
  // ToNumber returns its complaint as text, empty on success. Problem throws in strict mode, so an
  // unchecked `d` never gets past this line. The range is tested on the double, before it is
  // narrowed to float.
  if (std::string bad = Data::JsonFields::ToNumber(v, Within(limit), d); !bad.empty()) f.Problem(name, bad);
  return float(d);
}

void ReadFloat(const Fields& f, const char* key, float& out, float limit = LevelLoader::kMaxCoordinate) {
  f.Read(key, out, Within(limit));
}

void ReadVec3(const Fields& f, const char* key, Engine::Vec3& out) {
  const Json* v = f.Find(key);
  // An absent key leaves `out` as it was, which is how the defaults in LevelTemplate survive: a
  // block without a position stays at (0, 0.5, 0).
  if (!v) return;
  std::string name = f.Name(key);
  if (!v->is_array() || v->size() != 3) f.Problem(name, "is not [x, y, z]");
  // All three components report under the vector's own name, so a bad y in the first car reads as
  // a problem with "cars[0].position", without an index.
  out = {ToFloat(f, (*v)[0], name), ToFloat(f, (*v)[1], name), ToFloat(f, (*v)[2], name)};
}

void ReadColor(const Fields& f, const char* key, GameColor& out) {
  const Json* v = f.Find(key);
  if (!v) return;
  if (v->is_string()) {
    if (!TryParseGameColor(v->get<std::string>().c_str(), out)) f.Problem(f.Name(key), "is not a colour name");
    return;
  }
  int32_t i = 0;
  // The range ends at the Bulldozer value, so a larger or negative number is refused before the
  // cast to GameColor below.
  f.Read(key, i, {0, int64_t(GameColor::Bulldozer)});
  out = GameColor(i);
}

// The objects of one list; each entry must be an object.
template <class T, class F>
void ReadList(const Fields& f, const char* key, std::vector<T>& out, F&& readOne) {
  // The list is refused as a whole above kMaxObjects entries; it is not cut short. A null result
  // leaves `out` empty.
  const Json* v = f.Array(key, {LevelLoader::kMaxObjects});
  if (!v) return;
  for (size_t i = 0; i < v->size(); ++i) {
    // Becomes the prefix of every problem found inside the entry, so the fourth car's mass is
    // reported as "cars[3].mass".
    std::string name = std::string(key) + "[" + std::to_string(i) + "]";
    const Json& e = (*v)[i];
    if (!e.is_object()) f.Problem(name, "is not an object");
    // A fresh record for each entry, so a key left out falls back to the default and not to the
    // previous entry's value.
    T t;
    readOne(f.At(e, name), t);
    out.push_back(t);
  }
}

void ReadScale(const Fields& f, const char* key, Engine::Vec3& out) {
  ReadVec3(f, key, out);
  // Runs even when the key was absent, when it tests the default. Each axis must exceed 0.01, so
  // 0.01 itself is refused. Written as a negated "greater than", the test would also catch a NaN.
  if (!(out.x > 0.01f && out.y > 0.01f && out.z > 0.01f)) f.Problem(f.Name(key), "must be positive");
}

void ReadMass(const Fields& f, float& mass) {
  ReadFloat(f, "mass", mass, 10000);
  // With the limit above, this leaves masses over 0 and up to 10000.
  if (!(mass > 0)) f.Problem(f.Name("mass"), "must be positive");
}

// "Normal" / "Bonus" (or "Coin" / "Key"), or their numbers 0 and 1.
template <class E>
void ReadKind(const Fields& f, const char* key, E& out, const char* zero, const char* one) {
  const Json* v = f.Find(key);
  if (!v) return;
  if (v->is_string() && v->get<std::string>() == zero) out = E(0);
  else if (v->is_string() && v->get<std::string>() == one) out = E(1);
  else if (v->is_number_integer() && (v->get<int64_t>() == 0 || v->get<int64_t>() == 1)) out = E(int(v->get<int64_t>()));
  else f.Problem(f.Name(key), std::string("is neither \"") + zero + "\" nor \"" + one + "\"");
}

LevelTemplate ParseObject(const Json& j) {
  // Must come first, since the reader below looks keys up in an object.
  if (!j.is_object()) throw Bad("template: is not a JSON object");
  Fields f(j, Data::JsonFields::Mode::Strict);
  LevelTemplate t;
  ReadKind(f, "_type", t.type, "Normal", "Bonus");
  f.Read("_isAutoSetImmersiveAds", t.isAutoSetImmersiveAds);

  ReadList(f, "ground", t.ground, [](const Fields& e, LevelTemplate::Ground& g) {
    ReadVec3(e, "position", g.position);
    ReadScale(e, "scale", g.scale);
    // Angles need a wider limit than coordinates: the default of 200 would refuse a plain 270.
    // 3600 allows ten full turns either way.
    ReadFloat(e, "rotationY", g.rotationY, 3600);
    ReadFloat(e, "topLeftRounding", g.topLeftRounding);
    ReadFloat(e, "topRightRounding", g.topRightRounding);
    ReadFloat(e, "bottomLeftRounding", g.bottomLeftRounding);
    ReadFloat(e, "bottomRightRounding", g.bottomRightRounding);
    // ReadFloat has already capped each rounding at 200 but lets negatives through, so they are
    // caught here. The problem is named "rounding", without saying which corner.
    for (float r : {g.topLeftRounding, g.topRightRounding, g.bottomLeftRounding, g.bottomRightRounding})
      if (r < 0) e.Problem(e.Name("rounding"), "is negative");
  });
  ReadList(f, "cars", t.cars, [](const Fields& e, LevelTemplate::Car& c) {
    ReadVec3(e, "position", c.position);
    ReadFloat(e, "rotationY", c.rotationY, 3600);
    ReadColor(e, "_bodyColor", c.color);
    e.Read("_auto", c.autoDrive);
    e.Read("_enemy", c.enemy);
    e.Read("_crashCar", c.crashCar);
    e.Read("_crashBlock", c.crashBlock);
    e.Read("_crashPole", c.crashPole);
    ReadMass(e, c.mass);
  });
  ReadList(f, "goals", t.goals, [](const Fields& e, LevelTemplate::Goal& g) {
    ReadVec3(e, "position", g.position);
    ReadFloat(e, "rotationY", g.rotationY, 3600);
    ReadColor(e, "_color", g.color);
    // Tested after reading, so it catches the bulldozer given by name or by number. A goal without
    // a colour keeps the default red and passes.
    if (g.color == GameColor::Bulldozer) e.Problem(e.Name("_color"), "is a bulldozer, which has no parking spot");
  });
  ReadList(f, "blocks", t.blocks, [](const Fields& e, LevelTemplate::Block& b) {
    ReadVec3(e, "position", b.position);
    ReadFloat(e, "rotationY", b.rotationY, 3600);
    ReadScale(e, "size", b.size);
    ReadMass(e, b.mass);
  });
  ReadList(f, "poles", t.poles, [](const Fields& e, LevelTemplate::Pole& p) {
    ReadVec3(e, "position", p.position);
    e.Read("_group", p.group, {-1000000, 1000000});
  });
  ReadList(f, "items", t.items, [](const Fields& e, LevelTemplate::Item& it) {
    ReadKind(e, "_type", it.type, "Coin", "Key");
    ReadVec3(e, "position", it.position);
  });
  ReadList(f, "_hintLines", t.hintLines, [](const Fields& e, LevelHintLine& h) {
    // The colour is optional, but when present it needs all four channels, alpha included, each
    // from 0 to 1.
    if (const Json* c = e.Find("color")) {
      std::string name = e.Name("color");
      if (!c->is_array() || c->size() != 4) e.Problem(name, "is not [r, g, b, a]");
      float rgba[4];
      for (size_t k = 0; k < 4; ++k) {
        double d = 0;
        if (std::string bad = Data::JsonFields::ToNumber((*c)[k], {0.0, 1.0}, d); !bad.empty()) e.Problem(name, bad);
        rgba[k] = float(d);
      }
      h.color = Engine::Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    // The limit is per line. The file as a whole is also bound by kTemplateLimits: a full line
    // holds 4096 x 2 = 8192 numbers, so 32 full lines use up the 262144 values by their numbers
    // alone.
    const Json* pts = e.Array("points", {LevelLoader::kMaxHintPoints});
    // A line without points is still kept in the list; Level::ShowHint passes over it.
    if (!pts) return;
    std::string name = e.Name("points");
    for (const Json& p : *pts) {
      if (!p.is_array() || p.size() != 2) e.Problem(name, "holds a point that is not [x, z]");
      // The second number is a z coordinate stored in the vector's y; Level::ShowHint puts it back
      // on the z axis at height 0.
      h.points.push_back({ToFloat(e, p[0], name), ToFloat(e, p[1], name)});
    }
  });
  return t;
}

}  // namespace

std::optional<LevelTemplate> LevelLoader::Parse(const std::string& text, std::string* error) {
  try {
    Json j;
    std::string why;
    // The size, depth and count limits apply here, before any field is read, so an oversized text
    // is turned away without reaching ParseObject.
    if (!Engine::BoundedJson::Parse(text, kTemplateLimits, j, &why)) throw Bad("template: the file " + why);
    return ParseObject(j);
  } catch (const std::exception& e) {
    // `error` is written only on failure; after a success it still holds whatever the caller had
    // in it.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::optional<LevelTemplate> LevelLoader::ReadFile(const std::string& filePath, std::string* error) {
  // Every failure leaves its reason here and `t` empty, so the single log call at the end covers
  // them all.
  std::string why;
  std::optional<LevelTemplate> t;
  // Binary mode avoids newline translation, so the measured size matches the bytes that are read.
  std::ifstream in(filePath, std::ios::binary);
  if (!in) {
    why = "cannot open the file";
  } else {
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, hence the test for a negative size before the conversion to
    // size_t. A file of exactly 1048576 bytes is still accepted.
    if (size < 0 || size_t(size) > kMaxFileBytes) {
      why = "the file is missing or larger than 1 MiB";
    } else {
      std::ostringstream ss;
      ss << in.rdbuf();
      t = Parse(ss.str(), &why);
    }
  }
  if (!t) Engine::Log::Error("LevelLoader: can't read the level template " + filePath + ": " + why);
  // Unlike Parse, this writes on success too, which clears an earlier message to an empty string.
  if (error) *error = why;
  return t;
}

std::optional<LevelTemplate> LevelLoader::Read(const std::string& path, std::string* error) {
  std::string file = Engine::Resources::Locate(path);
  // Logged here because ReadFile is never reached. Past this point ReadFile does the logging, so
  // each failure gives one line, naming the located file instead of the resource path.
  if (file.empty()) {
    std::string why = "no such resource";
    Engine::Log::Error("LevelLoader: can't read the level template " + path + ": " + why);
    if (error) *error = why;
    return std::nullopt;
  }
  return ReadFile(file, error);
}

}  // namespace Bayline
