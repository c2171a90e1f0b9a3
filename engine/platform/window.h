#pragma once
// The desktop window: SDL2 with an OpenGL ES 3.0 context, and its input turned into pointers.
//
// Headless runs open no window. A screenshot asked for headless gets an offscreen GL context
// on demand (EnsureGraphicsContext), through SDL's offscreen driver (EGL on Mesa).
#include <memory>
#include <string>

#include "engine/core/math.h"

namespace Engine {

class App;

struct WindowSettings {
  std::string title = "Bay Line";
  int width = 540;  // in screen points; the drawable may have more pixels on high-DPI screens
  int height = 960;
  bool resizable = true;
  bool hidden = false;
  bool vsync = true;
};

class Window {
 public:
  explicit Window(WindowSettings settings = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Creates the window, the GL ES 3.0 context and the renderer. False, with a log line, when
  /// SDL or GL cannot be had.
  bool Open();
  bool isOpen() const;

  /// Sets the app's platform-event hook (events become pointers) and render hook (draw, then
  /// present). Detach clears them.
  void Attach(App& app);
  void Detach(App& app);

  /// Reads SDL's events: mouse buttons and fingers go to the event system as pointers (in
  /// drawable pixels, so they meet the screen area the game draws in), size changes update
  /// Camera::screenSize and the screen area, a close request quits the attached app.
  void PollEvents();
  /// Draws the frame and presents it.
  void RenderAndPresent();

  bool closeRequested() const;
  /// The drawable size in pixels.
  Vec2 drawableSize() const;
  /// Dots per inch of the display the window is on (96 when SDL cannot tell).
  float dpi() const;

  /// The window that is open, if any.
  static Window* current();
  /// Makes sure a GL context is current: the open window's, else a hidden offscreen one made
  /// now. False, with a log line, when none can be made.
  static bool EnsureGraphicsContext();
  /// Closes the offscreen context made by EnsureGraphicsContext (tests; the process end does it too).
  static void CloseOffscreenContext();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
