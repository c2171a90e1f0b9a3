// The template checker: what it refuses before playing, and a hint that crashes.
#include <gtest/gtest.h>

#include <string>

#include "level/level_loader.h"
#include "play/level_validation.h"

using namespace Bayline;

namespace {

// A gtest ASSERT cannot be used in a function that returns a value, so a parse failure is recorded
// with EXPECT and an empty template is returned instead of dereferencing an empty result.
LevelTemplate Parse(const char* text) {
  auto t = LevelLoader::Parse(text);
  EXPECT_TRUE(t) << text;
  return t ? *t : LevelTemplate{};
}

TEST(LevelValidation, StaticChecksNameTheProblem) {
  // Each template is paired with a fragment its message must contain. An enemy car does not count
  // for a goal of its colour, hence "0 cars", and a lone automatic car leaves none for the player
  // to draw.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"ground": [{}]})", "no car"},
      {R"({"cars": [{}]})", "no ground"},
      {R"({"ground": [{}], "cars": [{"_bodyColor": "Red"}], "goals": [{"_color": "Blue"}]})", "Blue"},
      {R"({"ground": [{}], "cars": [{"_bodyColor": "Red"}], "goals": [{"_color": "Red"}, {"_color": "Red"}]})", "2 goals"},
      {R"({"ground": [{}], "cars": [{"_bodyColor": "Red", "_enemy": true}], "goals": [{"_color": "Red"}]})", "0 cars"},
      {R"({"ground": [{}], "cars": [{"_auto": true}], "goals": [{}]})", "the player can draw"},
  };
  for (auto [text, expected] : cases) {
    std::string problem = LevelValidation::CheckTemplate(Parse(text));
    EXPECT_NE(problem.find(expected), std::string::npos) << text << " -> " << problem;
  }
  // An empty string means no problem. A car and a goal that both leave out their colour match each
  // other.
  EXPECT_EQ(LevelValidation::CheckTemplate(Parse(R"({"ground": [{}], "cars": [{}], "goals": [{}]})")), "");
}

TEST(LevelValidation, ACarOffTheGroundFails) {
  // The ground is 4 long around the origin, so the goal at z = 1 is on it and the car at z = -9 is
  // far off.
  auto t = Parse(R"({"ground": [{"position": [0, -0.5, 0], "scale": [4, 1, 4]}],
                     "cars": [{"position": [0, 0, -9]}], "goals": [{"position": [0, 0, 1]}],
                     "_hintLines": [{"points": [[0, -9], [0, 1]]}]})");
  std::string problem = LevelValidation::Validate(t, "Off");
  EXPECT_NE(problem.find("drawable ground"), std::string::npos) << problem;
}

TEST(LevelValidation, HintsThatCrashDoNotClearAndGoodOnesDo) {
  auto broken = LevelLoader::ReadFile(std::string(BAYLINE_FIXTURES_DIR) + "/levels/broken_hint.json");
  ASSERT_TRUE(broken);
  std::string problem = LevelValidation::Validate(*broken, "broken_hint");
  EXPECT_NE(problem.find("not cleared"), std::string::npos) << problem;
  // The message must also name the event that spoiled the run, not just say that the level was not
  // cleared.
  EXPECT_NE(problem.find("car_crash"), std::string::npos) << problem;

  auto good = LevelLoader::ReadFile(std::string(BAYLINE_FIXTURES_DIR) + "/levels/Levels/T/A.json");
  ASSERT_TRUE(good);
  // A frame count above 0 shows that the level was really played, not just passed by the static
  // checks.
  int frames = 0;
  EXPECT_EQ(LevelValidation::Validate(*good, "A", &frames), "");
  EXPECT_GT(frames, 0);
}

}  // namespace
