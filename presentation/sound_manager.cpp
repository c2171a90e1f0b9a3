/*
 * Plays music and sound effects through a set of channels, each driving one audio source, with
 * clips loaded on request and cached. PlaySe and PlayBgm choose a channel and hand it a clip from
 * ClipManager; the channel's ManualUpdate then waits for the load and the delay, runs fades and
 * notices the end. Channels count their use of a clip in referenceCount, and the cache unloads
 * only clips at zero. Awake must run before anything can play, and the manager's ManualUpdate must
 * be called regularly, by Update or by the owner when autoUpdate is off.
 */
#include "presentation/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/core.h"

namespace Quillon {
namespace {

double Now() { return static_cast<double>(Engine::Time::realtimeSinceStartup); }

// ClipName returns a reference, so it needs a string that outlives the call when there is no clip.
const std::string kEmpty;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clip

float SoundManager::Clip::Length() const { return audioClip ? audioClip->length() : 0.0f; }

// ---------------------------------------------------------------------------------------------
// Channel

const std::string& SoundManager::Channel::ClipName() const { return clip ? clip->Name : kEmpty; }

Engine::AudioSource* SoundManager::Channel::Source() const { return source.get(); }

// Gives back the reference RequestPlay took on the clip. Clearing the pointer keeps a second stop
// from lowering the count twice.
void SoundManager::Channel::StopImmediately() {
  if (auto* src = Source()) src->Stop();
  if (clip) clip->referenceCount--;
  clip = nullptr;
  playRequested = false;
  actuallyStarted = false;
  Playing = false;
  appliedLevel_ = std::numeric_limits<float>::quiet_NaN();
}

void SoundManager::Channel::StopWithFade(float duration, float silenceDb) {
  if (!(duration > 0)) {
    StopImmediately();
    return;
  }
  // Decibels per second, negative for a fade-out: from 0 dB to a silence of -80 dB in 0.5 s is
  // -160. ManualUpdate does the fading and stops the channel at silence.
  fadeSpeed = (silenceDb - BaseVolume) / duration;
  // A channel already at or below silence would "fade" upwards and never end.
  if (fadeSpeed >= 0) StopImmediately();
}

void SoundManager::Channel::RequestPlay(Clip* c, float baseVolume, float volumeModifier, bool loop, float pitch,
                                        float delaySeconds, float fadeDuration, bool startWithPaused,
                                        float silenceDb) {
  // A failed clip is refused before the stop, so a sound still playing on this channel goes on.
  if (!c || c->failed) return;
  StopImmediately();
  BaseVolume = baseVolume;
  Volume = baseVolume;
  auto* src = Source();
  if (src) {
    src->loop = loop;
    src->pitch = pitch;
  }
  clip = c;
  c->referenceCount++;
  playRequested = true;

  if (fadeDuration > 0) {
    fadeSpeed = (baseVolume - silenceDb) / fadeDuration;
    fadedVolume = silenceDb;  // fade in from silence
  } else {
    fadeSpeed = 0;
    fadedVolume = baseVolume;
  }
  appliedLevel_ = fadedVolume + volumeModifier;
  // Set before playback starts, so the source does not begin at the level of its previous sound.
  if (src) src->SetVolume(FromDecibel(appliedLevel_));

  delay = delaySeconds;
  paused = startWithPaused;
  // A zero step lets a clip that is already loaded start within this call if there is no delay or
  // pause.
  ManualUpdate(0, volumeModifier, silenceDb);

  // A loop has no end of its own, so it gets the latest possible time and PlaySe cuts it off only
  // when no one-shot sound is left to take.
  EstimatedEndTime = loop ? std::numeric_limits<double>::max() : Now() + c->Length();
}

void SoundManager::Channel::ManualUpdate(float dt, float modifier, float silenceDb) {
  if (paused) return;
  auto* src = Source();

  if (playRequested) {
    const float before = delay;
    delay -= dt;
    // Tests the delay as it was before this step: 0.1 s with steps of 0.06 s falls to 0.04, then
    // -0.02, and the third update starts the sound. A clip still loading keeps the request open.
    if (!(before > 0) && clip && !clip->Loading()) {
      playRequested = false;
      if (clip->audioClip && src) {
        src->SetClip(clip->audioClip);
        src->Play();
        Playing = true;
      }
    }
  }

  if (Playing && fadeSpeed != 0) {
    // A fade-in settles on the requested level rather than climbing on to full volume.
    const float ceiling = fadeSpeed > 0 ? std::min(0.0f, BaseVolume) : 0.0f;
    // The upper bound is held at or above silenceDb because std::clamp needs ordered bounds, even
    // for a requested level below silence.
    fadedVolume = std::clamp(fadedVolume + fadeSpeed * dt, silenceDb, std::max(silenceDb, ceiling));
    if (fadeSpeed < 0 && fadedVolume <= silenceDb) {
      StopImmediately();
      return;
    }
  }

  if (Playing && src) {
    if (src->isPlaying()) {
      // The modifier is added anew each time, so a changed master or group volume reaches sounds
      // already playing.
      const float level = fadedVolume + modifier;
      if (level != appliedLevel_) {
        src->SetVolume(FromDecibel(level));
        appliedLevel_ = level;
      }
      // A source still at time 0 may not have begun yet, so without this flag a silent start would
      // be taken for the end of the sound.
      if (src->time() != 0) actuallyStarted = true;
    } else if (actuallyStarted || !clip || clip->Length() <= 0) {
      StopImmediately();  // the sound ended
    }
  }
}

// ---------------------------------------------------------------------------------------------
// ClipManager

SoundManager::ClipManager::~ClipManager() {
  // The list holds plain pointers to clips that clips_ owns, so it is emptied first.
  recency_.clear();
  clips_.clear();  // waits for loads still running
}

// Unlike Load, leaves the recency order alone, so asking about a clip does not keep it cached
// longer.
SoundManager::Clip* SoundManager::ClipManager::Find(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second.get();
}

SoundManager::Clip* SoundManager::ClipManager::Load(const std::string& name) {
  if (Clip* known = Find(name)) {
    // splice moves the node without invalidating iterators, so the one stored in the clip stays
    // usable.
    recency_.splice(recency_.begin(), recency_, known->node);
    return known;
  }
  auto clip = std::make_unique<Clip>();
  clip->Name = name;
  clip->request = Engine::AudioClipRequest::Start(rootPath_ + name);
  Clip* raw = clip.get();
  recency_.push_front(raw);
  raw->node = recency_.begin();
  clips_[name] = std::move(clip);
  return raw;
}

// Turns a finished request into an audioClip or a failed mark. A request that reports no error but
// yields no clip falls through to the failure case.
void SoundManager::ClipManager::Advance(Clip& clip) {
  if (!clip.Loading() || !clip.request || !clip.request->isDone()) return;
  using Error = Engine::AudioClipRequest::Error;
  switch (clip.request->error()) {
    case Error::None:
      clip.audioClip = clip.request->clip();
      if (clip.audioClip) break;
      [[fallthrough]];
    case Error::NotFound:
    case Error::Undecodable:
      if (!clip.request->message().empty()) Engine::Log::Warning("SoundManager: " + clip.request->message());
      clip.failed = true;
      clip.Exception = "can't load asset name=" + clip.Name;
      break;
    case Error::NotAudio:
      clip.failed = true;
      clip.Exception = "the asset is not AudioClip type=" + clip.request->assetTypeName();
      break;
  }
  if (clip.failed) Engine::Log::Error(clip.Exception);
  clip.request.reset();
}

void SoundManager::ClipManager::ManualUpdate() {
  for (auto& [name, clip] : clips_) Advance(*clip);
  // Evict from the least recently requested end until the cache fits; clips in use or still
  // loading stay, so the cache may stay over its size while they do.
  const size_t limit = static_cast<size_t>(std::max(0, cacheSize_));
  auto it = recency_.end();
  // With a limit of 2 and the order A, B, C, D where only D is in use, D is skipped, C and B are
  // unloaded, and A and D remain.
  while (recency_.size() > limit && it != recency_.begin()) {
    --it;
    Clip* c = *it;
    if (c->referenceCount == 0 && !c->Loading()) {
      auto after = std::next(it);
      Unload(c);
      it = after;
    }
  }
}

void SoundManager::ClipManager::Unload(Clip* clip) {
  if (!clip) return;
  if (clip->referenceCount > 0) {
    Engine::Log::Warning("SoundManager: not unloading " + clip->Name + ", a channel still uses it");
    return;
  }
  // The list entry goes first, because erasing from clips_ destroys the clip and the iterator
  // stored in it.
  recency_.erase(clip->node);
  clips_.erase(clip->Name);
}

void SoundManager::ClipManager::UnloadUnused() {
  for (auto it = recency_.begin(); it != recency_.end();) {
    // Steps past the entry before Unload can erase it and invalidate the iterator.
    Clip* c = *it++;
    if (c->referenceCount == 0 && !c->Loading()) Unload(c);
  }
}

std::vector<std::string> SoundManager::ClipManager::RecencyOrder() const {
  std::vector<std::string> out;
  for (Clip* c : recency_) out.push_back(c->Name);
  return out;
}

// ---------------------------------------------------------------------------------------------
// SoundManager

SoundManager::SoundManager(const Settings& s)
    : seChannelCount(s.seChannelCount),
      masterVolume(s.masterVolume),
      bgmVolume(s.bgmVolume),
      seVolume(s.seVolume),
      muted(s.muted),
      assetRootPath(s.assetRootPath),
      silenceDb(s.silenceDb),
      clipCacheSize(s.clipCacheSize),
      autoUpdate(s.autoUpdate) {}

SoundManager::~SoundManager() { ReleaseAll(); }

void SoundManager::Awake() {
  if (created_) return;
  created_ = true;
  for (int i = 0; i < 2; ++i) {
    Engine::Object* o = Engine::Object::Create("BgmChannel" + std::to_string(i), &transform());
    bgmChannels[i].source = &o->AddComponent<Engine::AudioSource>();
  }
  seChannels.resize(static_cast<size_t>(std::max(0, seChannelCount)));
  for (size_t i = 0; i < seChannels.size(); ++i) {
    Engine::Object* o = Engine::Object::Create("SeChannel" + std::to_string(i), &transform());
    seChannels[i].source = &o->AddComponent<Engine::AudioSource>();
  }
  clipManager = std::make_unique<ClipManager>(assetRootPath.empty() ? "" : assetRootPath + "/", clipCacheSize);
  SetDriven(DriveUpdate);
}

// Unscaled time keeps fades and delays at their normal pace when game time is slowed or stopped.
void SoundManager::Update() {
  if (autoUpdate) ManualUpdate(Engine::Time::unscaledDeltaTime);
}

void SoundManager::OnDestroy() {
  for (auto& ch : seChannels)
    if (auto* s = ch.Source()) Engine::Destroy(&s->gameObject());
  for (auto& ch : bgmChannels)
    if (auto* s = ch.Source()) Engine::Destroy(&s->gameObject());
  ReleaseAll();
}

// Channels stop before the clip manager goes, because StopImmediately writes to the referenceCount
// of clips the manager owns.
void SoundManager::ReleaseAll() {
  for (auto& ch : seChannels) ch.StopImmediately();
  for (auto& ch : bgmChannels) ch.StopImmediately();
  clipManager.reset();
}

// A linear 1 is 0 dB, 0.5 about -6 dB and 0.1 is -20 dB. Zero and below have no logarithm and get
// the lowest float, which FromDecibel turns back into 0.
float SoundManager::ToDecibel(float value) {
  return value > 0 ? 20.0f * std::log10(value) : -3.4028235e38f;
}

float SoundManager::FromDecibel(float db) { return std::pow(10.0f, db / 20.0f); }

int SoundManager::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch, float delay,
                         bool /*useNativeAudio: there is no native low-latency path here; every effect mixes*/) {
  if (muted || silenceDb >= masterVolume + seVolume + volume) return kNotPlayed;
  if (!clipManager) return kNotPlayed;

  int chosen = -1;
  int earliest = -1;
  for (size_t i = 0; i < seChannels.size(); ++i) {
    Channel& ch = seChannels[i];
    if (ch.Busy()) {
      // A channel already busy with the same sound wins over a free one found earlier, so the
      // search does not stop at the first free channel.
      if (stopSame && ch.clip && ch.clip->Name == name) {
        ch.StopImmediately();
        chosen = static_cast<int>(i);
        break;
      }
      if (earliest < 0 || ch.EstimatedEndTime < seChannels[static_cast<size_t>(earliest)].EstimatedEndTime)
        earliest = static_cast<int>(i);
    } else if (chosen < 0) {
      chosen = static_cast<int>(i);
    }
  }
  if (chosen < 0) chosen = earliest;  // every channel busy: cut off the one that ends first
  // Happens only when there are no effect channels at all.
  if (chosen < 0) return kNotPlayed;

  Clip* clip = clipManager->Load(name);
  seChannels[static_cast<size_t>(chosen)].RequestPlay(clip, volume, seVolume + masterVolume, loop, pitch, delay, 0,
                                                     false, silenceDb);
  return chosen;
}

// The index names a channel, not a sound: if the channel was reused since PlaySe returned it, the
// newer sound is stopped.
void SoundManager::StopSe(int channelIndex, float fadeDuration) {
  if (channelIndex < 0 || channelIndex >= static_cast<int>(seChannels.size())) {
    Engine::Log::Warning("SoundManager.StopSe: no channel " + std::to_string(channelIndex));
    return;
  }
  seChannels[static_cast<size_t>(channelIndex)].StopWithFade(fadeDuration, silenceDb);
}

void SoundManager::StopSe(const std::string& name, float fadeDuration) {
  for (auto& ch : seChannels)
    if (ch.Busy() && ch.ClipName() == name) ch.StopWithFade(fadeDuration, silenceDb);
}

void SoundManager::StopAllLoopSe() {
  for (auto& ch : seChannels) {
    auto* src = ch.Source();
    if (ch.Busy() && src && src->loop) ch.StopImmediately();
  }
}

void SoundManager::StopAllSe() {
  for (auto& ch : seChannels) ch.StopImmediately();
}

void SoundManager::StopAll(bool immediately) {
  StopBgm(immediately ? 0.0f : 0.5f);
  StopAllSe();
}

void SoundManager::PlayBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                           float fadeInDuration, float overlapDuration, bool ignoreSame) {
  if (muted || silenceDb >= masterVolume + bgmVolume + volume) return;
  if (ignoreSame && name == BgmName()) return;
  ChangeBgm(name, volume, loop, fadeOutDuration, fadeInDuration, overlapDuration);
}

// Two channels take turns: nextBgmChannelIndex is the one the new track gets, and the other holds
// the current track. Normally the current track fades out while the new one waits or overlaps.
// With kReserveOverlap the current track is left alone and the new one is queued paused until
// ManualUpdate finds the old channel free.
void SoundManager::ChangeBgm(const std::string& name, float volume, bool loop, float fadeOutDuration,
                             float fadeInDuration, float overlapDuration) {
  const bool reserved = overlapDuration == kReserveOverlap;
  if (reserved) {
    bgmReserved = true;
    overlapDuration = 0;
    fadeOutDuration = 0;
  } else {
    bgmReserved = false;
    Channel& current = bgmChannels[1 - nextBgmChannelIndex];
    if (current.Busy()) {
      current.StopWithFade(fadeOutDuration, silenceDb);
    } else {
      fadeOutDuration = 0;
      // With nothing to overlap, the new track starts at once. A negative overlap stays and acts
      // as a gap: -0.5 gives a delay of 0.5 s.
      if (overlapDuration > 0) overlapDuration = 0;
    }
  }
  if (!name.empty() && clipManager) {
    // The delay is the fade-out less the overlap: a fade-out of 1 s with an overlap of 0.3 s
    // starts the new track after 0.7 s.
    bgmChannels[nextBgmChannelIndex].RequestPlay(clipManager->Load(name), volume, bgmVolume + masterVolume, loop, 1,
                                                 fadeOutDuration - overlapDuration, fadeInDuration, reserved,
                                                 silenceDb);
  }
  // Flips even when the name is empty, so after StopBgm, BgmName and BgmLooping look at the other
  // channel, not the one fading out.
  nextBgmChannelIndex = 1 - nextBgmChannelIndex;
}

void SoundManager::ReserveBgm(const std::string& name, float volume, bool loop, float fadeInDuration,
                              bool ignoreSame) {
  PlayBgm(name, volume, loop, 0, fadeInDuration, kReserveOverlap, ignoreSame);
}

void SoundManager::StopBgm(float fadeDuration) {
  // Stopping is not "playing something new": it works while muted too, or the music of a
  // player who just muted would never stop.
  ChangeBgm("", 0, false, fadeDuration, 0, 0);
}

// Checks both channels, so it stays true while an old track fades out.
bool SoundManager::BgmPlaying() const { return bgmChannels[0].Playing || bgmChannels[1].Playing; }

bool SoundManager::BgmLooping() const {
  const Channel& current = bgmChannels[1 - nextBgmChannelIndex];
  auto* src = current.Source();
  return current.Playing && src && src->loop;
}

std::string SoundManager::BgmName() const { return bgmChannels[1 - nextBgmChannelIndex].ClipName(); }

void SoundManager::Preload(const std::vector<std::string>& names) {
  for (const auto& n : names) Preload(n);
}

// Takes no reference on the clip, so a preloaded clip can be evicted again before use if the cache
// is over its size.
void SoundManager::Preload(const std::string& name) {
  if (clipManager) clipManager->Load(name);
}

void SoundManager::UnloadUnused() {
  if (clipManager) clipManager->UnloadUnused();
}

// Also false for a name that was never requested, so false does not mean the clip is ready.
bool SoundManager::IsClipLoading(const std::string& name) const {
  if (!clipManager) return false;
  const Clip* c = clipManager->Find(name);
  return c && c->Loading();
}

bool SoundManager::IsAnyClipLoading(const std::vector<std::string>& names) const {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return IsClipLoading(n); });
}

void SoundManager::ManualUpdate(float deltaTime) {
  if (!clipManager) return;
  clipManager->SetCacheSize(clipCacheSize);
  // Clips advance before the channels, so one whose load has just finished can start in this same
  // update. Cache size and volumes are read on each call, so changes to them apply from the next
  // update.
  clipManager->ManualUpdate();
  const float seModifier = masterVolume + seVolume;
  for (auto& ch : seChannels) ch.ManualUpdate(deltaTime, seModifier, silenceDb);
  const float bgmModifier = masterVolume + bgmVolume;
  for (auto& ch : bgmChannels) ch.ManualUpdate(deltaTime, bgmModifier, silenceDb);
  // Checked after the channels have updated, so a track that ends in this step frees the reserved
  // one at once; it starts in the next update.
  if (bgmReserved && !bgmChannels[nextBgmChannelIndex].Busy()) {
    bgmChannels[1 - nextBgmChannelIndex].paused = false;
    bgmReserved = false;
  }
}

}  // namespace Quillon
