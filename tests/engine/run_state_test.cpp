// Run-scoped statics: what one app's run filled is gone when the last app ends, so the next
// app in the same process starts as a fresh process would; what the caller configured stays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/resources.h"
#include "engine/core/run_state.h"
#include "engine/core/time.h"

using namespace Engine;

namespace {
RunValue<int> gCount;
RunValue<int> gSeed{41};
RunValue<std::unique_ptr<std::string>> gCatalogue;
RunHook<int()> gHook;
int gSettingsResets = 0;
const AtRunEnd kCountResets([] { ++gSettingsResets; });

void FillDuringTheRun() {
  gCount.value = 3;
  gSeed.value = 99;
  gCatalogue.value = std::make_unique<std::string>("read from the data folder");
  gHook = [] { return 7; };
  Resources::RegisterPrefab("Tests/RunScoped", [](Transform* parent) { return Object::Create("x", parent); });
}

bool AllFresh() {
  return gCount.value == 0 && gSeed.value == 41 && !gCatalogue.value && !gHook &&
         !Resources::HasPrefab("Tests/RunScoped");
}
}  // namespace

TEST(RunState, TheLastAppToEndForgetsWhatItsRunFilledAndANestedAppDoesNot) {
  const int resetsBefore = gSettingsResets;
  {
    App outer;
    FillDuringTheRun();
    { App nested; }  // the outer run goes on: nothing of it may be forgotten
    EXPECT_EQ(gCount.value, 3);
    EXPECT_EQ(gSeed.value, 99);
    ASSERT_TRUE(gCatalogue.value);
    ASSERT_TRUE(gHook);
    EXPECT_EQ(gHook(), 7);
    EXPECT_TRUE(Resources::HasPrefab("Tests/RunScoped"));
    EXPECT_EQ(gSettingsResets, resetsBefore);
  }
  EXPECT_TRUE(AllFresh());
  EXPECT_EQ(gSettingsResets, resetsBefore + 1);

  // A second run fills and forgets the same way.
  {
    App again;
    EXPECT_TRUE(AllFresh());
    FillDuringTheRun();
  }
  EXPECT_TRUE(AllFresh());
}

TEST(RunState, TheResourceRootIsConfigurationAndOutlivesTheRun) {
  const std::string root = Resources::root();
  Resources::SetRoot("/tmp/bl-run-state-root");
  { App app; }
  EXPECT_EQ(Resources::root(), "/tmp/bl-run-state-root");
  Resources::SetRoot(root);
}

TEST(RunState, ANewAppStartsItsClocksFromTheirInitialValues) {
  {
    App app;
    Time::fixedDeltaTime = 0.05f;
    Time::maximumDeltaTime = 10;
    Time::timeScale = 0.25f;
    app.Frame(0.5f);
  }
  App next;
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
  EXPECT_FLOAT_EQ(Time::maximumDeltaTime, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(Time::timeScale, 1);
  EXPECT_EQ(Time::frameCount, 0);
  EXPECT_FLOAT_EQ(Time::time, 0);
  EXPECT_FLOAT_EQ(Time::fixedTime, 0);
}
