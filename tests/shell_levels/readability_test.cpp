// What makes a level readable at a glance, through the level host: the colour shapes on cars and
// spots, the colour cue of a livery, and the marks that say why a failed run failed. Pictures go
// to $BAYLINE_READABILITY_PNG (a folder) when it is set, else to a folder of this process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/input/event_system.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "level/car.h"
#include "level/goal.h"
#include "level/level.h"
#include "level/level_loader.h"
#include "level/level_template.h"
#include "level/path_renderer.h"
#include "level/start_line.h"
#include "level/vehicle.h"
#include "looks/car_skin.h"
#include "looks/car_skins.h"
#include "looks/color_assist.h"
#include "looks/parking_marks.h"
#include "play/level_host.h"
#include "tests/support/picture_path.h"

using namespace Bayline;
using Engine::Vec3;

namespace {

// Four lanes side by side, each car facing its spot at the far end. Red's lane is blocked half
// way; an extra yellow spot lies in the middle of green's lane.
LevelTemplate FourLanes() {
  LevelTemplate t;
  LevelTemplate::Ground g;
  g.scale = {14, 1, 24};
  t.ground.push_back(g);
  const GameColor colors[] = {GameColor::Red, GameColor::Blue, GameColor::Green, GameColor::Yellow};
  for (int i = 0; i < 4; ++i) {
    LevelTemplate::Car c;
    c.position = {-4.5f + 3.0f * float(i), 0, -7};
    c.color = colors[i];
    t.cars.push_back(c);
    LevelTemplate::Goal goal;
    goal.position = {c.position.x, 0, 6};
    goal.color = colors[i];
    t.goals.push_back(goal);
  }
  LevelTemplate::Block block;
  block.position = {-4.5f, 0.5f, -0.5f};
  block.size = {2.2f, 1, 1};
  block.mass = 50;
  t.blocks.push_back(block);
  LevelTemplate::Goal decoy;
  decoy.position = {1.5f, 0, 0};
  decoy.color = GameColor::Yellow;
  t.goals.push_back(decoy);
  return t;
}

struct Readability : ::testing::Test {
  Engine::App app{Engine::AppSettings{}};
  LevelHost host;
  Level* level = nullptr;
  Engine::Vec2 savedScreen = Engine::Camera::screenSize;

  void SetUp() override {
    Engine::Camera::screenSize = {540, 960};
    host.advanceDelay = -1;
    host.tuning().autoCrashRestoreTime = 99999;
  }
  void TearDown() override { Engine::Camera::screenSize = savedScreen; }

  void Play(const LevelTemplate& t) {
    host.UseTemplate(t, "Readability");
    level = host.Prepare(0);
    ASSERT_NE(level, nullptr);
    app.RunFrames(90);  // the camera glides in
  }
  Car* CarOf(GameColor c) const {
    for (Car* car : level->cars())
      if (car->bodyColor() == c) return car;
    return nullptr;
  }
  void Stroke(int id, const Vec3& from, const Vec3& to, int steps = 24) {
    auto& ev = app.events();
    ev.InjectPointerDownAtWorld(id, from);
    app.Frame();
    for (int i = 1; i <= steps; ++i) {
      ev.InjectPointerMoveAtWorld(id, from + (to - from) * (float(i) / float(steps)));
      app.Frame();
    }
    ev.InjectPointerUpAtWorld(id, to);
    app.Frame();
  }
  bool RunUntil(const std::function<bool()>& done, int limit = 900) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      app.Frame();
    }
    return done();
  }
  /// Saves the frame as `name`; false when there is no GL context to draw with.
  bool Picture(const std::string& name) {
    if (!Engine::Renderer::Acquire()) return false;
    Engine::Image img = Engine::CaptureScreen();
    EXPECT_FALSE(img.empty());
    const std::string path = TestSupport::PicturePath(name, std::getenv("BAYLINE_READABILITY_PNG"));
    EXPECT_TRUE(img.SavePNG(path)) << path;
    return true;
  }
};

TEST_F(Readability, EachCarAndItsSpotCarryTheSameShapeWhileTheAssistIsOn) {
  Play(FourLanes());
  ASSERT_FALSE(ColorAssist::IsEnabled()) << "on by default";
  for (Car* car : level->cars()) EXPECT_TRUE(!car->shapeDecal() || !car->shapeDecal()->gameObject().activeSelf());
  Picture("assist_off.png");

  ColorAssist::SetEnabled(true);
  std::set<Engine::Sprite*> shapes;
  for (Car* car : level->cars()) {
    ASSERT_NE(car->shapeDecal(), nullptr);
    EXPECT_TRUE(car->shapeDecal()->gameObject().activeInHierarchy());
    shapes.insert(car->shapeDecal()->sprite.get());
    Goal* goal = level->FindSameColorNearestGoal(car->transform().position(), car->bodyColor());
    ASSERT_NE(goal, nullptr);
    EXPECT_TRUE(goal->showsShape());
    EXPECT_EQ(goal->_mark->sprite, car->shapeDecal()->sprite) << GameColorName(car->bodyColor());
    // On the roof: above every part of the model, and riding with the car.
    EXPECT_GT(car->shapeDecal()->transform().position().y, 0.8f);
    EXPECT_TRUE(car->shapeDecal()->transform().IsChildOf(car->transform()));
  }
  EXPECT_EQ(shapes.size(), 4u) << "two colours share a shape";
  // The ribbons keep their colours.
  for (Car* car : level->cars()) {
    const Level::CarState* s = level->GetCarState(car);
    ASSERT_TRUE(s && s->routeLine && s->routeLine->material());
    EXPECT_EQ(s->routeLine->material()->color, GameColorExtension::GetColor(car->bodyColor()));
  }
  app.RunFrames(2);
  Picture("assist_on.png");
  ColorAssist::SetEnabled(false);
  for (Car* car : level->cars()) EXPECT_FALSE(car->shapeDecal()->gameObject().activeSelf());
  for (Goal* goal : level->goals()) EXPECT_FALSE(goal->showsShape());
}

TEST_F(Readability, ATaxiKeepsEachCarsColourInItsCue) {
  host.SetCarSkinId(30001);
  LevelTemplate t = FourLanes();
  t.cars.resize(2);  // red and blue, and their spots
  t.goals.resize(2);
  t.blocks.clear();
  Play(t);
  for (Car* car : level->cars()) {
    auto* taxi = dynamic_cast<CarSkinSimple*>(car->carSkin());
    ASSERT_NE(taxi, nullptr) << "the taxi is a livery";
    ASSERT_NE(taxi->_colorCue, nullptr);
    EXPECT_TRUE(taxi->_colorCue->gameObject().activeInHierarchy());
    EXPECT_EQ(taxi->_colorCue->color.r, GameColorExtension::GetColor(car->bodyColor()).r);
    EXPECT_EQ(taxi->_colorCue->color.b, GameColorExtension::GetColor(car->bodyColor()).b);
  }
  Picture("taxi_cue.png");
}

// One run where every way of failing happens at once: red drives into a block, blue's line
// stops half way, green's ends on a yellow spot, yellow parks.
TEST_F(Readability, AFailedRunShowsWhyOverEachCarThatDidNotParkAndInvitesANewLine) {
  Play(FourLanes());
  Car* red = CarOf(GameColor::Red);
  Car* blue = CarOf(GameColor::Blue);
  Car* green = CarOf(GameColor::Green);
  Car* yellow = CarOf(GameColor::Yellow);
  ASSERT_TRUE(red && blue && green && yellow);
  // The line ends snap onto a spot of the car's own colour only.
  Stroke(0, {4.5f, 0, -7}, {4.5f, 0, 6});
  Stroke(0, {-4.5f, 0, -7}, {-4.5f, 0, 6});
  Stroke(0, {-1.5f, 0, -7}, {-1.5f, 0, -1});
  Stroke(0, {1.5f, 0, -7}, {1.5f, 0, 0});
  // While the cars drive, nothing says the run failed.
  app.RunFrames(5);
  for (Car* car : level->cars()) EXPECT_EQ(level->shownFailure(*car), RunFailure::None);
  ASSERT_TRUE(RunUntil([&] { return level->shownFailure(*green) != RunFailure::None; }));
  app.RunFrames(30);

  EXPECT_EQ(level->shownFailure(*red), RunFailure::Crash);
  EXPECT_EQ(level->shownFailure(*blue), RunFailure::ShortLine);
  EXPECT_EQ(level->shownFailure(*green), RunFailure::WrongSpot);
  EXPECT_EQ(level->shownFailure(*yellow), RunFailure::None);
  EXPECT_EQ(level->failureMarkOf(*yellow), nullptr);
  // The star stays where the crash was, before the block; the others float over the line's end.
  const Level::CarState* rs = level->GetCarState(red);
  const Vec3 star = level->failureMarkOf(*red)->transform().position();
  EXPECT_NEAR(star.x, -4.5f, 1.2f);
  EXPECT_NEAR(star.z, -1.6f, 1.0f);
  EXPECT_NEAR(star.z, rs->crashPoint.z, 1e-3f);
  const Vec3 shortMark = level->failureMarkOf(*blue)->transform().position();
  EXPECT_NEAR(shortMark.z, -1.0f, 0.6f);
  const Vec3 wrongMark = level->failureMarkOf(*green)->transform().position();
  EXPECT_NEAR(wrongMark.z, 0.0f, 0.6f);
  EXPECT_NEAR(level->failureMarkOf(*green)->transform().localScale().x, 1.0f, 1e-3f) << "the pop did not end";
  // Every shown start marker pulses to invite a new line.
  for (Car* car : {red, blue, green}) {
    const StartLine* marker = level->GetCarState(car)->startLine;
    EXPECT_TRUE(marker->isShown()) << GameColorName(car->bodyColor());
    EXPECT_TRUE(marker->isInviting()) << GameColorName(car->bodyColor());
  }
  Picture("failed_run.png");

  // Under another screen (the skin screen hides the level) the markers hold still, so the
  // window draws no frame for them; given back the level, they pulse again.
  auto markerScales = [&] {
    std::vector<Vec3> scales;
    for (Car* car : {red, blue, green})
      for (auto* sprite : level->GetCarState(car)->startLine->gameObject().GetComponentsInChildren<Engine::SpriteRenderer>(true))
        scales.push_back(sprite->transform().lossyScale());
    return scales;
  };
  level->SetMarkersStill(true);
  const std::vector<Vec3> held = markerScales();
  ASSERT_FALSE(held.empty());
  app.RunFrames(7);
  EXPECT_EQ(markerScales(), held);
  level->SetMarkersStill(false);
  app.RunFrames(7);
  EXPECT_NE(markerScales(), held);

  // A touch that restores clears the marks and the invitation.
  level->Restore();
  for (Car* car : level->cars()) {
    EXPECT_EQ(level->shownFailure(*car), RunFailure::None);
    EXPECT_FALSE(level->GetCarState(car)->startLine->isInviting());
  }
  app.RunFrames(2);
  for (Car* car : level->cars()) EXPECT_EQ(level->failureMarkOf(*car), nullptr);
}

}  // namespace
