#pragma once
// A level template as authored: plain records read from one JSON file per level
// (docs/level-format.md). The loader checks every value when it reads the file, so a
// template that parses is safe to build.
#include <string>
#include <vector>

#include "engine/core.h"
#include "looks/game_color.h"
#include "level/level_types.h"

namespace Bayline {

struct LevelTemplate {
  struct Ground {
    Engine::Vec3 position{0, -0.5f, 0};
    Engine::Vec3 scale{12, 1, 24};
    float rotationY = 0;
    float topLeftRounding = 1, topRightRounding = 1, bottomLeftRounding = 1, bottomRightRounding = 1;
  };
  struct Car {
    Engine::Vec3 position{0};
    float rotationY = 0;  // degrees; 0 faces +z
    GameColor color = GameColor::Red;
    bool autoDrive = false;  // "_auto"
    bool enemy = false;
    bool crashCar = true, crashBlock = true, crashPole = true;
    float mass = 1;
  };
  struct Goal {
    Engine::Vec3 position{0};
    float rotationY = 0;
    GameColor color = GameColor::Red;
  };
  struct Block {
    Engine::Vec3 position{0, 0.5f, 0};
    float rotationY = 0;
    Engine::Vec3 size{1, 1, 1};
    float mass = 2;
  };
  struct Pole {
    Engine::Vec3 position{0};
    int group = -1;
  };
  enum class ItemType { Coin = 0, Key = 1 };
  struct Item {
    ItemType type = ItemType::Coin;
    Engine::Vec3 position{0, 0.5f, 0};
  };

  LevelType type = LevelType::Normal;
  bool isAutoSetImmersiveAds = true;
  std::vector<Ground> ground;
  std::vector<Car> cars;
  std::vector<Goal> goals;
  std::vector<Block> blocks;
  std::vector<Pole> poles;
  std::vector<Item> items;
  std::vector<LevelHintLine> hintLines;
};

}  // namespace Bayline
