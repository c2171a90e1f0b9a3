// The published frame order, observed through hooks that record what ran when.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/time.h"
#include "engine/routine/routine.h"

using namespace Engine;

namespace {
// Shared by the tests below; those that read it clear it first, as entries outlive the App that
// caused them.
std::vector<std::string> gLog;

struct Recorder : Component {
  // Asks for the three per-frame hooks. Start is not part of the mask and is still called, once.
  Recorder() { SetDriven(DriveUpdate | DriveFixedUpdate | DriveLateUpdate); }
  void Start() override { gLog.push_back("start"); }
  void FixedUpdate() override { gLog.push_back("fixed"); }
  void Update() override { gLog.push_back("update"); }
  void LateUpdate() override { gLog.push_back("late"); }
};

// Leaves one mark per stretch between waits, so the log shows at which point of a frame each wait
// ends.
Routine CoRecord() {
  gLog.push_back("routine-begin");
  co_await NextFrame();
  gLog.push_back("routine-next");
  co_await EndOfFrame();
  gLog.push_back("routine-eof");
}
}  // namespace

TEST(FrameOrder, HooksRoutinesAndEndOfFrameRunInPublishedOrder) {
  gLog.clear();
  App app;
  Object* o = Object::Create("rec");
  auto& rec = o->AddComponent<Recorder>();
  app.Frame(0.02f);  // exactly one fixed step
  EXPECT_EQ(gLog, (std::vector<std::string>{"start", "fixed", "update", "late"}));

  gLog.clear();
  rec.StartRoutine(CoRecord());  // runs to its first wait at once
  EXPECT_EQ(gLog, (std::vector<std::string>{"routine-begin"}));
  gLog.clear();
  app.Frame(0.02f);
  // The routine waiting a frame resumes after this frame's update; end-of-frame after late.
  EXPECT_EQ(gLog, (std::vector<std::string>{"fixed", "update", "routine-next", "late", "routine-eof"}));
}

TEST(FrameOrder, FixedStepsFollowTheAccumulatorAndAreCapped) {
  gLog.clear();
  App app;
  Object::Create("rec")->AddComponent<Recorder>();
  // Clears the log after counting, so each call returns only the steps since the one before.
  auto countFixed = [] {
    int n = 0;
    for (auto& s : gLog) n += s == "fixed";
    gLog.clear();
    return n;
  };
  app.Frame(1.0f / 60);
  EXPECT_EQ(countFixed(), 0);  // 0.0167 < 0.02
  app.Frame(1.0f / 60);
  EXPECT_EQ(countFixed(), 1);  // 0.0333
  app.Frame(1.0f / 60);
  EXPECT_EQ(countFixed(), 1);  // 0.05 -> 2 steps in all
  // Lifts the limit so the whole second reaches the fixed-step loop and the step cap is what stops
  // it. With the 1/3 s set back below, the frame would be worth only about 16 steps.
  Time::maximumDeltaTime = 10;
  app.Frame(1.0f);  // would be 50 steps
  EXPECT_EQ(countFixed(), App::kMaxFixedStepsPerFrame);
  Time::maximumDeltaTime = 1.0f / 3.0f;
  // At scale 0 no scaled time passes, so half a second of real time adds no fixed step.
  Time::timeScale = 0;
  app.Frame(0.5f);
  EXPECT_EQ(countFixed(), 0);
}

TEST(FrameOrder, TimeScaleAffectsScaledClockOnly) {
  App app;
  Time::timeScale = 0.5f;
  app.Frame(0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
  EXPECT_FLOAT_EQ(Time::time, 0.05f);
  EXPECT_FLOAT_EQ(Time::realtimeSinceStartup, 0.1f);
  EXPECT_EQ(Time::frameCount, 1);
}

TEST(FrameOrder, DelayedCallsAreBoundToTheirHost) {
  App app;
  Object* o = Object::Create("host");
  auto& host = o->AddComponent<Component>();
  int fired = 0, orphan = 0;
  // One call belongs to a component and one to the app itself; both are due after 0.1 s.
  host.Invoke([&] { ++fired; }, 0.1f);
  app.Invoke([&] { ++orphan; }, 0.1f);
  Object* doomed = Object::Create("doomed");
  // Due at 0.05 s, well within the frames run below, so it would fire if destroying the object did
  // not cancel it.
  doomed->AddComponent<Component>().Invoke([&] { ADD_FAILURE() << "called after its host died"; }, 0.05f);
  Destroy(doomed);
  // Five frames make 0.083 s, short of 0.1; two more make 0.117 s. The checks avoid the sixth
  // frame, where the sum is so close to 0.1 that rounding would decide.
  for (int i = 0; i < 5; ++i) app.Frame(1.0f / 60);
  EXPECT_EQ(fired, 0);
  for (int i = 0; i < 2; ++i) app.Frame(1.0f / 60);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(orphan, 1);
}

TEST(FrameOrder, PostedWorkRunsOnTheNextFrame) {
  App app;
  int ran = 0;
  app.PostToMainThread([&] { ++ran; });
  // Even when posted from the main thread, the work is queued and not run inside the call.
  EXPECT_EQ(ran, 0);
  app.Frame();
  EXPECT_EQ(ran, 1);
}

TEST(FrameOrder, ApplicationPauseReachesActiveComponentsOncePerChange) {
  // Does not call SetDriven: the pause call reaches components that asked for no per-frame hooks.
  struct Listener : Component {
    std::vector<bool> heard;
    void OnApplicationPause(bool paused) override { heard.push_back(paused); }
  };
  App app;
  auto& active = Object::Create("a")->AddComponent<Listener>();
  Object* parent = Object::Create("p");
  auto& child = Object::Create("c", &parent->transform())->AddComponent<Listener>();
  Object* off = Object::Create("off");
  auto& hidden = off->AddComponent<Listener>();
  off->SetActive(false);
  // No frame runs in this test, so the listeners must be told inside the call itself.
  app.SetApplicationPaused(true);
  app.SetApplicationPaused(true);  // no change: no second call
  app.SetApplicationPaused(false);
  EXPECT_EQ(active.heard, (std::vector<bool>{true, false}));
  EXPECT_EQ(child.heard, (std::vector<bool>{true, false}));
  EXPECT_TRUE(hidden.heard.empty());
}

TEST(FrameOrder, AStopSignalAsksTheLoopToStopInsteadOfKillingTheProcess) {
  // Must come before raise: without a handler, SIGTERM's default action ends the test process.
  Engine::App::InstallStopSignalHandlers();
  Engine::App::ClearStopSignal();
  for (int sig : {SIGTERM, SIGINT}) {
    Engine::App app;
    app.RunFrames(3);
    // Holds for the second signal as well, so each new App starts the frame count from zero.
    EXPECT_EQ(Engine::Time::frameCount, 3);
    EXPECT_FALSE(app.quitRequested());
    std::raise(sig);  // the process goes on: only the flag is set
    EXPECT_TRUE(Engine::App::stopSignalReceived());
    EXPECT_TRUE(app.quitRequested());
    app.RunFrames(5);
    EXPECT_EQ(Engine::Time::frameCount, 3) << "no frame runs once a stop was asked for";
    // The flag belongs to the process, not to one App; left set, it would make the next App of the
    // loop ask to quit from the start.
    Engine::App::ClearStopSignal();
  }
}
