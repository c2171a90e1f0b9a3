/*
 * Owns the SDL window and its OpenGL ES context, turns SDL events into pointer, keyboard and pause
 * calls, and presents frames. Open makes the window, and Attach hooks PollEvents and
 * RenderAndPresent into an App. Code that needs GL with no window open gets a hidden 16 by 16
 * surface from EnsureGraphicsContext, which Open destroys before it makes the real context.
 * Pointer positions reach the event system in drawable pixels with the origin at the bottom left.
 */
#include "engine/platform/window.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <string>

#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/input/event_system.h"
#include "engine/input/screen_keyboard.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/renderer.h"

namespace Engine {
namespace {

// Set by a successful window creation in Open and cleared by that window's destructor; it does not
// own the window.
Window* currentWindow = nullptr;

struct Offscreen {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
} offscreen;

bool InitVideo(bool preferOffscreen) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  const char* env = std::getenv("SDL_VIDEODRIVER");
  bool hinted = false;
  if (preferOffscreen && (!env || !*env)) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    hinted = true;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  // Kept before the second attempt, whose own error would replace it, so the log names the failure
  // that came first.
  std::string first = SDL_GetError();
  if (preferOffscreen && !hinted) {
    // The driver named in the environment failed (no display): draw offscreen instead.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A hint of normal priority yields to the environment variable, so the variable itself has to
    // be overwritten as well.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  Log::Error("Window: SDL video could not start: " + first);
  return false;
}

// These apply only to windows and contexts created afterwards, so this runs before
// SDL_CreateWindow, and again after a video restart, because SDL resets them when video starts.
void SetGlAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

SDL_GLContext MakeContext(SDL_Window* w, std::string& error) {
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  // GL_MAJOR_VERSION is itself new in ES 3.0: an older context rejects the query and leaves major
  // at 0, which the test below turns down.
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) {
    error = "the GL context is older than OpenGL ES 3.0";
    SDL_GL_DeleteContext(ctx);
    return nullptr;
  }
  Gpu::ContextCreated();
  return ctx;
}

// The renderer is released while its context still exists, and ContextLost follows once the
// context is gone. The window's destructor keeps the same order.
void DestroyOffscreen() {
  if (!offscreen.context) return;
  Renderer::Release();
  SDL_GL_DeleteContext(offscreen.context);
  SDL_DestroyWindow(offscreen.window);
  offscreen = {};
  Gpu::ContextLost();
}

}  // namespace

// State behind the window. Once Open has returned, window and context are either both set or both
// null.
struct Window::Impl {
  WindowSettings settings;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  App* app = nullptr;
  bool closeRequested = false;
  // Fingers get the lowest free index, as phones number touches.
  std::array<SDL_FingerID, 16> fingers{};
  std::array<bool, 16> fingerUsed{};

  Vec2 Drawable() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return {float(w), float(h)};
  }
  // A drawable with a zero side is ignored, so the last usable screen size stays in place.
  void UpdateSize() {
    Vec2 d = Drawable();
    // The screen area follows the window's shape (Camera::areaRule): bars where it differs.
    if (d.x > 0 && d.y > 0) Camera::SetScreenSize(d);
  }
  // Window points (origin top-left) to drawable pixels (origin bottom-left).
  Vec2 ToPixels(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    Vec2 d = Drawable();
    // With a 400 by 300 window over an 800 by 600 drawable both scales are 2, so the point (100,
    // 50) becomes (200, 600 - 100) = (200, 500). A window side of 0 uses scale 1 instead of
    // dividing by zero.
    float sx = ww > 0 ? d.x / float(ww) : 1, sy = wh > 0 ? d.y / float(wh) : 1;
    return {float(x) * sx, d.y - float(y) * sy};
  }
  // Uses the current App when none is attached, and returns null when there is neither, so callers
  // test the result.
  EventSystem* events() const {
    App* a = app ? app : App::current();
    return a ? &a->events() : nullptr;
  }
  // Returns the finger's slot, or -1 for an unknown finger without allocate or when all 16 slots
  // are taken. If fingers hold slots 0 and 1 and the first lifts, the next finger gets 0 while the
  // other keeps 1.
  int FingerSlot(SDL_FingerID id, bool allocate) {
    // A freed slot keeps its old id, so the id counts only while fingerUsed is set.
    for (size_t i = 0; i < fingers.size(); ++i)
      if (fingerUsed[i] && fingers[i] == id) return int(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers.size(); ++i)
      if (!fingerUsed[i]) {
        fingerUsed[i] = true;
        fingers[i] = id;
        return int(i);
      }
    return -1;
  }
};

Window::Window(WindowSettings settings) : impl_(std::make_unique<Impl>()) { impl_->settings = std::move(settings); }

Window::~Window() {
  // The stored App pointer is compared with the current App before it is followed, so an App that
  // is no longer current is not touched.
  if (impl_->app && App::current() == impl_->app) Detach(*impl_->app);
  if (impl_->context) {
    Renderer::Release();
    SDL_GL_DeleteContext(impl_->context);
    Gpu::ContextLost();
  }
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  if (currentWindow == this) currentWindow = nullptr;
}

bool Window::Open() {
  if (impl_->window) return true;
  // Touches arrive as fingers; the mouse events SDL synthesises from them are dropped below,
  // and real mouse buttons must not turn into fingers.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // On X11 an OpenGL ES context through EGL starts about 20 ms sooner than through GLX (the
  // driver's screen is set up once, not twice). SDL reads the choice when its video starts;
  // where EGL is missing or fails, video starts again with GLX. A choice made in the
  // environment (SDL_VIDEO_X11_FORCE_EGL) is kept.
  const char* forced = std::getenv(SDL_HINT_VIDEO_X11_FORCE_EGL);
  // Also false when video already runs, for instance after an offscreen context was made; the GLX
  // retry below is then skipped too.
  const bool tryEgl = (!forced || !*forced) && !SDL_WasInit(SDL_INIT_VIDEO);
  if (tryEgl) SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (!InitVideo(false)) return false;
  DestroyOffscreen();
  SetGlAttributes();
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (impl_->settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (impl_->settings.hidden) flags |= SDL_WINDOW_HIDDEN;
  // On failure the window is destroyed and its pointer cleared, so the attempt can be repeated and
  // isOpen does not report a window without a context.
  auto create = [&](std::string& error) {
    impl_->window = SDL_CreateWindow(impl_->settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     impl_->settings.width, impl_->settings.height, flags);
    if (!impl_->window) {
      error = std::string("cannot create the window: ") + SDL_GetError();
      return false;
    }
    impl_->context = MakeContext(impl_->window, error);
    if (impl_->context) return true;
    SDL_DestroyWindow(impl_->window);
    impl_->window = nullptr;
    return false;
  };
  std::string error;
  bool created = create(error);
  if (!created && tryEgl) {
    Log::Info("Window: through EGL, " + error + "; trying GLX");
    // tryEgl holds only if this call started video, so this one quit ends it and the restart reads
    // the changed hint.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0");
    if (!InitVideo(false)) return false;
    SetGlAttributes();
    created = create(error);
  }
  if (!created) {
    Log::Error("Window: " + error);
    return false;
  }
  SDL_GL_SetSwapInterval(impl_->settings.vsync ? 1 : 0);
  currentWindow = this;
  // Sets Camera::screenSize from the real drawable, which may differ from the size asked for,
  // before the log line reads it.
  impl_->UpdateSize();
  Log::Info("Window: " + std::to_string(int(Camera::screenSize.x)) + "x" + std::to_string(int(Camera::screenSize.y)) +
            " " + Renderer::GlVersion());
  if (!Renderer::Acquire()) return false;
  return true;
}

bool Window::isOpen() const { return impl_->window != nullptr; }
bool Window::closeRequested() const { return impl_->closeRequested; }
Vec2 Window::drawableSize() const { return impl_->window ? impl_->Drawable() : Camera::screenSize; }

// The display's dpi scaled from window points to drawable pixels: 96 dpi with 400 points across
// 800 pixels gives 192. Where SDL has no figure, 96 is the base; with no window, display 0 is
// asked.
float Window::dpi() const {
  float ddpi = 0;
  int display = impl_->window ? SDL_GetWindowDisplayIndex(impl_->window) : 0;
  if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) ddpi = 96;
  if (impl_->window) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    Vec2 d = impl_->Drawable();
    if (ww > 0) ddpi *= d.x / float(ww);
  }
  return ddpi;
}

Window* Window::current() { return currentWindow; }

// The hooks hold a raw pointer to this window, so they must be cleared through Detach before the
// window goes away.
void Window::Attach(App& app) {
  impl_->app = &app;
  app.onPlatformEvents = [this] { PollEvents(); };
  app.onRender = [this] { RenderAndPresent(); };
  app.events().dpi = dpi();
}

// Clears the hooks of whichever App is passed, but forgets the attached App only when it is the
// same one.
void Window::Detach(App& app) {
  app.onPlatformEvents = nullptr;
  app.onRender = nullptr;
  if (impl_->app == &app) impl_->app = nullptr;
}

void Window::PollEvents() {
  if (!impl_->window) return;
  EventSystem* es = impl_->events();
  // The desktop keyboard types into the open screen keyboard; SDL's text input runs only
  // while one is open, so keys do nothing otherwise.
  ScreenKeyboard* keyboard = ScreenKeyboard::Current();
  if (keyboard && !SDL_IsTextInputActive()) SDL_StartTextInput();
  if (!keyboard && SDL_IsTextInputActive()) SDL_StopTextInput();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_TEXTINPUT:
        // The keyboard is fetched anew for each event, since an earlier one in the same batch,
        // such as Escape, may have closed it.
        if (ScreenKeyboard* k = ScreenKeyboard::Current()) k->Type(e.text.text);
        break;
      case SDL_KEYDOWN:
        if (ScreenKeyboard* k = ScreenKeyboard::Current()) {
          // SDL_TEXTINPUT carries typed text only, so Enter, Backspace and Escape are taken from
          // the key presses.
          SDL_Keycode key = e.key.keysym.sym;
          if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            k->Type("\n");
          else if (key == SDLK_BACKSPACE)
            k->Backspace();
          else if (key == SDLK_ESCAPE)
            k->Cancel();
        }
        break;
      case SDL_QUIT:
        // Recorded even with no App attached, so a caller running its own loop can still see the
        // request.
        impl_->closeRequested = true;
        if (impl_->app) impl_->app->Quit();
        break;
      case SDL_WINDOWEVENT:
        // Kept apart from the chain below, so that RESTORED both invalidates the picture and
        // unpauses the App.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
          Renderer::Invalidate();  // what was on screen may be gone
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          impl_->UpdateSize();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && es) {
          // A release that happens while another window has the focus may not be reported here, so
          // held pointers are let go now.
          es->ReleaseAll();
        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && impl_->app) {
          impl_->app->SetApplicationPaused(true);
        } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && impl_->app) {
          impl_->app->SetApplicationPaused(false);
        }
        break;
      // A phone switching apps.
      case SDL_APP_WILLENTERBACKGROUND:
        if (impl_->app) impl_->app->SetApplicationPaused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        if (impl_->app) impl_->app->SetApplicationPaused(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID || !es) break;
        // Mouse buttons use negative ids so they cannot collide with finger slots, which run from
        // 0 to 15. 0 marks any other button and is dropped before it could pass for the first
        // finger.
        int id = e.button.button == SDL_BUTTON_LEFT    ? -1
                 : e.button.button == SDL_BUTTON_RIGHT ? -2
                 : e.button.button == SDL_BUTTON_MIDDLE ? -3
                                                        : 0;
        if (id == 0) break;
        Vec2 p = impl_->ToPixels(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          es->InjectPointerDown(id, p);
        else
          es->InjectPointerUp(id, p);
        break;
      }
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID || !es) break;
        Vec2 p = impl_->ToPixels(e.motion.x, e.motion.y);
        // state is a mask of the held buttons: with left and right both down, one motion moves
        // pointers -1 and -2, and with none down nothing is sent.
        if (e.motion.state & SDL_BUTTON_LMASK) es->InjectPointerMove(-1, p);
        if (e.motion.state & SDL_BUTTON_RMASK) es->InjectPointerMove(-2, p);
        if (e.motion.state & SDL_BUTTON_MMASK) es->InjectPointerMove(-3, p);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (!es) break;
        // Only a finger going down may take a slot. Motion and release of a finger that got none
        // return -1 and are dropped.
        int slot = impl_->FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (slot < 0) break;
        Vec2 d = impl_->Drawable();
        // SDL gives finger positions as fractions from the top left: (0.25, 0.25) on an 800 by 600
        // drawable becomes (200, 450).
        Vec2 p{e.tfinger.x * d.x, (1.0f - e.tfinger.y) * d.y};
        if (e.type == SDL_FINGERDOWN) {
          es->InjectPointerDown(slot, p);
        } else if (e.type == SDL_FINGERMOTION) {
          es->InjectPointerMove(slot, p);
        } else {
          es->InjectPointerUp(slot, p);
          // Freed only after the release was sent, so the number is not reused while its pointer
          // is still down.
          impl_->fingerUsed[size_t(slot)] = false;
        }
        break;
      }
      default:
        break;
    }
  }
}

void Window::RenderAndPresent() {
  if (!impl_->window) return;
  // Nobody sees a hidden or minimised window: draw nothing until it is back.
  if (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return;
  // Drawing and swapping both need this window's context to be current on the calling thread.
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  // Only a frame that differs from the one on screen is drawn and presented.
  if (Renderer* r = Renderer::current(); r && !r->RenderFrameIfChanged()) return;
  // Also reached when there is no current Renderer; an unchanged frame has returned above and
  // leaves the shown picture alone.
  SDL_GL_SwapWindow(impl_->window);
}

// Does nothing when a context already exists. A failure leaves both offscreen pointers null, so a
// later call can try again.
bool Window::EnsureGraphicsContext() {
  if (Gpu::HasContext()) return true;
  if (!InitVideo(true)) return false;
  SetGlAttributes();
  offscreen.window = SDL_CreateWindow("Bay Line (offscreen)", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!offscreen.window) {
    Log::Error(std::string("Window: cannot create an offscreen surface: ") + SDL_GetError());
    return false;
  }
  std::string error;
  offscreen.context = MakeContext(offscreen.window, error);
  if (!offscreen.context) {
    Log::Error("Window: " + error);
    // DestroyOffscreen returns early when there is no context, so the window must be destroyed and
    // cleared here.
    SDL_DestroyWindow(offscreen.window);
    offscreen.window = nullptr;
    return false;
  }
  return true;
}

void Window::CloseOffscreenContext() { DestroyOffscreen(); }

}  // namespace Engine
