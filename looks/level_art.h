#pragma once
// The pictures of a level's start and end, painted in code: the "level clear" ribbon with its
// words baked in, the stars and rays around it, and the pointing hand of the first level's
// drawing lesson. Each sprite is painted once (the ribbon once per text) and shared.
#include <string>

#include "engine/render.h"
#include "engine/ui.h"

namespace Bayline::LevelArt {

/// The ribbon's picture size in pixels, and how many of them make one world unit.
constexpr int kRibbonWidth = 1024;
constexpr int kRibbonHeight = 400;
constexpr float kRibbonPixelsPerUnit = 1024 / 3.0f;

/// A red plate with a gold rim on swallow-tailed ribbon ends, `text` across it in white with a
/// dark outline (shrunk to fit; "\n" breaks lines). Without a font the plate is painted bare.
Engine::Image PaintRibbon(const std::string& text, Engine::Font* font);
/// A gold five-pointed star with a light rim.
Engine::Image PaintStar(int size);
/// Soft gold rays fanning out from the centre.
Engine::Image PaintRays(int size);
/// A white glove pointing up with its index finger, outlined in navy, over a soft shadow. The
/// fingertip is at kHandTip (0..1 of the picture, from the bottom-left).
Engine::Image PaintHand(int size);
constexpr float kHandTipX = 0.475f;
constexpr float kHandTipY = 0.92f;

Engine::SpritePtr Ribbon(const std::string& text, const Engine::FontPtr& font);
Engine::SpritePtr Star();
Engine::SpritePtr Rays();
Engine::SpritePtr Hand();

/// `text` as coverage (0..1 a pixel, bottom-up rows) laid out in lines centred on each other,
/// `pad` pixels of room around it. The pixel size is the largest up to `pixelSize` that keeps
/// the block within maxWidth x maxHeight.
struct TextMask {
  int width = 0, height = 0;
  std::vector<float> coverage;
  float at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : coverage[size_t(y * width + x)];
  }
};
TextMask LayoutText(Engine::Font& font, const std::string& text, int pixelSize, int maxWidth, int maxHeight, int pad);

}  // namespace Bayline::LevelArt
