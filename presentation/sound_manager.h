#pragma once
// The sound player: a few sound-effect channels and two music channels for cross-fades, mixed in
// decibels, with clips loaded by name in the background and kept in a least-recently-used cache.
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core.h"

namespace Engine {
class AudioSource;
class AudioClip;
class AudioClipRequest;
}  // namespace Engine

namespace Quillon {

class SoundManager : public Engine::Component {
 public:
  /// Returned by PlaySe when nothing was played.
  static constexpr int kNotPlayed = -2147483647;
  /// An overlap that makes the next music wait for the current one to end (ReserveBgm).
  static constexpr float kReserveOverlap = -std::numeric_limits<float>::infinity();
  static constexpr float OverlapDurationUntilEnd = 0;

  /// The authored settings of the component.
  struct Settings {
    int seChannelCount = 4;
    float masterVolume = 0;  // dB, added to every channel
    float bgmVolume = 0;     // dB, added to the music channels
    float seVolume = 0;      // dB, added to the effect channels
    bool muted = false;
    std::string assetRootPath;  // resource folder in front of every clip name
    float silenceDb = -80;
    int clipCacheSize = 32;
    bool autoUpdate = true;
  };

  /// A loaded (or loading) clip shared by the channels that play it.
  class Clip {
   public:
    std::string Name;
    std::shared_ptr<Engine::AudioClipRequest> request;
    std::shared_ptr<Engine::AudioClip> audioClip;
    bool failed = false;
    std::string Exception;  // why loading failed
    int referenceCount = 0;
    std::list<Clip*>::iterator node;

    bool Loading() const { return !audioClip && !failed; }
    float Length() const;
  };

  /// One audio source on a child object, with its fade and delay.
  class Channel {
   public:
    Clip* clip = nullptr;
    float BaseVolume = 0;
    float Volume = 0;
    float fadedVolume = 0;
    float fadeSpeed = 0;  // dB per second; 0 = no fade
    float delay = 0;
    bool playRequested = false;
    bool Playing = false;
    bool actuallyStarted = false;
    bool paused = false;
    double EstimatedEndTime = 0;  // seconds on the realtime clock; max() for a looping sound
    Engine::Ref<Engine::AudioSource> source;

    bool Busy() const { return playRequested || Playing; }
    const std::string& ClipName() const;
    Engine::AudioSource* Source() const;

   private:
    friend class SoundManager;
    float appliedLevel_ = std::numeric_limits<float>::quiet_NaN();
    void RequestPlay(Clip* c, float baseVolume, float volumeModifier, bool loop, float pitch, float delaySeconds,
                     float fadeDuration, bool startWithPaused, float silenceDb);
    void ManualUpdate(float dt, float modifier, float silenceDb);
    void StopImmediately();
    void StopWithFade(float duration, float silenceDb);
  };

  /// Clips by name, most recently requested first.
  class ClipManager {
   public:
    ClipManager(std::string rootPath, int cacheSize) : rootPath_(std::move(rootPath)), cacheSize_(cacheSize) {}
    ~ClipManager();
    Clip* Load(const std::string& name);
    Clip* Find(const std::string& name) const;
    void ManualUpdate();
    void Unload(Clip* clip);
    void UnloadUnused();
    void SetCacheSize(int size) { cacheSize_ = size; }
    /// Names from most to least recently requested.
    std::vector<std::string> RecencyOrder() const;
    size_t count() const { return clips_.size(); }

   private:
    void Advance(Clip& clip);
    std::string rootPath_;
    int cacheSize_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
    std::list<Clip*> recency_;
  };

  SoundManager() : SoundManager(Settings{}) {}
  explicit SoundManager(const Settings& settings);
  ~SoundManager() override;

  // Settings (see Settings for their meaning).
  int seChannelCount;
  float masterVolume;
  float bgmVolume;
  float seVolume;
  bool muted;
  std::string assetRootPath;
  float silenceDb;
  int clipCacheSize;
  bool autoUpdate;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  int PlaySe(const std::string& name, float volume = 0, bool loop = false, bool stopSame = true, float pitch = 1,
             float delay = 0, bool useNativeAudio = false);
  void StopSe(int channelIndex, float fadeDuration = 0);
  void StopSe(const std::string& name, float fadeDuration = 0);
  void StopAllLoopSe();
  void StopAllSe();
  void StopAll(bool immediately = false);

  void PlayBgm(const std::string& name, float volume = 0, bool loop = true, float fadeOutDuration = 0.5f,
               float fadeInDuration = 0, float overlapDuration = 0, bool ignoreSame = true);
  void ReserveBgm(const std::string& name, float volume = 0, bool loop = true, float fadeInDuration = 0,
                  bool ignoreSame = true);
  void StopBgm(float fadeDuration = 0.5f);
  bool BgmPlaying() const;
  bool BgmLooping() const;
  std::string BgmName() const;

  void Preload(const std::vector<std::string>& names);
  void Preload(const std::string& name);
  void UnloadUnused();
  bool IsClipLoading(const std::string& name) const;
  bool IsAnyClipLoading(const std::vector<std::string>& names) const;

  void ManualUpdate(float deltaTime);
  bool Muted() const { return muted; }
  void SetMuted(bool m) { muted = m; }
  float MasterVolume() const { return masterVolume; }
  void SetMasterVolume(float db) { masterVolume = db; }

  static float ToDecibel(float value);
  static float FromDecibel(float db);

  // Run-time state, open for the owner and for tests.
  std::vector<Channel> seChannels;
  Channel bgmChannels[2];
  int nextBgmChannelIndex = 0;
  std::unique_ptr<ClipManager> clipManager;
  bool bgmReserved = false;

 private:
  void ChangeBgm(const std::string& name, float volume, bool loop, float fadeOutDuration, float fadeInDuration,
                 float overlapDuration);
  void ReleaseAll();
  bool created_ = false;
};

}  // namespace Quillon
