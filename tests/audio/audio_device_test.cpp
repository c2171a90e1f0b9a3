// The SDL_mixer path, on SDL's dummy audio driver (no speakers needed).
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio_test_util.h"
#include "engine/audio/audio.h"

using namespace audiotest;

namespace {

struct DeviceMode {
  DeviceMode() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine::Audio::Shutdown();
    Engine::Platform::headless = false;
    Engine::Audio::Init();
  }
  ~DeviceMode() {
    Engine::Audio::Shutdown();
    Engine::Platform::headless = true;
  }
};

TEST(AudioDevice, PlaysStopsAndSetsGainOnTheMixer) {
  DeviceMode mode;
  ASSERT_FALSE(Engine::Audio::silent()) << "the dummy driver should open";
  EXPECT_EQ(Engine::Audio::driverName(), "dummy");

  ScratchResources res;
  res.Clip("tone", 2.0);
  Engine::App app;
  bool called = false;
  auto req = Engine::AudioClipRequest::Start("tone", [&] { called = true; });
  EXPECT_FALSE(req->isDone());  // published between frames, never from the worker
  ASSERT_TRUE(StepUntil(app, [&] { return req->isDone(); }));
  EXPECT_TRUE(called);
  ASSERT_NE(req->clip(), nullptr);
  EXPECT_NEAR(req->clip()->length(), 2.0f, 1e-3f);
  EXPECT_EQ(req->clip()->frequency(), 44100);  // converted to the device format on the worker

  auto* o = Engine::Object::Create("Source");
  auto& src = o->AddComponent<Engine::AudioSource>();
  src.SetClip(req->clip());
  src.SetVolume(0.5f);
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  EXPECT_FLOAT_EQ(src.volume(), 0.5f);
  src.SetVolume(3);  // linear gain stays within 0..1
  EXPECT_FLOAT_EQ(src.volume(), 1);

  src.pitch = 2;  // resampled: plays twice as fast
  src.loop = true;
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  src.Stop();
  EXPECT_FALSE(src.isPlaying());
  EXPECT_FLOAT_EQ(src.time(), 0);

  // Every source is let go of when the device closes.
  src.Play();
  Engine::Audio::Shutdown();
  EXPECT_FALSE(src.isPlaying());
}

TEST(AudioDevice, HeadlessUsesTheSilentDriverThatKeepsTime) {
  Engine::Audio::Shutdown();
  Engine::Platform::headless = true;
  LogRecorder log;
  EXPECT_TRUE(Engine::Audio::silent());
  EXPECT_TRUE(Engine::Audio::silent());
  EXPECT_EQ(log.Count("Audio: headless, sound is off (silent driver)"), 1);

  ScratchResources res;
  res.Clip("tone", 0.5);
  Engine::App app;
  auto req = Engine::AudioClipRequest::Start("tone");
  ASSERT_TRUE(StepUntil(app, [&] { return req->isDone(); }));
  auto* o = Engine::Object::Create("Source");
  auto& src = o->AddComponent<Engine::AudioSource>();
  src.SetClip(req->clip());
  src.pitch = 2;
  src.Play();
  EXPECT_TRUE(src.isPlaying());
  app.Frame(0.1f);
  EXPECT_NEAR(src.time(), 0.2f, 1e-4f);
  app.Frame(0.2f);
  EXPECT_FALSE(src.isPlaying());  // 0.5 s at double speed ends after 0.25 s

  src.loop = true;
  src.Play();
  app.Frame(0.3f);
  EXPECT_TRUE(src.isPlaying());
  EXPECT_NEAR(src.time(), 0.1f, 1e-4f);
}

}  // namespace
