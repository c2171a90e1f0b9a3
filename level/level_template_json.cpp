// Reading level template files. Every value is checked here, so the builder never sees a
// value it cannot place: a wrong type, a number that is not finite or lies far outside the
// level, an unknown colour or an oversized list rejects the whole file with its reason.
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "level/level_loader.h"

namespace Bayline {

namespace {

using Json = nlohmann::json;

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw Bad(where + ": " + what); }

const Json* Find(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

float ToFloat(const Json& v, const std::string& where, float limit = LevelLoader::kMaxCoordinate) {
  if (!v.is_number()) Fail(where, "is not a number");
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > double(limit)) Fail(where, "is out of range");
  return float(d);
}

void ReadFloat(const Json& j, const char* key, float& out, const std::string& where,
               float limit = LevelLoader::kMaxCoordinate) {
  if (const Json* v = Find(j, key)) out = ToFloat(*v, where + "." + key, limit);
}

void ReadBool(const Json& j, const char* key, bool& out, const std::string& where) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_boolean()) Fail(where + "." + key, "is not true or false");
    out = v->get<bool>();
  }
}

void ReadInt(const Json& j, const char* key, int& out, const std::string& where) {
  if (const Json* v = Find(j, key)) {
    if (!v->is_number_integer()) Fail(where + "." + key, "is not an integer");
    auto i = v->get<int64_t>();
    if (i < -1000000 || i > 1000000) Fail(where + "." + key, "is out of range");
    out = int(i);
  }
}

void ReadVec3(const Json& j, const char* key, Engine::Vec3& out, const std::string& where) {
  const Json* v = Find(j, key);
  if (!v) return;
  std::string w = where + "." + key;
  if (!v->is_array() || v->size() != 3) Fail(w, "is not [x, y, z]");
  out = {ToFloat((*v)[0], w), ToFloat((*v)[1], w), ToFloat((*v)[2], w)};
}

void ReadColor(const Json& j, const char* key, GameColor& out, const std::string& where) {
  const Json* v = Find(j, key);
  if (!v) return;
  std::string w = where + "." + key;
  if (v->is_string()) {
    if (!TryParseGameColor(v->get<std::string>().c_str(), out)) Fail(w, "is not a colour name");
  } else if (v->is_number_integer()) {
    auto i = v->get<int64_t>();
    if (i < 0 || i > int64_t(GameColor::Bulldozer)) Fail(w, "is not a colour");
    out = GameColor(int32_t(i));
  } else {
    Fail(w, "is not a colour");
  }
}

// The objects of one list; each entry must be an object.
template <class T, class F>
void ReadList(const Json& j, const char* key, std::vector<T>& out, F&& readOne) {
  const Json* v = Find(j, key);
  if (!v) return;
  if (!v->is_array()) Fail(key, "is not a list");
  if (v->size() > LevelLoader::kMaxObjects) Fail(key, "holds more than " + std::to_string(LevelLoader::kMaxObjects));
  for (size_t i = 0; i < v->size(); ++i) {
    std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    const Json& e = (*v)[i];
    if (!e.is_object()) Fail(where, "is not an object");
    T t;
    readOne(e, t, where);
    out.push_back(t);
  }
}

void ReadScale(const Json& j, Engine::Vec3& out, const std::string& where, const char* key) {
  ReadVec3(j, key, out, where);
  if (!(out.x > 0.01f && out.y > 0.01f && out.z > 0.01f)) Fail(where + "." + key, "must be positive");
}

LevelTemplate ParseObject(const Json& j) {
  if (!j.is_object()) Fail("template", "is not a JSON object");
  LevelTemplate t;
  if (const Json* v = Find(j, "_type")) {
    if (v->is_string()) {
      std::string s = v->get<std::string>();
      if (s == "Normal") t.type = LevelType::Normal;
      else if (s == "Bonus") t.type = LevelType::Bonus;
      else Fail("_type", "is neither \"Normal\" nor \"Bonus\"");
    } else if (v->is_number_integer() && (v->get<int64_t>() == 0 || v->get<int64_t>() == 1)) {
      t.type = LevelType(int(v->get<int64_t>()));
    } else {
      Fail("_type", "is neither 0 (Normal) nor 1 (Bonus)");
    }
  }
  ReadBool(j, "_isAutoSetImmersiveAds", t.isAutoSetImmersiveAds, "template");

  ReadList(j, "ground", t.ground, [](const Json& e, LevelTemplate::Ground& g, const std::string& w) {
    ReadVec3(e, "position", g.position, w);
    ReadScale(e, g.scale, w, "scale");
    ReadFloat(e, "rotationY", g.rotationY, w, 3600);
    ReadFloat(e, "topLeftRounding", g.topLeftRounding, w);
    ReadFloat(e, "topRightRounding", g.topRightRounding, w);
    ReadFloat(e, "bottomLeftRounding", g.bottomLeftRounding, w);
    ReadFloat(e, "bottomRightRounding", g.bottomRightRounding, w);
    for (float r : {g.topLeftRounding, g.topRightRounding, g.bottomLeftRounding, g.bottomRightRounding})
      if (r < 0) Fail(w, "a rounding is negative");
  });
  ReadList(j, "cars", t.cars, [](const Json& e, LevelTemplate::Car& c, const std::string& w) {
    ReadVec3(e, "position", c.position, w);
    ReadFloat(e, "rotationY", c.rotationY, w, 3600);
    ReadColor(e, "_bodyColor", c.color, w);
    ReadBool(e, "_auto", c.autoDrive, w);
    ReadBool(e, "_enemy", c.enemy, w);
    ReadBool(e, "_crashCar", c.crashCar, w);
    ReadBool(e, "_crashBlock", c.crashBlock, w);
    ReadBool(e, "_crashPole", c.crashPole, w);
    ReadFloat(e, "mass", c.mass, w, 10000);
    if (!(c.mass > 0)) Fail(w + ".mass", "must be positive");
  });
  ReadList(j, "goals", t.goals, [](const Json& e, LevelTemplate::Goal& g, const std::string& w) {
    ReadVec3(e, "position", g.position, w);
    ReadFloat(e, "rotationY", g.rotationY, w, 3600);
    ReadColor(e, "_color", g.color, w);
    if (g.color == GameColor::Bulldozer) Fail(w + "._color", "a bulldozer has no parking spot");
  });
  ReadList(j, "blocks", t.blocks, [](const Json& e, LevelTemplate::Block& b, const std::string& w) {
    ReadVec3(e, "position", b.position, w);
    ReadFloat(e, "rotationY", b.rotationY, w, 3600);
    ReadScale(e, b.size, w, "size");
    ReadFloat(e, "mass", b.mass, w, 10000);
    if (!(b.mass > 0)) Fail(w + ".mass", "must be positive");
  });
  ReadList(j, "poles", t.poles, [](const Json& e, LevelTemplate::Pole& p, const std::string& w) {
    ReadVec3(e, "position", p.position, w);
    ReadInt(e, "_group", p.group, w);
  });
  ReadList(j, "items", t.items, [](const Json& e, LevelTemplate::Item& it, const std::string& w) {
    if (const Json* v = Find(e, "_type")) {
      if (v->is_string() && v->get<std::string>() == "Coin") it.type = LevelTemplate::ItemType::Coin;
      else if (v->is_string() && v->get<std::string>() == "Key") it.type = LevelTemplate::ItemType::Key;
      else if (v->is_number_integer() && (v->get<int64_t>() == 0 || v->get<int64_t>() == 1))
        it.type = LevelTemplate::ItemType(int(v->get<int64_t>()));
      else Fail(w + "._type", "is neither \"Coin\" nor \"Key\"");
    }
    ReadVec3(e, "position", it.position, w);
  });
  ReadList(j, "_hintLines", t.hintLines, [](const Json& e, LevelHintLine& h, const std::string& w) {
    if (const Json* c = Find(e, "color")) {
      if (!c->is_array() || c->size() != 4) Fail(w + ".color", "is not [r, g, b, a]");
      float rgba[4];
      for (size_t k = 0; k < 4; ++k) {
        rgba[k] = ToFloat((*c)[k], w + ".color", 1.0f);
        if (rgba[k] < 0) Fail(w + ".color", "is out of range");
      }
      h.color = Engine::Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    const Json* pts = Find(e, "points");
    if (!pts) return;
    if (!pts->is_array()) Fail(w + ".points", "is not a list");
    if (pts->size() > LevelLoader::kMaxHintPoints) Fail(w + ".points", "is too long");
    for (const Json& p : *pts) {
      if (!p.is_array() || p.size() != 2) Fail(w + ".points", "a point is not [x, z]");
      h.points.push_back({ToFloat(p[0], w + ".points"), ToFloat(p[1], w + ".points")});
    }
  });
  return t;
}

}  // namespace

std::optional<LevelTemplate> LevelLoader::Parse(const std::string& text, std::string* error) {
  try {
    if (text.size() > kMaxFileBytes) throw Bad("template: the file is larger than 1 MiB");
    // Depth is bounded by the parser's own explicit stack; a callback stops absurd nesting early.
    int depthLimit = 16;
    Json::parser_callback_t cb = [depthLimit](int depth, Json::parse_event_t, Json&) {
      if (depth > depthLimit) throw Bad("template: nested too deeply");
      return true;
    };
    Json j = Json::parse(text, cb);
    return ParseObject(j);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::optional<LevelTemplate> LevelLoader::ReadFile(const std::string& filePath, std::string* error) {
  std::string why;
  std::optional<LevelTemplate> t;
  std::ifstream in(filePath, std::ios::binary);
  if (!in) {
    why = "cannot open the file";
  } else {
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || size_t(size) > kMaxFileBytes) {
      why = "the file is missing or larger than 1 MiB";
    } else {
      std::ostringstream ss;
      ss << in.rdbuf();
      t = Parse(ss.str(), &why);
    }
  }
  if (!t) Engine::Log::Error("LevelLoader: can't read the level template " + filePath + ": " + why);
  if (error) *error = why;
  return t;
}

std::optional<LevelTemplate> LevelLoader::Read(const std::string& path, std::string* error) {
  std::string file = Engine::Resources::Locate(path);
  if (file.empty()) {
    std::string why = "no such resource";
    Engine::Log::Error("LevelLoader: can't read the level template " + path + ": " + why);
    if (error) *error = why;
    return std::nullopt;
  }
  return ReadFile(file, error);
}

}  // namespace Bayline
