// The window path under SDL's offscreen driver: a hidden window, its GL ES context, the frame
// hooks, render scale, and SDL mouse and finger events turned into pointers.
#include <gtest/gtest.h>

#include <SDL.h>
#include <GLES3/gl3.h>

#include "engine/core/app.h"
#include "engine/input/event_system.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/quad_batch.h"
#include "engine/render/renderer.h"

using namespace Engine;

namespace {

// Runs a real window against a real app, with SDL's own queue as the input and the GL framebuffer
// as the output. Each test gets a fresh pair, with the window attached to the app so that one app
// frame polls SDL, draws and presents. Input tests push synthetic events, run a frame and then
// read the pointers or quit flags. The drawing test renders directly and reads pixels back. Render
// scale and screen size are static and outlive a test, so teardown puts them back.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    WindowSettings ws;
    ws.hidden = true;
    ws.vsync = false;
    window_ = std::make_unique<Window>(ws);
    // A fatal failure here leaves SetUp before Attach, and gtest then skips the test body.
    ASSERT_TRUE(window_->Open());
    window_->Attach(*app_);
  }
  void TearDown() override {
    RenderSettings::renderScale = 1;
    // The window goes first, while the app it was attached to still exists.
    window_.reset();
    app_.reset();
    Camera::screenSize = {540, 960};
  }
  SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  std::unique_ptr<App> app_;
  std::unique_ptr<Window> window_;
};

TEST_F(WindowTest, OpensAtThePortraitDefaultAndHooksIntoTheFrame) {
  EXPECT_EQ(window_->drawableSize(), Vec2(540, 960));
  EXPECT_EQ(Camera::screenSize, Vec2(540, 960));
  EXPECT_TRUE(app_->onPlatformEvents);
  EXPECT_TRUE(app_->onRender);
  EXPECT_NE(Renderer::current(), nullptr);
  app_->Frame();  // polls, draws and presents without a camera
  window_->Detach(*app_);
  EXPECT_FALSE(app_->onRender);
}

TEST_F(WindowTest, MouseAndFingersBecomePointersWithTheOriginAtTheBottomLeft) {
  SDL_Event down = MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200);
  // SDL copies the event into its queue, so the local can be reused; nothing reaches the pointers
  // until the next Frame polls.
  SDL_PushEvent(&down);
  // The mouse event SDL makes up from a touch is dropped: the finger itself is the pointer.
  SDL_Event fake = MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID);
  SDL_PushEvent(&fake);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 77;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  SDL_PushEvent(&finger);
  app_->Frame();
  const PointerEventData* mouse = app_->events().GetPointer(-1);
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(mouse->pressed);
  // SDL counts y from the top, pointers from the bottom: 960 - 200 = 760.
  EXPECT_EQ(mouse->position, Vec2(100, 760));
  const PointerEventData* touch = app_->events().GetPointer(0);
  ASSERT_NE(touch, nullptr);
  // Finger positions are fractions of the window: 0.5 * 540 = 270 and 960 - 0.25 * 960 = 720.
  EXPECT_EQ(touch->position, Vec2(270, 720));

  // A second finger takes the next free index; lifting the first frees index 0 again.
  SDL_Event second = finger;
  second.tfinger.fingerId = 78;
  // Queued ahead of the first finger's release, so index 0 is still taken and this finger gets 1.
  SDL_PushEvent(&second);
  SDL_Event up = finger;
  up.type = SDL_FINGERUP;
  SDL_PushEvent(&up);
  SDL_Event mouseUp = MouseButton(SDL_MOUSEBUTTONUP, 100, 200);
  SDL_PushEvent(&mouseUp);
  app_->Frame();
  ASSERT_NE(app_->events().GetPointer(1), nullptr);
  EXPECT_TRUE(app_->events().GetPointer(1)->pressed);
  EXPECT_FALSE(app_->events().GetPointer(0)->pressed);
  EXPECT_FALSE(app_->events().GetPointer(-1)->pressed);
}

TEST_F(WindowTest, CloseRequestQuitsTheApp) {
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  app_->Frame();
  EXPECT_TRUE(window_->closeRequested());
  EXPECT_TRUE(app_->quitRequested());
}

TEST_F(WindowTest, RenderScaleDrawsTheSceneSmallerAndStretchesItOverTheWindow) {
  Object* camObj = Object::Create("Camera");
  auto& cam = camObj->AddComponent<Camera>();
  cam.backgroundColor = {0, 0, 1, 1};
  camObj->transform().SetPosition({0, 0, -5});
  Object* q = Object::Create("Quad");
  q->AddComponent<MeshFilter>().mesh = Primitives::Quad({1, 1});
  q->AddComponent<MeshRenderer>().SetSharedMaterial(Material::Create(Shader::Unlit, "Red", {1, 0, 0, 1}));
  // The pass is also called with a null camera, for drawing in window pixels; only that call adds
  // the rectangle.
  int id = Renderer::AddOverlayPass([](const Camera* c, QuadBatch& b) {
    if (!c) b.AddRect({0, 0}, {1, 1}, {0, 1, 0, 1});  // one full-resolution pixel
  });
  for (float scale : {1.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    RenderSettings::renderScale = scale;
    // Rendering without a whole app frame avoids the present, after which the back buffer's pixels
    // could no longer be relied on.
    Renderer::current()->RenderFrame();
    uint8_t centre[4], corner[4], ui[4], next[4];
    glReadPixels(270, 480, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    glReadPixels(530, 950, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, ui);
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, next);
    EXPECT_GT(centre[0], 240);
    EXPECT_LT(centre[2], 15);
    EXPECT_GT(corner[2], 240);
    EXPECT_GT(ui[1], 240);   // the UI keeps its own pixel size
    // Drawn at half scale and stretched, the one-pixel rectangle would cover 2x2 pixels and turn
    // (1, 1) green.
    EXPECT_LT(next[1], 15);
  }
  Renderer::RemoveOverlayPass(id);
}

}  // namespace
