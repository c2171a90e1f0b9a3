/*
 * Drives the sound manager through whole frames on the silent driver and checks its channels, clip
 * cache, mixing and fades. The fixture writes clips of known length into a scratch folder, and its
 * App is the clock: a sound gets further only when a test steps frames with a non-zero length. A
 * typical test makes a manager, preloads clips in frames of zero length, starts sounds, runs for a
 * stated time and then reads the channels and their sources. The effect table is checked against
 * the shipped files instead, and repeated effects go through the global manager pointer, which has
 * to be set first and cleared afterwards.
 */
#include "presentation/sound_manager.h"

#include <gtest/gtest.h>

#include "audio_test_util.h"
#include "engine/audio/audio.h"
#include "engine/core/time.h"
#include "presentation/se.h"

using Quillon::SoundManager;
using namespace audiotest;

namespace {

// Tests that need exact start times call Preload first; without it a sound waits in its channel
// for a background load of unknown duration.
class SoundManagerTest : public ::testing::Test {
 protected:
  // The clips "a" to "d" differ in length so that a test can tell which one ends first. "long" and
  // "long2" outlast every stretch of time run here, so they stop only when told to.
  void SetUp() override {
    Engine::Platform::headless = true;  // the silent driver keeps time on the frame clock
    res.Clip("short", 0.2);
    res.Clip("a", 1.0);
    res.Clip("b", 2.0);
    res.Clip("c", 3.0);
    res.Clip("d", 4.0);
    res.Clip("long", 10.0);
    res.Clip("long2", 10.0);
  }

  // The component belongs to the object created here, so the reference is good until that object
  // is destroyed. A test may make several managers; each has its own channels and cache.
  SoundManager& Make(SoundManager::Settings s = {}) {
    auto* o = Engine::Object::Create("SoundManager");
    return o->AddComponent<SoundManager>(s);
  }

  // Loads the clips while the clock stands still.
  void Preload(SoundManager& sm, const std::vector<std::string>& names) {
    // The assertion leaves only this helper, not the test that called it. StepUntil runs frames of
    // length 0 here, which publish finished loads without moving the sounds that already play.
    sm.Preload(names);
    ASSERT_TRUE(StepUntil(app, [&] { return !sm.IsAnyClipLoading(names); }));
  }

  // The margin of 1e-4 absorbs the rounding of the summed steps, which could otherwise add a
  // frame: 0.5 s is 30 frames and 0.45 s is 27.
  void Run(float seconds, float dt = 1.0f / 60) {
    for (float t = 0; t < seconds - 1e-4f; t += dt) app.Frame(dt);
  }

  // Declared before app, so app is destroyed first; only then is the old resource root put back
  // and the folder removed.
  ScratchResources res;
  Engine::App app;
};

// The order of the children is part of the check: two music channels come first, then as many
// effect channels as the settings ask for.
TEST_F(SoundManagerTest, CreatesNamedChannelObjects) {
  auto& sm = Make({.seChannelCount = 3});
  std::vector<std::string> names;
  for (int i = 0; i < sm.transform().childCount(); ++i) names.push_back(sm.transform().GetChild(i)->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"BgmChannel0", "BgmChannel1", "SeChannel0", "SeChannel1", "SeChannel2"}));
}

TEST_F(SoundManagerTest, SameEffectRestartsOnItsChannelUnlessStopSameIsOff) {
  auto& sm = Make();
  Preload(sm, {"a"});
  EXPECT_EQ(sm.PlaySe("a"), 0);
  Run(0.5f);
  // "a" lasts 1 s, so it is still playing here, and the drop to 0 below can only come from a
  // restart.
  EXPECT_GT(sm.seChannels[0].Source()->time(), 0.4f);
  EXPECT_EQ(sm.PlaySe("a"), 0);  // restarted from the beginning, not doubled
  EXPECT_FLOAT_EQ(sm.seChannels[0].Source()->time(), 0.0f);
  EXPECT_FALSE(sm.seChannels[1].Busy());
  // The restart must give back the old hold on the clip as it takes a new one. With a count of 2
  // the clip would still look in use after its only channel had freed.
  EXPECT_EQ(sm.seChannels[0].clip->referenceCount, 1);

  EXPECT_EQ(sm.PlaySe("a", 0, false, false), 1);  // without stopSame a second copy plays
  EXPECT_EQ(sm.seChannels[0].clip->referenceCount, 2);
}

TEST_F(SoundManagerTest, StopSameWinsOverAnEarlierFreeChannel) {
  auto& sm = Make();
  Preload(sm, {"a", "b"});
  ASSERT_EQ(sm.PlaySe("a"), 0);
  ASSERT_EQ(sm.PlaySe("b"), 1);
  // With no fade given the channel frees at once, without a frame. That leaves 0 as the first free
  // channel while 1 still holds "b".
  sm.StopSe(0);
  ASSERT_FALSE(sm.seChannels[0].Busy());
  EXPECT_EQ(sm.PlaySe("b"), 1);  // channel 0 is free, but "b" must not play twice
  EXPECT_FALSE(sm.seChannels[0].Busy());
}

// The default settings give four effect channels, so the fifth effect has to take one that is
// busy. The choice goes by end time, not by start order or clip length alone.
TEST_F(SoundManagerTest, FifthEffectCutsOffTheOneThatEndsFirst) {
  auto& sm = Make();
  Preload(sm, {"a", "b", "c", "d", "short"});
  // Ends: b at 2 s, c at 3 s, a at 1 s + 0.5 s, d at 4 s.
  ASSERT_EQ(sm.PlaySe("b"), 0);
  ASSERT_EQ(sm.PlaySe("c"), 1);
  Run(0.5f);
  ASSERT_EQ(sm.PlaySe("a"), 2);
  ASSERT_EQ(sm.PlaySe("d"), 3);
  EXPECT_EQ(sm.PlaySe("short"), 2);  // "a" ends first (1.5 s)
  EXPECT_EQ(sm.seChannels[2].ClipName(), "short");
  EXPECT_EQ(sm.seChannels[0].ClipName(), "b");

  // Looping effects never end on their own, so they are the last to be cut off.
  auto& looping = Make();
  // Nothing is preloaded into this manager and no frame runs, so the choice falls before the clips
  // are in. Channel 3 is taken because "d" is the only effect that doesn't loop, although it is
  // the longest clip.
  for (const char* n : {"a", "b", "c"}) looping.PlaySe(n, 0, true);
  looping.PlaySe("d");
  EXPECT_EQ(looping.PlaySe("short"), 3);
}

TEST_F(SoundManagerTest, NothingPlaysAtOrBelowSilenceOrWhileMuted) {
  struct Case {
    float master, se, volume;
    bool muted;
    bool plays;
  };
  // The three levels add up, and the sum must be above -80 dB: -40 - 30 - 10 is exactly -80 and
  // stays silent, while -9 in place of -10 gives -79 and plays. An effect at -85 plays under a
  // master of 10, since the sum is -75.
  const Case cases[] = {
      {0, 0, -80, false, false},   {0, 0, -79.9f, false, true}, {-40, -30, -10, false, false},
      {-40, -30, -9, false, true}, {10, 0, -85, false, true},   {0, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    auto& sm = Make({.masterVolume = c.master, .seVolume = c.se, .muted = c.muted});
    const int ch = sm.PlaySe("a", c.volume);
    EXPECT_EQ(ch != SoundManager::kNotPlayed, c.plays) << c.master << " " << c.se << " " << c.volume;
    if (!c.plays) {
      // Pins the number itself, one above the smallest 32-bit int, so that it can't be taken for a
      // channel index.
      EXPECT_EQ(ch, -2147483647);
      EXPECT_FALSE(sm.seChannels[0].Busy());
      EXPECT_EQ(sm.clipManager->count(), 0u);  // not even loaded
    }
  }
}

TEST_F(SoundManagerTest, MixesInDecibels) {
  auto& sm = Make({.masterVolume = -6, .seVolume = -4});
  Preload(sm, {"a"});
  // The levels add up to -6 - 4 - 10 = -20 dB, which is a linear gain of 10^(-20/20) = 0.1.
  sm.PlaySe("a", -10);
  app.Frame(1.0f / 60);
  EXPECT_NEAR(sm.seChannels[0].Source()->volume(), 0.1f, 1e-4f);  // -20 dB
  // The change has to reach a sound that is already playing by the next frame: 0 - 4 - 10 = -14
  // dB, a gain of about 0.2.
  sm.masterVolume = 0;
  app.Frame(1.0f / 60);
  EXPECT_NEAR(sm.seChannels[0].Source()->volume(), SoundManager::FromDecibel(-14), 1e-4f);

  EXPECT_FLOAT_EQ(SoundManager::ToDecibel(1), 0);
  EXPECT_NEAR(SoundManager::ToDecibel(0.5f), -6.0206f, 1e-3f);
  // Zero and negative gains have no logarithm. They give the lowest finite float, so that sums and
  // comparisons of levels never meet an infinity or a NaN.
  EXPECT_FLOAT_EQ(SoundManager::ToDecibel(0), -3.4028235e38f);
  EXPECT_FLOAT_EQ(SoundManager::ToDecibel(-1), -3.4028235e38f);
  EXPECT_NEAR(SoundManager::FromDecibel(-40), 0.01f, 1e-6f);
}

TEST_F(SoundManagerTest, ChannelFreesWhenTheSoundEndsAndWaitsOutItsDelay) {
  auto& sm = Make();
  Preload(sm, {"short"});
  sm.PlaySe("short");
  EXPECT_TRUE(sm.seChannels[0].Playing);
  // "short" lasts 0.2 s: at 0.15 s the channel is still taken, at 0.25 s it is free. The clip
  // stays in the cache with no user left.
  Run(0.15f);
  EXPECT_TRUE(sm.seChannels[0].Busy());
  Run(0.1f);
  EXPECT_FALSE(sm.seChannels[0].Busy());
  EXPECT_EQ(sm.clipManager->Find("short")->referenceCount, 0);

  // The last argument is the delay in seconds. At 0.45 s the sound is still only requested; at
  // 0.55 s it plays, and would end near 0.7 s.
  sm.PlaySe("short", 0, false, true, 1, 0.5f);
  EXPECT_TRUE(sm.seChannels[0].playRequested);
  Run(0.45f);
  EXPECT_FALSE(sm.seChannels[0].Playing);
  Run(0.1f);
  EXPECT_TRUE(sm.seChannels[0].Playing);
}

TEST_F(SoundManagerTest, EffectWaitsInItsChannelUntilTheClipHasLoaded) {
  auto& sm = Make();
  EXPECT_EQ(sm.PlaySe("b"), 0);
  EXPECT_TRUE(sm.IsClipLoading("b"));
  EXPECT_TRUE(sm.seChannels[0].playRequested);
  EXPECT_FALSE(sm.seChannels[0].Playing);
  // Frames of length 0 are enough, because the wait is for the load and not for time to pass. The
  // sound can't run out between two checks either.
  ASSERT_TRUE(StepUntil(app, [&] { return sm.seChannels[0].Playing; }));
  EXPECT_FALSE(sm.IsClipLoading("b"));
}

TEST_F(SoundManagerTest, StopsWithFadesAndByKind) {
  auto& sm = Make();
  Preload(sm, {"a", "b", "long"});
  sm.PlaySe("long", -20);
  sm.PlaySe("a", 0, true);
  sm.PlaySe("b", 0, true);
  sm.StopSe("long", 1.0f);  // -20 dB to -80 dB in 1 s
  Run(0.5f);
  // The fade is linear in decibels: half of the 60 dB drop is done, so -20 - 30 = -50. One frame
  // moves it by 1 dB, and the tolerance is smaller than that.
  EXPECT_NEAR(sm.seChannels[0].fadedVolume, -50, 0.6f);
  Run(0.55f);
  EXPECT_FALSE(sm.seChannels[0].Busy());

  // This goes into channel 0, which the fade has freed, and it is the only effect that doesn't
  // loop. StopAllLoopSe must therefore leave it alone.
  sm.PlaySe("long");
  sm.StopAllLoopSe();
  EXPECT_TRUE(sm.seChannels[0].Busy());
  EXPECT_FALSE(sm.seChannels[1].Busy());
  EXPECT_FALSE(sm.seChannels[2].Busy());
  sm.StopSe(7);  // no such channel: a warning, nothing else
  sm.StopAll(true);
  EXPECT_FALSE(sm.seChannels[0].Busy());
}

TEST_F(SoundManagerTest, EvictsLeastRecentlyUsedClipsThatNobodyPlays) {
  auto& sm = Make({.clipCacheSize = 2});
  // The order runs from the most recently requested clip to the oldest.
  auto order = [&] { return sm.clipManager->RecencyOrder(); };
  using Names = std::vector<std::string>;
  // Separate calls fix the order of the requests; the evictions below depend on it.
  Preload(sm, {"a"});
  Preload(sm, {"b"});
  EXPECT_EQ(order(), (Names{"b", "a"}));
  sm.PlaySe("a", 0, true);  // a request refreshes the clip, and "a" stays in use while it loops
  EXPECT_EQ(order(), (Names{"a", "b"}));
  Preload(sm, {"c"});
  EXPECT_EQ(order(), (Names{"c", "a"}));  // "b" was the least recently requested
  Preload(sm, {"d"});
  EXPECT_EQ(order(), (Names{"d", "a"}));  // "a" is older but playing, so "c" goes

  // The smaller size takes effect on the next frame. "d" is newer but idle, so it goes, and "a"
  // stays because it still loops.
  sm.clipCacheSize = 1;
  app.Frame(0);
  EXPECT_EQ(order(), (Names{"a"}));  // only what is in use may keep the cache over its size
  // Once stopped, "a" has nothing to protect it, and asking for "d" again pushes it out of a cache
  // with room for one.
  sm.StopAllSe();
  Preload(sm, {"d"});
  EXPECT_EQ(order(), (Names{"d"}));

  sm.PlaySe("d");
  sm.UnloadUnused();
  EXPECT_EQ(order(), (Names{"d"}));
  // UnloadUnused goes by use and not by cache size: "d" would fit, yet it is dropped as soon as no
  // channel plays it.
  sm.StopAllSe();
  sm.UnloadUnused();
  EXPECT_EQ(sm.clipManager->count(), 0u);
}

TEST_F(SoundManagerTest, ClipsThatCannotLoadAreLoggedOnceAndNeverPlay) {
  // Three ways to fail: no file at all, a file that loads as another type, and a .wav with no
  // valid chunks behind its header.
  res.Text("notes.json", "{}");
  res.Text("broken.wav", "RIFF....WAVEjunk");
  LogRecorder log;
  auto& sm = Make();
  sm.PlaySe("missing");
  sm.PlaySe("notes");
  sm.PlaySe("broken");
  // A failed load has to count as finished, or this wait would run out.
  ASSERT_TRUE(StepUntil(app, [&] { return !sm.IsAnyClipLoading({"missing", "notes", "broken"}); }));
  app.Frame(1.0f / 60);
  EXPECT_EQ(log.Count("can't load asset name=missing"), 1);
  EXPECT_EQ(log.Count("the asset is not AudioClip type=TextAsset"), 1);
  EXPECT_EQ(log.Count("can't load asset name=broken"), 1);
  for (auto& ch : sm.seChannels) EXPECT_FALSE(ch.Busy());

  // The failure is remembered. A second request frees its channel again and adds no log line,
  // however often the game asks.
  sm.PlaySe("missing");
  for (int i = 0; i < 5; ++i) app.Frame(1.0f / 60);
  EXPECT_FALSE(sm.seChannels[0].Busy());
  EXPECT_EQ(log.Count("can't load asset name=missing"), 1);
}

TEST_F(SoundManagerTest, AssetRootPathPrefixesEveryClip) {
  res.Clip("Sounds/x", 0.5);
  auto& sm = Make({.assetRootPath = "Sounds"});
  Preload(sm, {"x"});
  // The clip is looked up by its short name; the root folder is used only to find the file.
  EXPECT_NE(sm.clipManager->Find("x")->audioClip, nullptr);
}

TEST_F(SoundManagerTest, BgmCrossFadesOverTime) {
  auto& sm = Make({.bgmVolume = -6});
  Preload(sm, {"long", "long2"});
  sm.PlayBgm("long", 0, true, 0, 0, 0, true);
  app.Frame(1.0f / 60);
  EXPECT_TRUE(sm.BgmPlaying());
  EXPECT_TRUE(sm.BgmLooping());
  EXPECT_EQ(sm.BgmName(), "long");
  auto* first = sm.bgmChannels[0].Source();
  auto* second = sm.bgmChannels[1].Source();
  EXPECT_NEAR(first->volume(), SoundManager::FromDecibel(-6), 1e-4f);

  sm.PlayBgm("long", 0, true, 1, 1, 1, true);  // the same music again: ignored
  EXPECT_FALSE(sm.bgmChannels[1].Busy());

  // Fade the first out over 1 s while the second fades in over 1 s, fully overlapped.
  sm.PlayBgm("long2", 0, true, 1, 1, 1, true);
  EXPECT_EQ(sm.BgmName(), "long2");
  struct Sample {
    float at, firstDb, secondDb;
  };
  // Both fades are straight lines in decibels over a span of 80 dB. After 0.25 s the first is at 0
  // - 20 = -20 and the second at -80 + 20 = -60, and they cross at -40 halfway. The music volume
  // takes another 6 dB off each.
  const Sample samples[] = {{0.25f, -20, -60}, {0.5f, -40, -40}, {0.75f, -60, -20}};
  float t = 0;
  for (const Sample& s : samples) {
    // The time runs on from one sample to the next, so each pass steps only the remaining quarter
    // second.
    while (t < s.at - 1e-4f) {
      app.Frame(1.0f / 60);
      t += 1.0f / 60;
    }
    EXPECT_NEAR(SoundManager::ToDecibel(first->volume()), s.firstDb - 6, 0.6f) << s.at;
    EXPECT_NEAR(SoundManager::ToDecibel(second->volume()), s.secondDb - 6, 0.6f) << s.at;
  }
  Run(0.3f);
  EXPECT_FALSE(sm.bgmChannels[0].Busy());
  EXPECT_FALSE(first->isPlaying());
  EXPECT_NEAR(second->volume(), SoundManager::FromDecibel(-6), 1e-4f);

  sm.StopBgm(0);
  EXPECT_FALSE(sm.BgmPlaying());
  EXPECT_EQ(sm.BgmName(), "");
}

TEST_F(SoundManagerTest, BgmWithoutOverlapStartsWhenTheOldOneHasFaded) {
  auto& sm = Make();
  Preload(sm, {"long", "long2"});
  sm.PlayBgm("long", -10, true, 0, 0, 0, true);
  sm.PlayBgm("long2", -10, true, 0.5f, 0.5f, 0, true);
  Run(0.45f);
  EXPECT_TRUE(sm.bgmChannels[0].Playing);
  EXPECT_FALSE(sm.bgmChannels[1].Playing);  // delayed by the fade-out
  // This makes 0.55 s, just past the fade-out of 0.5 s: the first channel is free and the second
  // has begun its own fade-in.
  Run(0.1f);
  EXPECT_FALSE(sm.bgmChannels[0].Busy());
  EXPECT_TRUE(sm.bgmChannels[1].Playing);
  Run(1.0f);
  // The fade-in settles on the music's own level.
  EXPECT_NEAR(sm.bgmChannels[1].fadedVolume, -10, 1e-3f);
  EXPECT_NEAR(sm.bgmChannels[1].Source()->volume(), SoundManager::FromDecibel(-10), 1e-4f);
}

TEST_F(SoundManagerTest, ReservedBgmWaitsForTheCurrentOneToEnd) {
  auto& sm = Make();
  Preload(sm, {"a", "long"});
  sm.PlayBgm("a", 0, false, 0, 0, 0, true);
  // "a" lasts 1 s and doesn't loop, so the reservation is still open at 0.9 s and has been taken
  // up by 1.2 s.
  sm.ReserveBgm("long", 0, true, 0, true);
  EXPECT_TRUE(sm.bgmReserved);
  Run(0.9f);
  EXPECT_TRUE(sm.bgmChannels[0].Playing);
  EXPECT_FALSE(sm.bgmChannels[1].Playing);
  Run(0.3f);
  EXPECT_FALSE(sm.bgmReserved);
  EXPECT_TRUE(sm.bgmChannels[1].Playing);
  EXPECT_EQ(sm.BgmName(), "long");
}

TEST_F(SoundManagerTest, StopBgmWorksWhileMuted) {
  auto& sm = Make();
  Preload(sm, {"long"});
  sm.PlayBgm("long", 0, true, 0, 0, 0, true);
  sm.SetMuted(true);
  // Muting doesn't end the current music, so its name must survive a request that is refused.
  sm.PlayBgm("long2", 0, true, 0, 0, 0, true);  // nothing new while muted
  EXPECT_EQ(sm.BgmName(), "long");
  sm.StopBgm(0);
  EXPECT_FALSE(sm.BgmPlaying());
}

TEST_F(SoundManagerTest, DestroyingTheManagerReleasesChannelsAndClips) {
  auto& sm = Make();
  Preload(sm, {"long", "long2"});
  ASSERT_EQ(sm.PlaySe("long"), 0);
  sm.PlayBgm("long2");
  Run(0.1f);
  // No frame runs between this call and the destruction, so the load can't be published and its
  // request stays open.
  ASSERT_GE(sm.PlaySe("a"), 0);  // still loading when destroyed
  std::vector<Engine::Ref<Engine::AudioSource>> sources;
  for (auto& ch : sm.seChannels) sources.push_back(ch.source);
  for (auto& ch : sm.bgmChannels) sources.push_back(ch.source);
  ASSERT_TRUE(sm.seChannels[0].Source()->isPlaying());
  // Weak pointers watch the clips without holding them; a shared pointer here would keep alive
  // what the test expects to be released.
  std::weak_ptr<Engine::AudioClip> effect = sm.clipManager->Find("long")->audioClip;
  std::weak_ptr<Engine::AudioClip> music = sm.clipManager->Find("long2")->audioClip;
  std::weak_ptr<Engine::AudioClipRequest> loading = sm.clipManager->Find("a")->request;
  ASSERT_FALSE(effect.expired());
  ASSERT_FALSE(music.expired());
  ASSERT_FALSE(loading.expired());

  // From here on sm refers to a destroyed component, so only the references and weak pointers
  // collected above may be read.
  Engine::Destroy(&sm.gameObject());
  app.Frame(0);
  app.Frame(0);  // the load's completion would arrive after its request is gone
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_FALSE(sources[i]) << "channel " << i << " outlived its manager";
  EXPECT_TRUE(effect.expired()) << "a playing effect's clip is still held";
  EXPECT_TRUE(music.expired()) << "the music's clip is still held";
  EXPECT_TRUE(loading.expired()) << "the unfinished load is still held";
}

// --- The game's effects ------------------------------------------------------------------------

TEST(SeTable, EveryEffectHasItsFileAndTheFilesDecode) {
  Engine::Platform::headless = true;
  // The position in this list is the value of the enum, so a new or moved effect needs the same
  // place in both.
  const char* files[] = {"coin_get",      "coin_reward_open", "key_get",         "car_goal",
                         "level_complete", "surprise_box_open", "car_reward_get", "skin_unlock_select",
                         "car_select",    "point_gauge",      "point_gauge_complete", "parking_get",
                         "car_contact",   "common_click",     "page_slide",      "star_get"};
  Engine::Resources::SetRoot(BAYLINE_ASSETS_DIR);
  double total = 0;
  for (int i = 0; i < 16; ++i) {
    auto se = static_cast<Bayline::Sound::Se>(i);
    EXPECT_STREQ(Bayline::Sound::FileName(se), files[i]);
    EXPECT_EQ(Bayline::Sound::ResourcePath(se), std::string("Sounds/Se/") + files[i]);
    auto req = Engine::AudioClipRequest::Start(Bayline::Sound::ResourcePath(se));
    // Wait blocks until the load is in, so no App and no frames are needed.
    req->Wait();
    ASSERT_NE(req->clip(), nullptr) << files[i];
    EXPECT_GT(req->clip()->length(), 0.03f) << files[i];
    EXPECT_LT(req->clip()->length(), 2.0f) << files[i];
    total += req->clip()->length();
  }
  EXPECT_LT(total, 15.0);
  // Values outside the table, on either side, give an empty string and not a null pointer.
  EXPECT_STREQ(Bayline::Sound::FileName(static_cast<Bayline::Sound::Se>(16)), "");
  EXPECT_STREQ(Bayline::Sound::FileName(static_cast<Bayline::Sound::Se>(-1)), "");
}

TEST_F(SoundManagerTest, RepeatedEffectPlaysCountTimesAtItsInterval) {
  // At 0.09 s the clip ends before the next repeat is due after 0.1 s, so one channel is enough
  // for all five.
  res.Clip("Sounds/Se/point_gauge", 0.09);
  auto& sm = Make();
  Preload(sm, {"Sounds/Se/point_gauge"});
  Bayline::Sound::SetSoundManager(&sm);

  std::vector<double> starts;  // each play stamps its channel with a new end time
  double lastEnd = -1;
  auto watch = [&] {
    const auto& ch = sm.seChannels[0];
    if (ch.Busy() && ch.EstimatedEndTime != lastEnd) {
      lastEnd = ch.EstimatedEndTime;
      // The end time less the clip length gives the moment the play began. A repeat changes the
      // end time, so each play is recorded once even though it reuses the channel.
      starts.push_back(ch.EstimatedEndTime - ch.clip->Length());
    }
  };
  const double t0 = Engine::Time::realtimeSinceStartup;
  Bayline::Sound::Play(Bayline::Sound::Se::PointGauge, 5, 0.1f);
  watch();
  // The fifth play is due at 0.4 s. Running a full second would also catch a sixth.
  for (int i = 0; i < 60; ++i) {
    app.Frame(1.0f / 60);
    watch();
  }
  ASSERT_EQ(starts.size(), 5u);
  // A repeat can start only on a frame, so each may be up to one frame away from its multiple of
  // 0.1 s.
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - t0, 0.1 * i, 1.0 / 60 + 1e-3) << i;
  for (const auto& ch : sm.seChannels) EXPECT_FALSE(ch.Busy() && &ch != &sm.seChannels[0]);

  // Without an interval the number is the volume in decibels, not a count.
  Bayline::Sound::Play(Bayline::Sound::Se::PointGauge, -3);
  EXPECT_FLOAT_EQ(sm.seChannels[0].BaseVolume, -3);
  // The pointer is global and would outlast this test's manager, so it is cleared here.
  Bayline::Sound::SetSoundManager(nullptr);
  Bayline::Sound::Play(Bayline::Sound::Se::PointGauge, 0);  // no manager: nothing, no crash
}

}  // namespace
