#pragma once
// The screen as the device reports it, and the part of it the game renders.
//
// The window layer fills the physical size and dpi before the service hub starts; the hub
// writes the render scale and size between levels; the renderer reads them when it sets up
// its frame. Plain values so any of the three can read them without further includes.
namespace Bayline {

struct RenderSettings {
  // Physical screen (pixels, dots per inch). Desktop default: a portrait phone-sized window.
  static inline int screenWidth = 1080;
  static inline int screenHeight = 1920;
  static inline float screenDpi = 96;

  // What is rendered: a fraction of the physical resolution, at most 1.
  static inline float renderScale = 1;
  static inline int renderWidth = 1080;
  static inline int renderHeight = 1920;
  static inline bool fullScreen = true;
};

}  // namespace Bayline
