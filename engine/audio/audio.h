#pragma once
// Sound output on SDL_mixer: decoded clips, sources that play them on mixer channels, and a
// silent driver that keeps every call working when there is no audio device.
//
// The silent driver is used headless (Platform::headless) and whenever SDL cannot open an
// audio device. It plays nothing but keeps time: a source "plays" for its clip's length,
// measured on Time::realtimeSinceStartup, so code that waits for a sound to end behaves the
// same with and without speakers (and deterministically in headless runs).
//
// Clips are decoded on a background thread; the request's completion is published on the main
// thread (App::PostToMainThread), so isDone() changes only between frames.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/object.h"

struct Mix_Chunk;

namespace Engine {

/// The output device, opened on first use.
class Audio {
 public:
  /// Opens the device (or falls back to the silent driver, logging why once). Safe to repeat.
  static void Init();
  /// Stops every source and closes the device; the next Init decides again.
  static void Shutdown();
  /// True when no real device is open (headless, or the device failed to open).
  static bool silent();
  /// "silent" or the SDL driver's name ("pulseaudio", "dummy", ...).
  static std::string driverName();
};

/// Decoded sound data in one sample format.
class AudioClip {
 public:
  AudioClip(std::string name, std::vector<uint8_t> pcm, int frequency, uint16_t format, int channels);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  /// Seconds.
  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

  /// Decodes a WAV file held in memory. nullptr and `error` on failure.
  static std::shared_ptr<AudioClip> FromWav(std::string name, const std::vector<uint8_t>& bytes, std::string* error);
  /// Decodes an Ogg Vorbis file held in memory to 16-bit samples. nullptr and `error` on
  /// failure: not Vorbis, damaged, changing its rate or channels midway, more than 8 channels,
  /// or decoding to more than kMaxDecodedBytes.
  static std::shared_ptr<AudioClip> FromOgg(std::string name, const std::vector<uint8_t>& bytes, std::string* error);
  /// A sound effect is seconds long; a file that decodes to more than this is refused.
  static constexpr size_t kMaxDecodedBytes = size_t(64) << 20;

  // Internal: the mixer chunk in the open device's format (converted on first use).
  Mix_Chunk* ChunkForDevice();
  /// A copy resampled so that it plays `pitch` times faster (and higher); empty on failure.
  std::vector<uint8_t> ResampledForDevice(float pitch);
  /// Converts the samples in place (any thread, before the clip is shared).
  bool ConvertTo(int frequency, uint16_t format, int channels);

 private:

  std::string name_;
  std::vector<uint8_t> pcm_;
  int frequency_;
  uint16_t format_;
  int channels_;
  float length_;
  Mix_Chunk* chunk_ = nullptr;
};

/// A background load of a clip from the shipped resources.
class AudioClipRequest {
 public:
  enum class Error { None, NotFound, NotAudio, Undecodable };

  ~AudioClipRequest();  // waits for the worker, so a request never outlives its thread
  /// Starts loading the resource at `path` ("Sounds/Se/coin_get"; the extension may be left out).
  /// `done` runs on the main thread once the load has finished (not when the request is
  /// dropped first).
  static std::shared_ptr<AudioClipRequest> Start(const std::string& path, std::function<void()> done = {});

  const std::string& path() const { return path_; }
  /// Becomes true on the main thread, in a frame after the worker finished.
  bool isDone() const { return done_; }
  std::shared_ptr<AudioClip> clip() const { return clip_; }
  Error error() const { return error_; }
  /// For NotAudio: the kind of asset found instead ("TextAsset", "Texture2D", "Font", "GameObject").
  const std::string& assetTypeName() const { return typeName_; }
  const std::string& message() const { return message_; }

  /// Blocks until the worker finished and publishes the result now (main thread only).
  void Wait();

 private:
  struct Shared;
  AudioClipRequest() = default;
  void Publish();

  std::string path_;
  bool done_ = false;
  std::shared_ptr<AudioClip> clip_;
  Error error_ = Error::None;
  std::string typeName_;
  std::string message_;
  std::function<void()> onDone_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

/// Plays one clip at a time on a mixer channel of its own.
///
/// volume is a linear gain 0..1. Pitch is applied by resampling the clip when it is played with
/// a pitch other than 1 (SDL_mixer has no pitch of its own), so changing it takes effect at the
/// next Play.
class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  bool loop = false;
  float pitch = 1;

  float volume() const { return volume_; }
  void SetVolume(float gain);

  /// Starts the clip from its beginning (restarting it if it plays).
  void Play();
  void Stop();
  bool isPlaying() const;
  /// Seconds into the clip.
  float time() const;

  // Internal: the device went away.
  void OnDeviceClosed();

 private:
  float ElapsedSeconds() const;

  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool playing_ = false;
  bool playingSilent_ = false;
  bool playLoop_ = false;
  float playPitch_ = 1;
  float playLength_ = 0;
  double startedAt_ = 0;
  int channel_ = -1;
  std::vector<uint8_t> pitched_;
  Mix_Chunk* pitchedChunk_ = nullptr;
};

}  // namespace Engine
