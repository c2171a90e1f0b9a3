/*
 * Plays clips through SDL_mixer, or keeps time for them without sound when there is no device.
 * Clips are decoded into PCM in memory, on a worker thread where AudioClipRequest has one, and
 * converted to the device's format for playing. The single Device record is shared by all sources:
 * it says whether sound is off and hands out mixer channels, each with its own gain. Chunks given
 * to the mixer borrow their sample buffers, so a channel has to stop before its buffer goes.
 * Audio::Init runs on demand, and Shutdown stops the sources before it closes the device.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
#include "engine/platform/platform.h"

namespace Engine {
namespace {

// channelUsed and gains grow together and share the channel number as index; allocated counts the
// channels the mixer has, which may be more. While silent is true, sources keep time without the
// mixer.
struct Device {
  bool initialized = false;
  bool silent = true;
  int frequency = 0;
  uint16_t format = 0;
  int channels = 0;
  std::string driver = "silent";
  std::vector<bool> channelUsed;
  // One gain per mixer channel, read by the mixer thread inside GainEffect. A deque keeps the
  // addresses handed to SDL_mixer stable while it grows.
  std::deque<std::atomic<float>> gains;
  int allocated = 0;
  std::vector<AudioSource*> sources;
};

Device& Dev() {
  static Device d;
  return d;
}

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Linear gain on the mixed samples of one channel. Mix_Volume only has 128 steps, which makes
// the quiet end of a decibel fade audibly stepped; a float gain does not.
void GainEffect(int, void* stream, int len, void* udata) {
  // SetVolume stores the gain from another thread. Relaxed order is enough, as no other data
  // depends on the value. Gains lie between 0 and 1, so the product still fits 16 bits: 20000 at
  // 0.25 gives 5000.
  const float g = static_cast<std::atomic<float>*>(udata)->load(std::memory_order_relaxed);
  if (g >= 0.99999f) return;
  auto* s = static_cast<int16_t*>(stream);
  const int n = len / 2;
  for (int i = 0; i < n; ++i) s[i] = static_cast<int16_t>(std::lround(s[i] * g));
}

// Takes the lowest free channel before adding one. Doubling the mixer's channels keeps
// reallocations rare: the 17th channel has index 16, which raises 16 to 32.
int AcquireChannel() {
  Device& d = Dev();
  for (size_t i = 0; i < d.channelUsed.size(); ++i)
    if (!d.channelUsed[i]) {
      d.channelUsed[i] = true;
      return static_cast<int>(i);
    }
  d.channelUsed.push_back(true);
  d.gains.emplace_back(1.0f);
  const int index = static_cast<int>(d.channelUsed.size()) - 1;
  if (index >= d.allocated) {
    d.allocated = std::max(16, d.allocated * 2);
    Mix_AllocateChannels(d.allocated);
  }
  return index;
}

void ReleaseChannel(int ch) {
  Device& d = Dev();
  if (ch >= 0 && ch < static_cast<int>(d.channelUsed.size())) d.channelUsed[ch] = false;
}

std::string TypeNameForExtension(const std::string& ext) {
  if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") return "Texture2D";
  if (ext == ".ttf" || ext == ".otf") return "Font";
  return "TextAsset";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device

void Audio::Init() {
  Device& d = Dev();
  if (d.initialized) return;
  // Set before the attempts, so a failed opening isn't tried again on each call; Shutdown clears
  // it.
  d.initialized = true;
  d.silent = true;
  d.driver = "silent";
  if (Platform::headless) {
    Log::Info("Audio: headless, sound is off (silent driver)");
    return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("Audio: no audio device, sound is off: ") + SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Log::Warning(std::string("Audio: can't open the audio device, sound is off: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The device may differ from the request, so clips are converted to what the mixer reports here.
  Mix_QuerySpec(&freq, &format, &channels);
  d.frequency = freq;
  d.format = format;
  d.channels = channels;
  d.silent = false;
  const char* name = SDL_GetCurrentAudioDriver();
  d.driver = name ? name : "unknown";
  d.allocated = 16;
  Mix_AllocateChannels(d.allocated);
  Log::Info("Audio: " + d.driver + " driver, " + std::to_string(freq) + " Hz, " + std::to_string(channels) +
            " channels");
}

void Audio::Shutdown() {
  Device& d = Dev();
  if (!d.initialized) return;
  // Has to come while the mixer is still open: sources halt their channels, free their pitched
  // chunks and drop their channel numbers, which would mean nothing in the emptied tables. The
  // sources stay listed and can play again after a new Init.
  for (AudioSource* s : d.sources) s->OnDeviceClosed();
  if (!d.silent) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // With nothing else of SDL running, let it free its last globals (hints, driver lists).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  d.channelUsed.clear();
  d.gains.clear();
  d.allocated = 0;
  d.initialized = false;
  d.silent = true;
  d.driver = "silent";
}

bool Audio::silent() {
  Init();
  return Dev().silent;
}

std::string Audio::driverName() {
  Init();
  return Dev().driver;
}

// ---------------------------------------------------------------------------------------------
// Clips

AudioClip::AudioClip(std::string name, std::vector<uint8_t> pcm, int frequency, uint16_t format, int channels)
    : name_(std::move(name)), pcm_(std::move(pcm)), frequency_(frequency), format_(format), channels_(channels) {
  // 16-bit stereo has 4 bytes in a frame, so 176400 bytes at 44100 Hz last one second. The lower
  // bound of 1 keeps a format of no bytes from dividing by zero.
  const int frameBytes = std::max(1, SDL_AUDIO_BITSIZE(format_) / 8 * channels_);
  length_ = frequency_ > 0 ? static_cast<float>(pcm_.size() / frameBytes) / static_cast<float>(frequency_) : 0.0f;
}

AudioClip::~AudioClip() {
  if (chunk_) Mix_FreeChunk(chunk_);  // a quick-loaded chunk: frees the header, stops its channels
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, const std::vector<uint8_t>& bytes, std::string* error) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close rw, also on failure. The samples are then copied into a vector so that
  // SDL's buffer can be freed at once.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  std::vector<uint8_t> pcm(buf, buf + len);
  SDL_FreeWAV(buf);
  if (spec.freq <= 0 || spec.channels == 0) {
    if (error) *error = "bad WAV header";
    return nullptr;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(pcm), spec.freq, spec.format, spec.channels);
}

namespace {

// libvorbisfile reads the file from memory through these.
struct OggSource {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};
size_t OggRead(void* out, size_t size, size_t count, void* source) {
  auto& s = *static_cast<OggSource*>(source);
  const size_t want = size * count, left = s.bytes->size() - s.at, n = std::min(want, left);
  std::memcpy(out, s.bytes->data() + s.at, n);
  s.at += n;
  return size ? n / size : 0;
}
int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto& s = *static_cast<OggSource*>(source);
  const auto size = static_cast<ogg_int64_t>(s.bytes->size());
  const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s.at) : size;
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > size) return -1;
  s.at = static_cast<size_t>(to);
  return 0;
}
long OggTell(void* source) { return static_cast<long>(static_cast<OggSource*>(source)->at); }

}  // namespace

// Decoded here rather than by SDL_mixer (which reads Ogg through the same libvorbisfile): its
// loader needs an open audio device, and a headless run has none yet still wants every clip's
// length.
std::shared_ptr<AudioClip> AudioClip::FromOgg(std::string name, const std::vector<uint8_t>& bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = why;
    return nullptr;
  };
  OggSource source{&bytes};
  OggVorbis_File file;
  const ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return fail("not an Ogg Vorbis stream");
  struct Close {
    OggVorbis_File& f;
    ~Close() { ov_clear(&f); }
  } close{file};
  const vorbis_info* info = ov_info(&file, -1);
  if (!info || info->rate <= 0 || info->channels < 1 || info->channels > 8)
    return fail("unsupported Ogg Vorbis stream (rate or channels)");
  const long rate = info->rate;
  const int channels = info->channels;
  std::vector<uint8_t> pcm;
  char block[4096];
  int section = 0;
  for (;;) {
    // Asks for signed 16-bit samples in the machine's byte order, which is what AUDIO_S16SYS names
    // below. n counts bytes.
    const long n = ov_read(&file, block, sizeof block, SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0, 2, 1, &section);
    if (n == 0) break;
    if (n == OV_HOLE) continue;  // a gap in the stream: the samples around it still play
    if (n < 0) return fail("damaged Ogg Vorbis data");
    const vorbis_info* now = ov_info(&file, section);
    // A chained stream may switch parameters between its sections, but a clip stores one rate and
    // one channel count for all its samples.
    if (!now || now->rate != rate || now->channels != channels)
      return fail("the Ogg Vorbis stream changes its rate or channels");
    // Tested before the append, so the buffer never grows past the limit, however far a small file
    // expands.
    if (pcm.size() + static_cast<size_t>(n) > kMaxDecodedBytes)
      return fail("decodes to more than " + std::to_string(kMaxDecodedBytes >> 20) + " MiB");
    pcm.insert(pcm.end(), block, block + n);
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(pcm), static_cast<int>(rate), AUDIO_S16SYS, channels);
}

// Returns false and leaves the clip unchanged if SDL can't convert. length_ keeps its value, as
// the playing time stays the same.
bool AudioClip::ConvertTo(int frequency, uint16_t format, int channels) {
  if (frequency == frequency_ && format == format_ && channels == channels_) return true;
  SDL_AudioCVT cvt;
  const int r = SDL_BuildAudioCVT(&cvt, format_, static_cast<Uint8>(channels_), frequency_, format,
                                  static_cast<Uint8>(channels), frequency);
  if (r < 0) return false;
  if (r > 0) {
    cvt.len = static_cast<int>(pcm_.size());
    // SDL converts in place and needs len_mult times the room on the way; len_cvt is the size that
    // is left. Mono at 22050 Hz to stereo at 44100 Hz, both 16-bit, makes roughly four times the
    // bytes.
    std::vector<uint8_t> buf(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buf.data(), pcm_.data(), pcm_.size());
    cvt.buf = buf.data();
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    buf.resize(static_cast<size_t>(cvt.len_cvt));
    // The chunk points into the old samples, so it goes before they are replaced; ChunkForDevice
    // makes a new one.
    if (chunk_) {
      Mix_FreeChunk(chunk_);
      chunk_ = nullptr;
    }
    pcm_ = std::move(buf);
  }
  frequency_ = frequency;
  format_ = format;
  channels_ = channels;
  return true;
}

// Returns null without a device, after a failed conversion or for an empty clip, and Play then
// keeps silent time. The chunk is kept for later plays and borrows pcm_, so the vector must not
// change while it exists.
Mix_Chunk* AudioClip::ChunkForDevice() {
  Device& d = Dev();
  if (d.silent) return nullptr;
  if (!ConvertTo(d.frequency, d.format, d.channels)) {
    Log::Warning("AudioClip: can't convert " + name_ + " to the device format");
    return nullptr;
  }
  if (!chunk_ && !pcm_.empty()) chunk_ = Mix_QuickLoad_RAW(pcm_.data(), static_cast<Uint32>(pcm_.size()));
  return chunk_;
}

// Reads the clip at another speed with linear interpolation, after ChunkForDevice has brought it
// into the device's format. At pitch 1.5, 3000 frames become 2000, and output frame 3 lies at
// source position 4.5, halfway between frames 4 and 5. An empty result makes Play fall back to
// normal speed.
std::vector<uint8_t> AudioClip::ResampledForDevice(float pitch) {
  if (!ChunkForDevice() || format_ != AUDIO_S16SYS || channels_ <= 0) return {};
  const size_t ch = static_cast<size_t>(channels_);
  const size_t frames = pcm_.size() / (2 * ch);
  if (frames < 2) return {};
  const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(static_cast<double>(frames) / pitch));
  std::vector<uint8_t> out(outFrames * ch * 2);
  const auto* in = reinterpret_cast<const int16_t*>(pcm_.data());
  auto* o = reinterpret_cast<int16_t*>(out.data());
  for (size_t f = 0; f < outFrames; ++f) {
    const double src = static_cast<double>(f) * pitch;
    const size_t i0 = std::min(frames - 1, static_cast<size_t>(src));
    const size_t i1 = std::min(frames - 1, i0 + 1);
    const double t = src - static_cast<double>(i0);
    for (size_t c = 0; c < ch; ++c)
      o[f * ch + c] = static_cast<int16_t>(std::lround(in[i0 * ch + c] * (1 - t) + in[i1 * ch + c] * t));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Background loads

struct AudioClipRequest::Shared {
  std::mutex mutex;
  // Written last under the mutex; Publish takes the other fields only once it is true.
  bool finished = false;
  std::shared_ptr<AudioClip> clip;
  Error error = Error::None;
  std::string typeName;
  std::string message;
};

AudioClipRequest::~AudioClipRequest() {
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<AudioClipRequest> AudioClipRequest::Start(const std::string& path, std::function<void()> done) {
  std::shared_ptr<AudioClipRequest> req(new AudioClipRequest());
  req->path_ = path;
  req->onDone_ = std::move(done);
  req->shared_ = std::make_shared<Shared>();

  // Everything that reads engine state happens here, on the main thread; the worker only
  // touches the file and its own result.
  Error early = Error::None;
  std::string typeName;
  const std::string file = Resources::Locate(path);
  if (file.empty()) {
    if (Resources::HasPrefab(path)) {
      early = Error::NotAudio;
      typeName = "GameObject";
    } else {
      early = Error::NotFound;
    }
  } else {
    std::string ext = std::filesystem::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".wav" && ext != ".ogg") {
      early = Error::NotAudio;
      typeName = TypeNameForExtension(ext);
    }
  }
  Audio::Init();
  const Device& d = Dev();
  const bool convert = !d.silent;
  const int freq = d.frequency;
  const uint16_t format = d.format;
  const int channels = d.channels;

  App* app = App::current();
  // The posted task holds the request weakly: if the request is gone by then, nothing is published
  // and no callback runs.
  std::weak_ptr<AudioClipRequest> weak = req;
  std::shared_ptr<Shared> shared = req->shared_;
  // Early errors pass through here too, so a failed request finishes through Publish in the same
  // way as a loaded one.
  auto work = [=]() {
    std::shared_ptr<AudioClip> clip;
    Error error = early;
    std::string message;
    if (error == Error::None) {
      std::ifstream in(file, std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        error = Error::Undecodable;
        message = "can't read " + file;
      } else {
        std::string ext = std::filesystem::path(file).extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        clip = ext == ".ogg" ? AudioClip::FromOgg(path, bytes, &message) : AudioClip::FromWav(path, bytes, &message);
        if (!clip) {
          error = Error::Undecodable;
        } else if (convert) {
          // Converting here keeps the main thread free of per-sample work for long clips; a
          // failure is retried (and reported) when the clip is first played.
          clip->ConvertTo(freq, format, channels);
        }
      }
    }
    // SDL keeps its error text in thread-local storage that only its own threads free.
    if constexpr (kBackgroundThreads) SDL_TLSCleanup();
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->clip = std::move(clip);
      shared->error = error;
      shared->typeName = typeName;
      shared->message = message;
      shared->finished = true;
    }
    if (app)
      app->PostToMainThread([weak]() {
        if (auto r = weak.lock()) r->Publish();
      });
  };
  if constexpr (kBackgroundThreads)
    req->worker_ = std::thread(work);
  else
    work();  // one thread: decode now; the result is published through the frame loop as usual
  if (!app) req->Wait();  // no frame loop to publish through: finish now
  return req;
}

void AudioClipRequest::Publish() {
  // Wait may publish before the posted task arrives; the second call then does nothing.
  if (done_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->finished) return;
    clip_ = std::move(shared_->clip);
    error_ = shared_->error;
    typeName_ = shared_->typeName;
    message_ = shared_->message;
  }
  done_ = true;
  if (onDone_) {
    // Moved out first, so the callback runs once and what it holds is released afterwards. done_
    // is already set when it runs.
    auto fn = std::move(onDone_);
    onDone_ = nullptr;
    fn();
  }
}

void AudioClipRequest::Wait() {
  if (worker_.joinable()) worker_.join();
  Publish();
}

// ---------------------------------------------------------------------------------------------
// Sources

AudioSource::AudioSource() { Dev().sources.push_back(this); }

AudioSource::~AudioSource() {
  // The mixer may still be reading pitched_, so the channel stops before the members go.
  Stop();
  auto& v = Dev().sources;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  ReleaseChannel(channel_);
}

// Also changes a sound in progress. With 16-bit output the float gain read by GainEffect does the
// work; other formats use Mix_Volume, where 0.5 becomes step 64 of 128. A gain that isn't finite
// counts as 0.
void AudioSource::SetVolume(float gain) {
  volume_ = std::clamp(std::isfinite(gain) ? gain : 0.0f, 0.0f, 1.0f);
  Device& d = Dev();
  if (channel_ >= 0 && !d.silent && channel_ < static_cast<int>(d.gains.size())) {
    d.gains[static_cast<size_t>(channel_)].store(volume_, std::memory_order_relaxed);
    if (d.format != AUDIO_S16SYS) Mix_Volume(channel_, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
  }
}

void AudioSource::Play() {
  Stop();
  if (!clip_) return;
  Audio::Init();
  // Loop, pitch and length are fixed for this run, so later changes to the fields wait for the
  // next Play.
  playLoop_ = loop;
  playPitch_ = std::clamp(std::isfinite(pitch) ? pitch : 1.0f, 0.1f, 10.0f);
  playLength_ = clip_->length();
  playing_ = true;
  // Silent until the mixer has really started: the early returns below leave the source running on
  // engine time.
  playingSilent_ = true;
  startedAt_ = Time::realtimeSinceStartup;
  Device& d = Dev();
  if (d.silent) return;

  Mix_Chunk* chunk = nullptr;
  if (std::fabs(playPitch_ - 1.0f) < 1e-3f) {
    chunk = clip_->ChunkForDevice();
  } else {
    pitched_ = clip_->ResampledForDevice(playPitch_);
    if (!pitched_.empty()) pitchedChunk_ = Mix_QuickLoad_RAW(pitched_.data(), static_cast<Uint32>(pitched_.size()));
    chunk = pitchedChunk_ ? pitchedChunk_ : clip_->ChunkForDevice();
    // The sound now runs at normal speed, and time() has to count at that speed too.
    if (!pitchedChunk_) playPitch_ = 1;
  }
  if (!chunk) return;  // keeps silent time, as if there were no device
  if (channel_ < 0) channel_ = AcquireChannel();
  if (Mix_PlayChannel(channel_, chunk, playLoop_ ? -1 : 0) < 0) {
    Log::Warning(std::string("AudioSource: can't play ") + clip_->name() + ": " + Mix_GetError());
    return;
  }
  if (d.format == AUDIO_S16SYS) {
    Mix_Volume(channel_, MIX_MAX_VOLUME);
    // SDL_mixer drops a channel's effects when it stops, so the effect is registered for each
    // play.
    Mix_RegisterEffect(channel_, GainEffect, nullptr, &d.gains[static_cast<size_t>(channel_)]);
  }
  // A reused channel still has the gain of its former source.
  SetVolume(volume_);
  playingSilent_ = false;
  startedAt_ = WallSeconds();
}

void AudioSource::Stop() {
  // The halt comes before the free below, because the mixer reads the samples in pitched_.
  if (playing_ && !playingSilent_ && channel_ >= 0 && !Dev().silent) Mix_HaltChannel(channel_);
  playing_ = false;
  if (pitchedChunk_) {
    Mix_FreeChunk(pitchedChunk_);
    pitchedChunk_ = nullptr;
  }
  pitched_.clear();
}

void AudioSource::OnDeviceClosed() {
  Stop();
  ReleaseChannel(channel_);
  channel_ = -1;
}

float AudioSource::ElapsedSeconds() const {
  // Each branch has to match the clock that Play stored in startedAt_.
  const double now = playingSilent_ ? static_cast<double>(Time::realtimeSinceStartup) : WallSeconds();
  return static_cast<float>(std::max(0.0, now - startedAt_));
}

bool AudioSource::isPlaying() const {
  if (!playing_) return false;
  if (!playingSilent_) return Mix_Playing(channel_) != 0;
  if (playLoop_) return playLength_ > 0;
  return ElapsedSeconds() * playPitch_ < playLength_;
}

float AudioSource::time() const {
  if (!playing_ || playLength_ <= 0) return 0;
  // With 3 seconds elapsed at pitch 2 in a clip of 4 seconds, t is 6: a loop is at 2 and a single
  // play stays at 4.
  const float t = ElapsedSeconds() * playPitch_;
  if (playLoop_) return std::fmod(t, playLength_);
  return std::min(t, playLength_);
}

}  // namespace Engine
