#pragma once
// A small offscreen UI scene: an app, a render texture the size of the screen and an overlay
// canvas scaled from the 1080 x 1920 reference.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/app.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace UiTest {

using namespace Engine;

class UiScene : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    Camera::screenSize = {float(kWidth), float(kHeight)};
    canvasObj_ = Object::Create("Canvas");
    canvas_ = &canvasObj_->AddComponent<Canvas>();
    scaler_ = &canvasObj_->AddComponent<UI::CanvasScaler>();
  }
  void TearDown() override {
    app_.reset();
    Camera::screenSize = {540, 960};
  }

  /// A child of `parent` (the canvas when null) with a rectangle.
  Object* Child(const char* name, Object* parent = nullptr) {
    Object* o = Object::Create(name, &(parent ? parent : canvasObj_)->transform());
    GetRectTransform(*o);
    return o;
  }
  /// Renders the UI into a fresh target of the screen size; empty without a GL context.
  Image Render() {
    Renderer* r = Renderer::Acquire();
    if (!r) return {};
    if (!target_) target_ = std::make_unique<RenderTexture>(kWidth, kHeight);
    r->RenderFrame(target_.get());
    return target_->ReadImage();
  }
  /// Pixels brighter than `threshold` (the background renders black) inside a pixel rectangle.
  static int CountLit(const Image& img, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1, float threshold = 0.25f) {
    if (x1 < 0) x1 = img.width;
    if (y1 < 0) y1 = img.height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Color c = img.GetPixel(x, y);
        if (0.299f * c.r + 0.587f * c.g + 0.114f * c.b > threshold) ++n;
      }
    return n;
  }

  static constexpr int kWidth = 270, kHeight = 480;  // a quarter of the reference
  std::unique_ptr<App> app_;
  std::unique_ptr<RenderTexture> target_;
  Object* canvasObj_ = nullptr;
  Canvas* canvas_ = nullptr;
  UI::CanvasScaler* scaler_ = nullptr;
};

}  // namespace UiTest
