// The animator: keyframed poses, events firing once at their time, state switching.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/render/animator.h"
#include "engine/render/mesh_renderer.h"

using namespace Engine;

namespace {

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    root_ = Object::Create("Marker");
    child_ = Object::Create("Ring", &root_->transform());
    animator_ = &root_->AddComponent<Animator>();
    animator_->manualUpdate = true;
    animator_->onEvent = [this](const AnimationEvent& e) { fired_.push_back(e.function); };

    auto down = std::make_shared<AnimationClip>();
    down->name = "Down";
    down->length = 1;
    down->AddTrack("Ring", AnimatedProperty::LocalScale).Key(0, Vec3(0)).Key(1, Vec3(2));
    down->AddTrack("", AnimatedProperty::LocalPosition).Key(0.5f, Vec3(0, 1, 0)).Key(1, Vec3(0, 3, 0));
    down->AddEvent(0, "Begin").AddEvent(0.5f, "Half").AddEvent(1, "End");
    animator_->AddState("Down", down);

    auto spin = std::make_shared<AnimationClip>();
    spin->name = "Spin";
    spin->length = 0.4f;
    spin->loop = true;
    spin->AddTrack("Ring", AnimatedProperty::Active).Key(0, true).Key(0.2f, false);
    spin->AddEvent(0.1f, "Tick");
    animator_->AddState("Spin", spin, 2.0f);

    auto up = std::make_shared<AnimationClip>();
    up->length = 0.5f;
    up->AddTrack("Ring", AnimatedProperty::LocalScale).Key(0, Vec3(2)).Key(0.5f, Vec3(0));
    animator_->AddState("Up", up, 1.0f, "Spin");
  }
  void TearDown() override { app_.reset(); }

  void Step(int frames, float dt = 0.1f) {
    for (int i = 0; i < frames; ++i) animator_->ManualUpdate(dt);
  }

  std::unique_ptr<App> app_;
  Object* root_ = nullptr;
  Object* child_ = nullptr;
  Animator* animator_ = nullptr;
  std::vector<std::string> fired_;
};

}  // namespace

TEST_F(AnimatorTest, PlayShowsThePoseAtOnceAndKeysInterpolate) {
  ASSERT_TRUE(animator_->Play("Down", 0.25f));
  EXPECT_EQ(animator_->currentStateName(), "Down");
  EXPECT_NEAR(child_->transform().localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(root_->transform().localPosition().y, 1, 1e-5f);  // before its first key: held
  Step(5);  // 0.75 s
  EXPECT_NEAR(child_->transform().localScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(root_->transform().localPosition().y, 2, 1e-4f);
  EXPECT_NEAR(animator_->normalizedTime(), 0.75f, 1e-4f);
  Step(10);  // past the end: held at the last key
  EXPECT_NEAR(child_->transform().localScale().x, 2, 1e-5f);
  EXPECT_NEAR(animator_->normalizedTime(), 1, 1e-5f);
}

TEST_F(AnimatorTest, EventsFireOnceEachAtTheirTimeEvenWhenAFrameJumpsOverThem) {
  animator_->Play("Down");
  Step(1, 0.1f);
  EXPECT_EQ(fired_, (std::vector<std::string>{"Begin"}));
  Step(3, 0.1f);  // 0.4 s
  EXPECT_EQ(fired_.size(), 1u);
  Step(1, 0.1f);  // 0.5 s: exactly on the key
  EXPECT_EQ(fired_, (std::vector<std::string>{"Begin", "Half"}));
  Step(1, 5.0f);  // way past the end
  Step(10);
  EXPECT_EQ(fired_, (std::vector<std::string>{"Begin", "Half", "End"}));

  // A single long frame from the start passes all three, in order.
  fired_.clear();
  animator_->Play("Down");
  Step(1, 2.0f);
  EXPECT_EQ(fired_, (std::vector<std::string>{"Begin", "Half", "End"}));
}

TEST_F(AnimatorTest, LoopingStateRepeatsItsEventsAndCountsLoops) {
  animator_->Play("Spin");  // 0.4 s clip at speed 2: a loop each 0.2 s
  Step(10, 0.05f);          // 0.5 s: 2.5 loops
  EXPECT_EQ(std::count(fired_.begin(), fired_.end(), "Tick"), 3);
  EXPECT_NEAR(animator_->normalizedTime(), 2.5f, 1e-4f);
  // The active flag holds until its next key: off in the second half of each loop.
  EXPECT_FALSE(child_->activeSelf());
  Step(1, 0.05f);  // 2.75 loops... back in the first half at 3.0
  Step(1, 0.05f);
  EXPECT_TRUE(child_->activeSelf());
}

TEST_F(AnimatorTest, StateSwitchingRestartsAndMovesOnAtTheEnd) {
  animator_->Play("Down");
  Step(3);
  animator_->Play("Up");
  EXPECT_NEAR(child_->transform().localScale().x, 2, 1e-5f);
  EXPECT_EQ(animator_->stateTime(), 0);
  Step(5);  // 0.5 s: Up ends and hands over to Spin
  EXPECT_EQ(animator_->currentStateName(), "Spin");
  // Playing the current state again starts it over.
  animator_->Play("Spin");
  EXPECT_EQ(animator_->stateTime(), 0);
  // An unknown state changes nothing.
  EXPECT_FALSE(animator_->Play("Missing"));
  EXPECT_EQ(animator_->currentStateName(), "Spin");
}

TEST_F(AnimatorTest, AnEventHandlerMaySwitchTheState) {
  animator_->onEvent = [this](const AnimationEvent& e) {
    fired_.push_back(e.function);
    if (e.function == "Half") animator_->Play("Up");
  };
  animator_->Play("Down");
  Step(1, 2.0f);  // "End" never fires: the handler left the state at "Half"
  EXPECT_EQ(fired_, (std::vector<std::string>{"Begin", "Half"}));
  EXPECT_EQ(animator_->currentStateName(), "Up");
}

TEST_F(AnimatorTest, ReceiversAndColourKeysAndTheEngineDrive) {
  struct Receiver : Component, IAnimationEventReceiver {
    int count = 0;
    void OnAnimationEvent(const AnimationEvent&) override { ++count; }
  };
  Object* o = Object::Create("Glow");
  auto& rec = o->AddComponent<Receiver>();
  auto& sprite = o->AddComponent<SpriteRenderer>();
  auto& anim = o->AddComponent<Animator>();
  auto clip = std::make_shared<AnimationClip>();
  clip->length = 0.5f;
  clip->AddTrack("", AnimatedProperty::Color).Key(0, Color{1, 1, 1, 1}).Key(0.5f, Color{1, 0, 0, 0});
  clip->AddEvent(0.25f, "Mid");
  anim.AddState("Fade", clip);
  // Driven by the engine: the first added state starts by itself.
  app_->RunFrames(60);
  EXPECT_EQ(anim.currentStateName(), "Fade");
  EXPECT_EQ(rec.count, 1);
  EXPECT_NEAR(sprite.color.g, 0, 1e-5f);
  EXPECT_NEAR(sprite.color.a, 0, 1e-5f);
}
