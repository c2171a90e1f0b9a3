/*
 * Plays vibration pulses through SDL, on a haptic device when one offers simple rumble and
 * otherwise on a game controller. HasVibrator and Pulse first look for a replacement function in
 * the shared state, and only without one do they open the SDL devices, once, on first use.
 * Shutdown closes the devices and clears the opened flag, so a later call searches again.
 */
#include "engine/platform/haptics.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace Engine {
namespace {

struct State {
  bool opened = false;
  SDL_Haptic* haptic = nullptr;            // Android's vibrator, or a force-feedback device
  SDL_GameController* controller = nullptr;  // desktop: the first controller that rumbles
  Haptics::Backend backend;
};

State& S() {
  static State s;
  return s;
}

void Open() {
  State& s = S();
  if (s.opened) return;
  // Set before anything can fail, so a failed or empty search is not repeated on every pulse.
  s.opened = true;
  if (Platform::headless) return;
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Info(std::string("Haptics: no haptic support: ") + SDL_GetError());
    return;
  }
  // SDL lists the phone's vibrator as haptic device 0 on Android; on desktop a haptic device is
  // a force-feedback joystick. Either must offer simple rumble.
  for (int i = 0; i < SDL_NumHaptics() && !s.haptic; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
      s.haptic = h;
    else
      SDL_HapticClose(h);
  }
  // Controllers are searched only when no haptic device was kept, so at most one of the two
  // pointers is set.
  if (!s.haptic) {
    for (int i = 0; i < SDL_NumJoysticks() && !s.controller; ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerOpen(i);
      if (c && SDL_GameControllerHasRumble(c) == SDL_TRUE)
        s.controller = c;
      else if (c)
        SDL_GameControllerClose(c);
    }
  }
  Log::Info(std::string("Haptics: ") +
            (s.haptic ? "vibrator found" : s.controller ? "controller rumble found" : "no vibrator"));
}

}  // namespace

bool Haptics::HasVibrator() {
  State& s = S();
  // Each backend function is checked by itself, so a backend that sets only one of them leaves the
  // other call on SDL.
  if (s.backend.hasVibrator) return s.backend.hasVibrator();
  Open();
  return s.haptic || s.controller;
}

Haptics::Result Haptics::Pulse(int milliseconds, std::string* error) {
  State& s = S();
  if (s.backend.pulse) return s.backend.pulse(milliseconds, error);
  Open();
  // Negative lengths become 0 before the cast; -1 would otherwise turn into about 4.29 billion
  // milliseconds.
  const Uint32 ms = static_cast<Uint32>(milliseconds > 0 ? milliseconds : 0);
  if (s.haptic) {
    if (SDL_HapticRumblePlay(s.haptic, 1.0f, ms) == 0) return Result::Done;
  } else if (s.controller) {
    if (SDL_GameControllerRumble(s.controller, 0xFFFF, 0xFFFF, ms) == 0) return Result::Done;
  } else {
    return Result::NoDevice;
  }
  if (error) *error = SDL_GetError();
  return Result::Failed;
}

void Haptics::SetBackend(Backend backend) { S().backend = std::move(backend); }

void Haptics::Shutdown() {
  State& s = S();
  if (s.haptic) SDL_HapticClose(s.haptic);
  if (s.controller) SDL_GameControllerClose(s.controller);
  s.haptic = nullptr;
  s.controller = nullptr;
  if (s.opened && !Platform::headless) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
  s.opened = false;
}

}  // namespace Engine
