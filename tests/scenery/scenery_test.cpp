// Level scenery: backgrounds by index with their full pictures, lighting presets and their
// blend, the coin-burst pool, the touch marker and the warm-up camera.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "level/background.h"
#include "level/coin_get_effect_manager.h"
#include "level/light_configurator.h"
#include "level/shader_compile_camera.h"
#include "level/touch_effect.h"

using namespace Engine;
using Bayline::Background;
using Bayline::LightConfiguration;
using Bayline::LightConfigurator;

namespace {

// Collects error lines while alive.
struct ErrorLog {
  std::vector<std::string> lines;
  int id;
  // The listener captures this, so an ErrorLog must stay where it was built; copying or moving it
  // would leave the callback filling the first object.
  ErrorLog() {
    id = Log::AddListener([this](LogLevel level, const std::string& m, const std::string&) {
      if (level == LogLevel::Error) lines.push_back(m);
    });
  }
  // Must run before lines goes away, otherwise the next log message would write into a dead
  // object. The tests scope an ErrorLog so that it hears only the calls under test.
  ~ErrorLog() { Log::RemoveListener(id); }
};

// Gives each test a fresh app with a 540 x 960 screen, a main camera and a sun. The camera and
// light are plain pointers to components made while app_ is alive, so they must not be used once
// TearDown has reset it.
class Scenery : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    Camera::screenSize = {540, 960};
    Object* camObj = Object::Create("Main Camera");
    camera_ = &camObj->AddComponent<Camera>();
    Camera::SetMain(camera_);
    Object* sunObj = Object::Create("Sun");
    sun_ = &sunObj->AddComponent<Light>();
  }
  void TearDown() override { app_.reset(); }

  // Runs frames until the background's full picture has arrived (or a few seconds pass).
  void WaitForPicture(Background& bg) {
    // A cleared req is the sign that loading has ended. Up to 3000 rounds run, each sleeping a
    // millisecond while the request is pending, so a loader working beside the frames gets real
    // time to finish.
    for (int i = 0; i < 3000 && bg.req; ++i) {
      app_->Frame();
      if (bg.req) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion in a helper returns from the helper only; the calling test carries on and
    // may report further failures after this one.
    ASSERT_EQ(bg.req, nullptr) << "the full picture never arrived";
  }

  // Two presets whose values lie at easy distances, so a blend can be checked by hand: sun
  // intensity 1 to 2, ambient 0.5 to 1, clear colour 0 to 1, sun angles (30, 0) to (70, 40).
  static LightConfiguration TwoPresets() {
    LightConfiguration c;
    LightConfiguration::Item a, b;
    a.name = "A", a.sunAngleX = 30, a.sunAngleY = 0, a.sunColor = {1, 0, 0, 1}, a.clearColor = {0, 0, 0, 1};
    a.sunIntensity = 1, a.ambientIntensity = 0.5f;
    b.name = "B", b.sunAngleX = 70, b.sunAngleY = 40, b.sunColor = {0, 0, 1, 1}, b.clearColor = {1, 1, 1, 1};
    b.sunIntensity = 2, b.ambientIntensity = 1;
    c.items = {a, b};
    return c;
  }

  std::unique_ptr<App> app_;
  Camera* camera_ = nullptr;
  Light* sun_ = nullptr;
};

}  // namespace

TEST_F(Scenery, BackgroundsSwitchByIndexWithTheBonusPictureLast) {
  Background& bg = Background::Create(*camera_, sun_);
  // Normal backgrounds have indices 0 to 5. The bonus picture sits behind them at index 6, which
  // NormalCount leaves out.
  ASSERT_EQ(bg.NormalCount(), 6);
  EXPECT_EQ(bg.thumbnailTextures.back()->name, "Background_Bonus");
  // The picture sorts one step before the spot, so the spot can lie over it while both stay behind
  // things with higher orders.
  EXPECT_EQ(bg.meshRenderer->sortingOrder, -32767);
  EXPECT_EQ(bg.spotRenderer->sortingOrder, -32766);
  EXPECT_FALSE(bg.spotRenderer->enabled());
  // The renderer shows a copy of the material, so changing the picture through mainTexture leaves
  // the original material as it was.
  EXPECT_NE(bg.copiedMaterial, bg.originalMaterial);
  EXPECT_EQ(bg.meshRenderer->sharedMaterial(), bg.copiedMaterial);

  bg.Set(2);
  // The thumbnail shows at once, with the preset of the same index.
  EXPECT_EQ(bg.copiedMaterial->mainTexture, bg.thumbnailTextures[2]);
  EXPECT_EQ(bg.lightConfigurator->currentConfigurationIndex, 2);
  // Until the request ends the material shows the thumbnail; afterwards it must show the full
  // picture held in bg.texture.
  WaitForPicture(bg);
  ASSERT_NE(bg.texture, nullptr);
  EXPECT_EQ(bg.copiedMaterial->mainTexture, bg.texture);
  EXPECT_EQ(bg.texture->height(), 960);
  EXPECT_EQ(bg.texture->name, "Background_02");

  {
    // The bonus index is not a normal background.
    ErrorLog errors;
    // Both calls are refused with one error line each, and the checks below prove that the index
    // stays 2 and no load starts. Index 6 is reachable through SetBonus alone.
    bg.Set(6);
    bg.Set(-1);
    ASSERT_EQ(errors.lines.size(), 2u);
    EXPECT_EQ(errors.lines[0], "Background.Set() : Index Out Of Range. 6 >= 6");
    EXPECT_EQ(bg.currentIndex, 2);
    EXPECT_EQ(bg.req, nullptr);
  }

  // A weak pointer watches the old picture without owning it. A shared one would keep it alive
  // here, and the expiry check at the end could not pass.
  std::weak_ptr<Texture> previous = bg.texture;
  bg.SetBonus();
  EXPECT_EQ(bg.currentIndex, 6);
  EXPECT_EQ(bg.copiedMaterial->mainTexture, bg.thumbnailTextures[6]);
  EXPECT_EQ(bg.lightConfigurator->currentConfigurationIndex, 6);
  WaitForPicture(bg);
  EXPECT_EQ(bg.texture->name, "Background_Bonus");
  // Only one full picture stays loaded.
  EXPECT_TRUE(previous.expired());
}

TEST_F(Scenery, SettingTheSameBackgroundTwiceDoesNotReloadIt) {
  Background& bg = Background::Create(*camera_, sun_);
  bg.Set(1);
  auto firstRequest = bg.req;
  bg.Set(1);
  EXPECT_EQ(bg.req, firstRequest);  // the pending load goes on
  WaitForPicture(bg);
  auto picture = bg.texture;
  bg.Set(1);
  // Once the picture is there, a repeated Set neither starts a request nor falls back to the
  // thumbnail.
  EXPECT_EQ(bg.req, nullptr);
  EXPECT_EQ(bg.texture, picture);
  EXPECT_EQ(bg.copiedMaterial->mainTexture, picture);
}

TEST_F(Scenery, SwitchingBeforeThePictureArrivesDropsTheOldLoad) {
  Background& bg = Background::Create(*camera_, sun_);
  bg.Set(0);
  // No frame has run since Set(0), so its request has not been waited for. If that load could
  // still deliver, Background_00 might end up on the material instead of Background_03.
  bg.Set(3);
  WaitForPicture(bg);
  EXPECT_EQ(bg.texture->name, "Background_03");
  EXPECT_EQ(bg.copiedMaterial->mainTexture->name, "Background_03");
}

TEST_F(Scenery, FirstPresetAppliesAtOnceAndLaterOnesBlend) {
  Object* o = Object::Create("Lights");
  auto& lc = o->AddComponent<LightConfigurator>();
  lc.sun = sun_;
  lc.mainCamera = camera_;
  lc.configuration = TwoPresets();
  lc.interpolationDuration = 2;

  // There is no earlier preset to blend from, so the values are written at once and the previous
  // index is set to the same 0.
  lc.Set(0);
  EXPECT_FALSE(lc.isInterpolating());
  EXPECT_EQ(lc.previousConfigurationIndex, 0);
  EXPECT_NEAR(sun_->intensity, 1, 1e-5f);
  EXPECT_EQ(sun_->color, Color(1, 0, 0, 1));
  EXPECT_NEAR(RenderSettings::ambientIntensity, 0.5f, 1e-5f);
  // Rotations are compared by the angle between them, because a quaternion and its negative
  // describe the same rotation and a comparison by component could fail.
  EXPECT_NEAR(Math::Angle(sun_->transform().rotation(), Math::Euler(30, 0, 0)), 0, 0.01f);
  EXPECT_NEAR(camera_->backgroundColor.r, 0, 1e-5f);

  lc.Set(1);
  EXPECT_EQ(lc.previousConfigurationIndex, 0);
  EXPECT_TRUE(lc.isInterpolating());
  lc.Interpolate(0.5f);  // a quarter
  // 0.5 s of a 2 s blend is t = 0.25: intensity 1 + 0.25 * 1 = 1.25, and ambient 0.5 + 0.25 * 0.5
  // = 0.625 below.
  EXPECT_NEAR(sun_->intensity, 1.25f, 1e-4f);
  EXPECT_NEAR(RenderSettings::ambientIntensity, 0.625f, 1e-4f);
  // The clear colour runs ahead of the sun. The expected value fits t * (3 - 2t): 0.25 * 2.5 =
  // 0.625 here, and 0.5 * 2 = 1 at half time.
  EXPECT_NEAR(camera_->backgroundColor.r, 0.25f * (3 - 0.5f), 1e-4f);
  lc.Interpolate(0.5f);  // half: the sky has arrived, the sun is half way
  EXPECT_NEAR(camera_->backgroundColor.r, 1, 1e-4f);
  EXPECT_NEAR(sun_->intensity, 1.5f, 1e-4f);
  EXPECT_NEAR(Math::Angle(sun_->transform().rotation(), Math::Euler(50, 20, 0)), 0, 0.01f);
  // The steps now add up to 2.5 s against a duration of 2 s, so without clamping the intensity
  // would overshoot to 2.25.
  lc.Interpolate(1.5f);  // past the end: clamped, then idle
  EXPECT_NEAR(sun_->intensity, 2, 1e-4f);
  EXPECT_NEAR(camera_->backgroundColor.r, 1, 1e-4f);
  EXPECT_FALSE(lc.isInterpolating());
  // 5 is in neither preset, so an idle Interpolate that still wrote its result would show up by
  // putting back 2.
  sun_->intensity = 5;
  lc.Interpolate(0.1f);  // idle: nothing is touched
  EXPECT_EQ(sun_->intensity, 5);
}

TEST_F(Scenery, PresetOutOfRangeChangesNothing) {
  Object* o = Object::Create("Lights");
  auto& lc = o->AddComponent<LightConfigurator>();
  lc.sun = sun_;
  lc.configuration = TwoPresets();
  // Being the first Set, this applies without a blend, so isInterpolating must still be false
  // after the two refused calls.
  lc.Set(1);
  ErrorLog errors;
  lc.Set(2);
  lc.Set(-1);
  ASSERT_EQ(errors.lines.size(), 2u);
  EXPECT_EQ(errors.lines[0], "LightConfigurator.Set() : Index Out Of Range. ");
  EXPECT_EQ(lc.currentConfigurationIndex, 1);
  EXPECT_FALSE(lc.isInterpolating());
}

TEST_F(Scenery, ShippedPresetsMatchTheBackgroundsAndBadFilesGiveDefaults) {
  LightConfiguration shipped = LightConfiguration::Load("Background/LightConfiguration");
  // Seven presets match six normal backgrounds plus the bonus one. Background picks its preset by
  // its own index, so the two lists must keep the same order and length.
  EXPECT_EQ(shipped.Count(), 7);
  EXPECT_EQ(shipped.Get(6)->name, "Bonus");
  EXPECT_EQ(shipped.Get(7), nullptr);

  ErrorLog errors;
  // Text cut off in the middle gives an empty configuration, as does a missing file, and no
  // exception reaches the caller.
  EXPECT_EQ(LightConfiguration::Parse("{\"items\": [ {\"name\": ", "broken").Count(), 0);
  EXPECT_EQ(LightConfiguration::Load("Background/NoSuchPresets").Count(), 0);
  EXPECT_FALSE(errors.lines.empty());
  LightConfiguration odd = LightConfiguration::Parse(
      R"({"items": [ 3, {"name": "x", "sunIntensity": "bright", "sunColor": [2, 0, 0]} ]})", "odd");
  // The 3 is no preset but still takes a slot, so later items keep their index. In the second item
  // the text given as intensity falls back to the default, and a colour of three numbers gets
  // alpha 1.
  ASSERT_EQ(odd.Count(), 2);
  EXPECT_EQ(odd.Get(1)->sunIntensity, LightConfiguration::Item{}.sunIntensity);
  EXPECT_EQ(odd.Get(1)->sunColor, Color(1, 0, 0, 1));  // clamped into 0..1
}

TEST_F(Scenery, CoinBurstPoolIsMadeOnceAndReusedInTurn) {
  Object* o = Object::Create("CoinGetEffectManager");
  auto& m = o->AddComponent<Bayline::CoinGetEffectManager>();
  // Has to be set before the first frame, since that is when the pool is built with this size.
  m._count = 3;
  app_->Frame();  // the pool is made at the first frame
  ASSERT_EQ(m._instances.size(), 3u);
  ASSERT_EQ(o->transform().childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o->transform().GetChild(i)->gameObject().name(), "CoinGetEffect_" + std::to_string(i));
    EXPECT_FALSE(o->transform().GetChild(i)->gameObject().activeSelf());
  }
  // Three bursts use slots 0, 1 and 2, so the next one wraps round to slot 0.
  for (int i = 0; i < 3; ++i) m.Play({float(i), 0.5f, 0});
  app_->Frame();
  ParticleSystem* first = m._instances[0].get();
  EXPECT_TRUE(first->gameObject().activeSelf());
  EXPECT_GT(first->particleCount(), 0);
  for (int i = 0; i < 10; ++i) app_->Frame();
  // Shows that the first burst has really been running, so the zero time after the fourth Play
  // comes from a restart.
  const float firstTime = first->time();
  EXPECT_GT(firstTime, 0.1f);
  // A fourth burst restarts the oldest, at its new place.
  m.Play({9, 0.5f, 0});
  EXPECT_EQ(first->transform().position(), Vec3(9, 0.5f, 0));
  EXPECT_EQ(first->time(), 0);
  // Play clears the old particles at once; the new burst of 14 appears only with the next frame.
  EXPECT_EQ(first->particleCount(), 0);
  app_->Frame();
  EXPECT_EQ(first->particleCount(), 14);
  EXPECT_EQ(m._nextIndex, 1);
  EXPECT_EQ(o->transform().childCount(), 3);  // nothing new was made

  o->SetActive(false);
  // activeSelf is the object's own flag, so each burst must have been switched off itself, not
  // just hidden by its inactive parent.
  for (auto& r : m._instances) EXPECT_FALSE(r->gameObject().activeSelf());
}

TEST_F(Scenery, TouchMarkerFollowsThePointerAndPlaysDownAndUp) {
  Object* canvas = Object::Create("Canvas");
  // The canvas is moved off the origin to show that the marker is placed relative to it: 300 - 100
  // = 200 and 400 - 50 = 350, then 210 and 370 after the drag.
  canvas->transform().SetPosition({100, 50, 0});
  Object* marker = Object::Create("TouchEffect", &canvas->transform());
  auto& anim = marker->AddComponent<Animator>();
  anim.manualUpdate = true;
  auto clip = std::make_shared<AnimationClip>();
  anim.AddState("Down", clip);
  anim.AddState("Up", clip);
  auto& fx = marker->AddComponent<Merrow::Input::TouchEffect>();
  fx._animator = &anim;

  PointerEventData e;
  e.position = {300, 400};
  fx.OnPointerDown(e);
  EXPECT_EQ(marker->transform().localPosition(), Vec3(200, 350, 0));
  EXPECT_EQ(anim.currentStateName(), "Down");
  e.position = {310, 420};
  fx.OnDragEvent(&e);
  EXPECT_EQ(marker->transform().localPosition(), Vec3(210, 370, 0));
  fx.OnPointerUpEvent(&e);
  EXPECT_EQ(anim.currentStateName(), "Up");
  fx.OnDragEvent(nullptr);  // a binding without a record is ignored
}

TEST_F(Scenery, WarmUpCameraRendersExactlyOneFrame) {
  Renderer* renderer = Renderer::Acquire();
  ASSERT_NE(renderer, nullptr) << "no offscreen GL context";
  Object* o = Object::Create("ShaderCompileCamera");
  auto& cam = o->AddComponent<Camera>();
  // Starts switched off, so that Execute is what turns the camera on and the first rendered frame
  // is what turns it off again.
  cam.SetEnabled(false);
  auto& warm = o->AddComponent<Quillon::ShaderCompileCamera>();
  std::vector<std::string> info;
  int id = Log::AddListener([&](LogLevel level, const std::string& m, const std::string&) {
    if (level == LogLevel::Info && m.rfind("ShaderCompileCamera", 0) == 0) info.push_back(m);
  });
  warm.Execute();
  EXPECT_TRUE(cam.enabled());
  renderer->RenderFrame();
  EXPECT_FALSE(cam.enabled());
  renderer->RenderFrame();  // stays off
  Log::RemoveListener(id);
  // Exactly one line for switching on and one for switching off: the second RenderFrame must not
  // add another.
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].rfind("ShaderCompileCamera: Enabled : ", 0), 0u);
  EXPECT_EQ(info[1].rfind("ShaderCompileCamera: Disabled : ", 0), 0u);
  Destroy(o);
  app_->Frame();
}
