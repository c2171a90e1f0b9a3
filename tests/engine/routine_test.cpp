/*
 * Drives coroutine routines through a real App, frame by frame, and checks when they resume, how
 * they end and when their locals are destroyed. StartRoutine runs a routine up to its first
 * suspension, and app.Frame() carries it on from there. The coroutines append markers to one
 * shared log, so the order of entries is the order of execution, and tests that read the log clear
 * it first. Each test builds its own App before it creates objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/routine/routine.h"

using namespace Engine;

namespace {
std::vector<std::string> gLog;

// Records when its frame is destroyed, to show locals' destructors run on a stop.
struct Witness {
  std::string name;
  ~Witness() { gLog.push_back(name + ".freed"); }
};

// With frames at 0 the body would not suspend at all. The witness dies after the last statement,
// so "child.done" precedes "child.freed" on a normal end, and a stop leaves only "child.freed".
Routine CoChild(int frames) {
  Witness w{"child"};
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  gLog.push_back("child.done");
}

Routine CoParent() {
  Witness w{"parent"};
  gLog.push_back("parent.begin");
  co_await CoChild(2);
  gLog.push_back("parent.after-child");
}

// Writes the number of the frame in which the wait ended through doneFrame, which must outlive the
// routine. Callers start it at -1 to mean "not finished".
Routine CoWaitSeconds(float s, bool real, int* doneFrame) {
  if (real) co_await SecondsRealtime(s);
  else co_await Seconds(s);
  *doneFrame = int(Time::frameCount);
}

// The predicate holds its own shared_ptr copy, so the flag lives as long as the wait does.
Routine CoUntil(std::shared_ptr<bool> flag, int* resumed) {
  co_await Until([flag] { return *flag; });
  ++*resumed;
}

// The host is held as a Ref because it is read a frame after the start, inside the routine that
// its destruction will stop.
Routine CoKillsHost(Ref<Object> host) {
  co_await NextFrame();
  DestroyImmediate(host.get());
  gLog.push_back("after-destroy");  // still runs to the next suspension
  co_await NextFrame();
  gLog.push_back("never");
}

// Suspends first so that the exception is raised inside app.Frame() and not inside StartRoutine.
Routine CoThrows() {
  co_await NextFrame();
  throw std::runtime_error("boom");
}

Routine CoWaitOther(RoutineHandle other) {
  co_await other;
  gLog.push_back("other-finished");
}
}  // namespace

TEST(Routine, NestedRoutineRunsToItsEndThenParentResumesSameFrame) {
  gLog.clear();
  App app;
  auto& host = Object::Create("h")->AddComponent<Component>();
  RoutineHandle h = host.StartRoutine(CoParent());
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent.begin"}));
  EXPECT_TRUE(h.IsRunning());
  // CoChild(2) suspends once at start. The first frame brings it to its second wait, the second
  // frame ends the loop and lets the parent go on.
  app.Frame();
  app.Frame();
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent.begin", "child.done", "child.freed", "parent.after-child",
                                            "parent.freed"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST(Routine, StoppingDestroysEveryFrameAndRunsDestructors) {
  gLog.clear();
  App app;
  auto& host = Object::Create("h")->AddComponent<Component>();
  RoutineHandle h = host.StartRoutine(CoParent());
  host.StopRoutine(h);
  // The innermost frame is freed first, and "child.done" is missing because the body is abandoned
  // at its wait.
  EXPECT_EQ(gLog, (std::vector<std::string>{"parent.begin", "child.freed", "parent.freed"}));
  app.Frame();
  EXPECT_EQ(gLog.size(), 3u);
}

TEST(Routine, HostDestroyedOrDeactivatedWhileWaitingStopsIt) {
  gLog.clear();
  App app;
  Object* a = Object::Create("a");
  a->AddComponent<Component>().StartRoutine(CoParent());
  Destroy(a);
  app.Frame();  // the child resumes once this frame before the deferred destroy... or not at all
  app.Frame();
  app.Frame();
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "parent.after-child"), 0);
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "parent.freed"), 1);

  gLog.clear();
  Object* b = Object::Create("b");
  b->AddComponent<Component>().StartRoutine(CoParent());
  b->SetActive(false);
  // Deactivation stops the routine at once: no frame runs between SetActive and this check.
  EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "parent.freed"), 1);
  EXPECT_EQ(app.routines().runningCount(), 0u);
}

TEST(Routine, RoutineMayDestroyItsOwnHost) {
  gLog.clear();
  App app;
  Object* o = Object::Create("o");
  o->AddComponent<Component>().StartRoutine(CoKillsHost(Ref<Object>(o)));
  app.Frame();
  app.Frame();
  EXPECT_EQ(gLog, (std::vector<std::string>{"after-destroy"}));
  EXPECT_EQ(app.routines().runningCount(), 0u);
}

TEST(Routine, ScaledAndRealtimeWaits) {
  App app;
  auto& host = Object::Create("h")->AddComponent<Component>();
  int scaledDone = -1, realDone = -1;
  // Set after the App is built, since a new App starts with a scale of 1. Scaled, 0.1 s needs 0.2
  // s of frames, which is 20 steps of 0.01 s.
  Time::timeScale = 0.5f;
  host.StartRoutine(CoWaitSeconds(0.1f, false, &scaledDone));
  host.StartRoutine(CoWaitSeconds(0.1f, true, &realDone));
  for (int i = 0; i < 20; ++i) app.Frame(0.01f);
  EXPECT_EQ(realDone, 10);    // 10 frames of 0.01 s
  EXPECT_EQ(scaledDone, 20);  // at half speed
}

TEST(Routine, ConditionsAndWaitingOnAnotherRoutine) {
  gLog.clear();
  App app;
  auto& host = Object::Create("h")->AddComponent<Component>();
  auto flag = std::make_shared<bool>(true);
  int resumed = 0;
  host.StartRoutine(CoUntil(flag, &resumed));
  EXPECT_EQ(resumed, 1);  // already true: no suspension
  *flag = false;
  host.StartRoutine(CoUntil(flag, &resumed));
  app.Frame();
  EXPECT_EQ(resumed, 1);
  *flag = true;
  app.Frame();
  EXPECT_EQ(resumed, 2);

  // The child ends in the third frame. The checks sit after the second and the fourth, so they
  // allow the waiter to resume in either the third or the fourth.
  RoutineHandle child = host.StartRoutine(CoChild(3));
  host.StartRoutine(CoWaitOther(child));
  app.Frame();
  app.Frame();
  EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "other-finished") == gLog.end());
  app.Frame();
  app.Frame();
  EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "other-finished") != gLog.end());
}

TEST(Routine, ExceptionEndsTheRoutineAndReachesTheLog) {
  App app;
  std::string seen;
  int id = Log::AddListener([&](LogLevel l, const std::string& m, const std::string&) {
    if (l == LogLevel::Exception) seen = m;
  });
  Object::Create("h")->AddComponent<Component>().StartRoutine(CoThrows());
  app.Frame();
  // The listener captures the local string by reference, so it must be gone before the test
  // returns.
  Log::RemoveListener(id);
  EXPECT_NE(seen.find("boom"), std::string::npos);
  EXPECT_EQ(app.routines().runningCount(), 0u);
}
