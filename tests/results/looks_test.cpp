// The overlays over a real play screen, rendered offscreen: the title with its calendar, the
// results screen under the point gauge, the challenge offer, the instruction and the buttons
// with the undo button calling for attention. Each picture goes to $BAYLINE_LOOKS_DIR (else
// /tmp) as PNG and JPEG, and is checked for the panel it should show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/user.h"
#include "engine/core/app.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/platform.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/ui/ui.h"
#include "level/level_owner.h"
#include "services/ad_policy.h"
#include "common/common.h"
#include "core/core.h"
#include "play/drawing_tutorial.h"
#include "play/game_scene.h"
#include "play/game_scene_manager.h"
#include "play/challenge_ui.h"
#include "play/instruction.h"
#include "play/menu_button.h"
#include "play/play_screen_prefabs.h"
#include "play/point_gauge.h"
#include "play/result_gauge.h"
#include "play/result_ui.h"
#include "play/skin_button.h"
#include "play/skip_button.h"
#include "play/title.h"
#include "rewards/login_bonus.h"
#include "rewards/movie_button.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/core/prefs.h"
#include "engine/input/event_system.h"
#include "level/car.h"
#include "level/level.h"
#include "level/level_presentation.h"
#include "level/vehicle.h"
#include "looks/level_art.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"

using namespace Bayline;
namespace fs = std::filesystem;

namespace {

class AdsReady final : public IAdPolicy {
 public:
  void SkipNextInterstitial() override {}
  bool CanShowRewarded() override { return true; }
  Engine::Routine CoShowInterstitial(float) override { co_return; }
  Engine::Routine CoShowRewardedSkipLevel() override { co_return; }
  bool lastSucceeded() const override { return false; }
};

struct Looks : ::testing::Test {
  std::string dir;
  std::unique_ptr<Engine::App> app;
  GameSceneManager* manager = nullptr;
  AdsReady ads;

  void SetUp() override {
    dir = (fs::temp_directory_path() / ("bl-looks-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    Engine::Platform::headless = true;
    Engine::Platform::dataPath = dir;
    Engine::Log::SetEchoEnabled(std::getenv("BAYLINE_LOOKS_LOG") != nullptr);
    Common::ResetForTests();
    Engine::AppSettings s;
    s.dataPath = dir;
    s.seed = 3;
    app = std::make_unique<Engine::App>(s);
    ASSERT_NE(Core::InitBeforeSceneLoad(), nullptr);
    SetAdPolicy(&ads);
    manager = GameScene::Build()._manager;
    for (int i = 0; i < 600 && manager->state() != ILevelOwner::State::Game; ++i) app->Frame();
  }
  void TearDown() override {
    Engine::Platform::OverrideLanguage(Engine::SystemLanguage::Unknown);
    SetAdPolicy(nullptr);
    app.reset();
    Common::ResetForTests();
    fs::remove_all(dir);
  }
  /// Starts the game again on a device speaking `lang`.
  void Relaunch(Engine::SystemLanguage lang) {
    TearDown();
    Engine::Platform::OverrideLanguage(lang);
    SetUp();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->Frame();
  }
  Engine::Transform* Front() { return &manager->_frontCanvas->transform(); }
  // Saves the frame and returns it for pixel checks.
  Engine::Image Shot(const std::string& name) {
    const char* env = std::getenv("BAYLINE_LOOKS_DIR");
    const std::string path = std::string(env ? env : "/tmp") + "/" + name + ".png";
    EXPECT_TRUE(Engine::SaveScreenshot(path)) << path;
    Engine::Image img = Engine::CaptureScreen();
    // A small copy for the docs: the asphalt's grain makes the PNG heavy.
    img.SaveJPG(std::string(env ? env : "/tmp") + "/" + name + ".jpg", 88);
    return img;
  }
  // `fy` from the top of the screen (the captured rows run bottom-up).
  static bool NearWhite(const Engine::Image& img, float fx, float fy) {
    return White(img.GetPixel(int(fx * img.width), int((1 - fy) * img.height)));
  }
  static bool White(const Engine::Color& c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }

  /// A widget's rectangle in screen pixels, rows bottom-up like the capture. Found through the
  /// widget itself, so the checks follow the layout wherever its builder puts things.
  struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool Inside(const Engine::Image& img) const {
      return width() > 0 && height() > 0 && x0 >= 0 && y0 >= 0 && x1 <= img.width && y1 <= img.height;
    }
    /// `fx` from the left, `fy` from the top of the box.
    Engine::Color At(const Engine::Image& img, float fx, float fy) const {
      return img.GetPixel(x0 + int(fx * width()), y1 - 1 - int(fy * height()));
    }
    /// The share of the box's pixels for which `pick` holds, in rows `top`..`bottom` (0 the top).
    template <class F>
    float Share(const Engine::Image& img, F pick, float top = 0, float bottom = 1) const {
      int n = 0, all = 0;
      for (int row = int(top * height()); row < int(bottom * height()); ++row)
        for (int x = x0; x < x1; ++x, ++all) n += pick(img.GetPixel(x, y1 - 1 - row));
      return all ? float(n) / float(all) : 0;
    }
  };
  static Box ScreenBox(const Engine::Component& c) {
    Engine::Canvas::ForceUpdateCanvases();
    Engine::Canvas* canvas = Engine::Canvas::Of(c.gameObject());
    const Engine::Camera* camera = canvas ? canvas->eventCamera() : nullptr;
    Engine::Vec3 k[4];
    Engine::GetRectTransform(c.gameObject()).GetWorldCorners(k);
    Engine::Vec2 a = Engine::RectTransformUtility::WorldToScreenPoint(camera, k[0]);
    Engine::Vec2 b = Engine::RectTransformUtility::WorldToScreenPoint(camera, k[2]);
    return {int(std::min(a.x, b.x)), int(std::min(a.y, b.y)), int(std::max(a.x, b.x)), int(std::max(a.y, b.y))};
  }
};

Engine::UI::Text* FindText(Engine::Transform& t, const std::string& text) {
  if (auto* label = t.gameObject().GetComponent<Engine::UI::Text>(); label && label->text() == text) return label;
  for (int i = 0; i < t.childCount(); ++i)
    if (Engine::UI::Text* found = FindText(*t.GetChild(i), text)) return found;
  return nullptr;
}

struct Language {
  Engine::SystemLanguage lang;
  const char* code;
};
const Language kLanguages[] = {{Engine::SystemLanguage::English, "en"}, {Engine::SystemLanguage::Japanese, "ja"}};

std::string Localised(const char* key) { return Core::instance->localizationManager->GetText(key); }

#define SKIP_WITHOUT_GL() \
  if (!Engine::Renderer::Acquire()) GTEST_SKIP() << "no offscreen GL context"

TEST_F(Looks, ButtonsWithTheUndoButtonCallingForAttention) {
  SKIP_WITHOUT_GL();
  MenuButton* undo = manager->_undoButton;
  undo->gameObject().SetActive(true);
  undo->PlayAttension();
  Frames(40);
  Engine::Image img = Shot("play_buttons");
  ASSERT_TRUE(undo->flashing());
  // The plate has grown: its colour reaches halfway from the resting plate's edge to the
  // attention plate's, left and right of its centre.
  const Box plate = ScreenBox(*undo->_background);
  ASSERT_TRUE(plate.Inside(img));
  const Box button = ScreenBox(*undo);
  const float pixelsPerUnit = float(button.width()) / Engine::GetRectTransform(undo->gameObject()).sizeDelta().x;
  const float reach = 0.25f * (undo->_defaultBackgroundSize.x + undo->_attentionBackgroundSize.x) * pixelsPerUnit;
  ASSERT_GT(undo->_attentionBackgroundSize.x, undo->_defaultBackgroundSize.x * 1.1f);
  const int midY = (plate.y0 + plate.y1) / 2;
  for (int side : {-1, 1}) {
    const Engine::Color c = img.GetPixel((plate.x0 + plate.x1) / 2 + int(side * reach), midY);
    EXPECT_TRUE(c.r > 0.85f && c.r - c.b > 0.3f && c.g < 0.9f)
        << "no orange plate on side " << side << ": " << c.r << " " << c.g << " " << c.b;
    // The flash lays white over the orange (0.6 green in the plate's own colour).
    EXPECT_GT(c.g, 0.65f) << "the plate is not flashing";
  }
}

TEST_F(Looks, Instruction) {
  SKIP_WITHOUT_GL();
  Engine::Object* inst = Engine::Resources::Instantiate("Prefabs/Instruction", Front());
  inst->GetComponent<Instruction>()->ShowImmediate();
  Frames(20);
  Engine::Image img = Shot("instruction");
  EXPECT_TRUE(NearWhite(img, 0.12f, 0.45f)) << "the instruction's panel mid-screen";
}

TEST_F(Looks, ChallengeOffer) {
  SKIP_WITHOUT_GL();
  Common::user().AddCoins(500);
  Engine::Object* offer = Engine::Resources::Instantiate("Prefabs/ChallengeUi", Front());
  ChallengeUi* ui = offer->GetComponent<ChallengeUi>();
  ui->Show([](bool) {}, 150);
  Frames(60);
  Engine::Image img = Shot("challenge_offer");
  auto red = [](const Engine::Color& c) { return c.r > 0.7f && c.g < 0.35f && c.b < 0.45f; };
  auto green = [](const Engine::Color& c) { return c.g > 0.6f && c.g - c.r > 0.2f && c.g - c.b > 0.2f; };
  auto yellow = [](const Engine::Color& c) { return c.r > 0.85f && c.g > 0.75f && c.b < 0.6f; };
  // The ribbon has slid down onto the screen, red with its white words.
  const Box header = ScreenBox(*ui->_headerBase);
  ASSERT_TRUE(header.Inside(img)) << "the header ribbon is off screen";
  EXPECT_GT(header.Share(img, red), 0.4f);
  EXPECT_GT(ScreenBox(*ui->_headerText).Share(img, White, 0.3f, 0.7f), 0.04f) << "no header text";
  // The green accept button, and the coin price in yellow above it.
  const Box accept = ScreenBox(*ui->_acceptButton->_baseImage);
  ASSERT_TRUE(accept.Inside(img));
  EXPECT_GT(accept.Share(img, green), 0.4f);
  EXPECT_GT(ScreenBox(*ui->_priceText).Share(img, yellow), 0.03f) << "no price";
}

TEST_F(Looks, ResultsUnderThePointGauge) {
  SKIP_WITHOUT_GL();
  auto& user = Common::user();
  for (int i = 0; i < 2; ++i) user.IncrementDailyMissionLevelComplete();
  user.AddDailyMissionCarPark(5);
  Engine::Object* gaugeObj = Engine::Resources::Instantiate("Prefabs/PointGauge", manager->_pointGaugeRootWithResult);
  gaugeObj->GetComponent<PointGauge>()->Show(30, 60, 100);
  Engine::Object* resultObj = Engine::Resources::Instantiate("Prefabs/ResultUi", manager->_resultUiRoot);
  ResultUi* result = resultObj->GetComponent<ResultUi>();
  result->Init();
  result->StartRoutine(result->CoShow());
  for (int i = 0; i < 900 && !result->_tapToNext->enabled(); ++i) app->Frame();
  Frames(30);
  Engine::Image img = Shot("results");
  EXPECT_TRUE(NearWhite(img, 0.5f, 0.5f)) << "the missions panel in the middle";
}

TEST_F(Looks, TitleOnTheThirdDayWithItsBonusDue) {
  SKIP_WITHOUT_GL();
  auto& user = Common::user();
  for (int i = 0; i < 2; ++i) user.IncrementLoginBonusGetCount();
  Engine::Object* titleObj = Engine::Resources::Instantiate("Prefabs/Title", Front());
  Title* title = titleObj->GetComponent<Title>();
  title->Init(nullptr, 3, true);
  Frames(30);
  Engine::Image img = Shot("title");
  // The game's name in white on its navy plate.
  Engine::UI::Text* name = FindText(title->transform(), "BAY LINE");
  ASSERT_NE(name, nullptr);
  const Box band = ScreenBox(*name);
  ASSERT_TRUE(band.Inside(img));
  auto navy = [](const Engine::Color& c) { return c.b > c.r + 0.08f && c.r < 0.2f && c.g < 0.25f; };
  EXPECT_GT(band.Share(img, White), 0.08f) << "no letters in the title band";
  EXPECT_GT(band.Share(img, navy), 0.2f) << "no plate behind the name";
  EXPECT_GT(ScreenBox(*title->_tapToPlayTransform->gameObject().GetComponent<Engine::UI::Text>()).Share(img, White),
            0.04f)
      << "no \"tap to play\"";
  // The calendar: two days taken (green), the third due with its red claim over a white tile,
  // the rest white and waiting.
  ASSERT_EQ(title->_loginBonusItems.size(), size_t(Title::kDays));
  auto taken = [](const Engine::Color& c) { return c.g > 0.8f && c.r < 0.6f && c.b < 0.6f; };
  auto claim = [](const Engine::Color& c) { return c.r > 0.8f && c.g < 0.5f && c.b < 0.4f; };
  for (int day = 0; day < Title::kDays; ++day) {
    const Box tile = ScreenBox(*dynamic_cast<Engine::Component*>(title->_loginBonusItems[size_t(day)]));
    ASSERT_TRUE(tile.Inside(img)) << day;
    // The tile's left margin, clear of its icon and words.
    const Engine::Color side = tile.At(img, 0.1f, 0.5f);
    EXPECT_EQ(taken(side), day < 2) << "day " << day + 1;
    EXPECT_EQ(White(side), day >= 2) << "day " << day + 1;
    EXPECT_EQ(tile.Share(img, claim, 0, 0.35f) > 0.03f, day == 2) << "claim on day " << day + 1;
  }
}

}  // namespace

namespace {

// The banner over a cleared level: the ribbon with the words of the player's language (baked
// into its picture), red with a gold rim, white words on it, stars popped up over it.
TEST_F(Looks, LevelClearBannerInEachLanguage) {
  SKIP_WITHOUT_GL();
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    Relaunch(l.lang);
    LevelCompleteAnimation* banner = manager->_levelCompleteAnimation;
    ASSERT_NE(banner, nullptr);
    Engine::Transform* ribbonT = banner->transform().Find("Ribbon");
    ASSERT_NE(ribbonT, nullptr);
    auto* ribbon = ribbonT->gameObject().GetComponent<Engine::SpriteRenderer>();
    ASSERT_NE(ribbon, nullptr);
    const std::string words = Localised(Localization::LocalizationKey::levelClear);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(ribbon->sprite, nullptr) << "painted when first shown, not when the screen is built";
    banner->gameObject().SetActive(true);
    banner->PlayStart(1.1f);
    EXPECT_EQ(ribbon->sprite, LevelArt::Ribbon(words, Core::instance->localizationManager->GetFont()))
        << "the ribbon carries the words of " << l.code;
    Frames(60);
    Engine::Image img = Shot(std::string("level_clear_") + l.code);
    // The ribbon's rectangle on the screen.
    const Engine::Camera* cam = manager->_camera;
    Engine::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f}) {
        const Engine::Vec3 w = ribbonT->TransformPoint({x * ribbon->size.x, y * ribbon->size.y, 0});
        const Engine::Vec3 p = cam->WorldToScreenPoint(w);
        lo = glm::min(lo, Engine::Vec2(p.x, p.y));
        hi = glm::max(hi, Engine::Vec2(p.x, p.y));
      }
    Box box{int(lo.x), int(lo.y), int(hi.x), int(hi.y)};
    ASSERT_TRUE(box.Inside(img)) << "the banner is off screen";
    EXPECT_GT(box.width(), img.width / 2) << "the banner spans most of the screen";
    auto red = [](const Engine::Color& c) { return c.r > 0.7f && c.g < 0.45f && c.b < 0.5f; };
    EXPECT_GT(box.Share(img, red, 0.25f, 0.75f), 0.25f) << "the plate";
    EXPECT_GT(box.Share(img, White, 0.3f, 0.7f), 0.05f) << "the words";
  }
}

// The first level's lesson: a painted hand (not a glyph) starts on the first car, slides along
// its route to the spot leaving a trail, and the caption in the player's language sits clear of
// the car, the spot and the instruction panel.
TEST_F(Looks, DrawingTutorialInEachLanguage) {
  SKIP_WITHOUT_GL();
  for (const Language& l : kLanguages) {
    SCOPED_TRACE(l.code);
    Relaunch(l.lang);
    DrawingTutorial* tutorial = manager->_tutorial->GetComponent<DrawingTutorial>();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->_handImage->sprite, LevelArt::Hand());
    EXPECT_EQ(tutorial->_captionText->text(), Localised(Localization::LocalizationKey::gameTutorial));
    // As on a first launch with the instruction on.
    tutorial->ShowFirstLine(true, 0);
    Instruction* instruction =
        Engine::Resources::Instantiate("Prefabs/Instruction", Front())->GetComponent<Instruction>();
    instruction->ShowImmediate();
    Frames(1);
    std::vector<Engine::Vec2> route;
    DrawingTutorial::Box car, goal;
    ASSERT_TRUE(tutorial->Measure(route, car, goal));
    ASSERT_GE(route.size(), 2u);
    auto inside = [](const DrawingTutorial::Box& b, Engine::Vec2 p) {
      return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y;
    };
    auto hand = [&] { return Engine::GetRectTransform(tutorial->_hand->gameObject()).anchoredPosition(); };
    EXPECT_TRUE(inside(car, hand())) << "the lesson starts on the car";
    // Over one lesson the hand gets nearer the spot step by step and arrives on it.
    float nearest = glm::length(hand() - goal.centre()), last = nearest;
    bool arrived = false, trail = false;
    const int frames = int(tutorial->cycle() * 60) - 3;  // one lesson, not the start of the next
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      const float d = glm::length(hand() - goal.centre());
      EXPECT_LE(d, last + 45) << "the hand goes back at frame " << i;  // the lift at the end moves it up a little
      last = d;
      nearest = std::min(nearest, d);
      arrived = arrived || inside(goal, hand());
      trail = trail || tutorial->_trail.front()->gameObject().activeSelf();
      if (i == int(tutorial->_press * 60 + tutorial->_slide * 30)) Shot(std::string("tutorial_") + l.code);
    }
    EXPECT_TRUE(arrived) << "the hand reaches the spot";
    EXPECT_TRUE(trail) << "a line is drawn behind the hand";
    // The caption covers neither the car, nor the spot, nor the instruction.
    const Engine::Vec2 c = Engine::GetRectTransform(tutorial->_caption->gameObject()).anchoredPosition();
    const Engine::Vec2 half = tutorial->_caption->sizeDelta() * 0.5f;
    const DrawingTutorial::Box caption{c - half, c + half};
    EXPECT_FALSE(caption.Overlaps(car)) << "over the car";
    EXPECT_FALSE(caption.Overlaps(goal)) << "over the spot";
    const Box cap = ScreenBox(*tutorial->_captionText);
    const Box inst = ScreenBox(*instruction->_root->GetComponentInChildren<Engine::UI::Image>());
    const bool apart = cap.x1 <= inst.x0 || inst.x1 <= cap.x0 || cap.y1 <= inst.y0 || inst.y1 <= cap.y0;
    EXPECT_TRUE(apart) << "over the instruction";
    // The lesson ends with the first drag.
    Engine::PointerEventData e;
    manager->OnEndDrag(e);
    EXPECT_FALSE(manager->_tutorial->activeSelf());
  }
}

// With the instruction switched off (its default), the first level still shows the hand
// drawing the first line: once, without words, and only once the level is there to draw on.
TEST_F(Looks, WithoutTheInstructionTheHandDrawsTheFirstLineOnceWithoutWords) {
  ASSERT_EQ(Common::user().levelCompleteCount(), 0);
  DrawingTutorial* tutorial = manager->_tutorial->GetComponent<DrawingTutorial>();
  ASSERT_NE(tutorial, nullptr);
  ASSERT_TRUE(manager->_tutorial->activeSelf()) << "no lesson on the first level";
  EXPECT_EQ(tutorial->lesson(), DrawingTutorial::Lesson::FirstLine);
  EXPECT_FALSE(tutorial->captionShown());
  EXPECT_FALSE(tutorial->_caption->gameObject().activeInHierarchy());
  Frames(int(tutorial->_press * 60 + tutorial->_slide * 30));
  EXPECT_TRUE(tutorial->_hand->gameObject().activeInHierarchy());
  EXPECT_TRUE(tutorial->_trail.front()->gameObject().activeInHierarchy()) << "no line behind the hand";
  if (Engine::Renderer::Acquire()) Shot("tutorial_hand_only");
  Frames(int(tutorial->lessonSeconds() * 60) + 5);
  EXPECT_FALSE(manager->_tutorial->activeSelf()) << "the lesson plays once";
}

// The first level of the bundle where lines cross (entry 4) teaches the replay: once a car has
// parked and another still has no line, the hand draws that line and every car's dot runs from
// its start at once. The earlier levels do not, and the lesson comes once per player.
TEST_F(Looks, TheFirstLevelWhereLinesCrossTeachesTheReplayWithAHand) {
  for (int i = 0; i < 4; ++i) {
    // As a level picked in the level selection.
    manager->Prepare(i, true);
    manager->GameStart();
    for (int f = 0; f < 600 && manager->state() != ILevelOwner::State::Game; ++f) app->Frame();
    ASSERT_EQ(manager->state(), ILevelOwner::State::Game) << "entry " << i + 1;
    ASSERT_NE(manager->level(), nullptr);
    EXPECT_EQ(DrawingTutorial::ReplayMatters(*manager->level()), i == 3) << "entry " << i + 1;
  }
  Level* level = manager->level();
  manager->_tutorial->SetActive(false);
  Frames(30);
  EXPECT_FALSE(manager->_tutorial->activeSelf()) << "no lesson before any car parked";
  // The player draws the first car's hint line with one finger; it drives and parks.
  Car* first = level->cars().front();
  const Level::HintLine* line = nullptr;
  for (const Level::HintLine& h : level->_hintLines) {
    const Engine::Vec3 from = level->transform().InverseTransformPoint(first->transform().position());
    if (glm::length(Engine::Vec2(h.points.front().x - from.x, h.points.front().y - from.z)) < 1.5f) line = &h;
  }
  ASSERT_NE(line, nullptr);
  auto& ev = app->events();
  auto world = [&](Engine::Vec2 p) { return level->transform().TransformPoint({p.x, 0, p.y}); };
  ev.InjectPointerDownAtWorld(0, first->transform().position());
  app->Frame();
  for (size_t i = 1; i < line->points.size(); ++i)
    for (int k = 1; k <= 8; ++k) {
      ev.InjectPointerMoveAtWorld(0, world(glm::mix(line->points[i - 1], line->points[i], float(k) / 8)));
      app->Frame();
    }
  ev.InjectPointerUpAtWorld(0, world(line->points.back()));
  app->Frame();
  EXPECT_FALSE(manager->_tutorial->activeSelf()) << "a lesson while the car drives";
  ASSERT_TRUE([&] {
    for (int f = 0; f < 600; ++f) {
      if (manager->_tutorial->activeSelf()) return true;
      app->Frame();
    }
    return false;
  }()) << "no replay lesson once the car parked";
  EXPECT_TRUE(first->vehicle()->IsRunComplete() && first->isArrivedRoute);
  DrawingTutorial* tutorial = manager->_tutorial->GetComponent<DrawingTutorial>();
  EXPECT_EQ(tutorial->lesson(), DrawingTutorial::Lesson::Replay);
  ASSERT_NE(tutorial->taughtCar(), nullptr);
  EXPECT_NE(tutorial->taughtCar(), first);
  EXPECT_FALSE(tutorial->taughtCar()->vehicle()->HasRoute());
  EXPECT_FALSE(tutorial->_caption->gameObject().activeInHierarchy()) << "words in a lesson without words";
  EXPECT_TRUE(app->prefs().HasKey(DrawingTutorial::kReplayLessonPrefKey));
  // The hand draws the line, then every car's dot runs, the parked car's from its start.
  Frames(int(tutorial->_press * 60 + tutorial->_slide * 30));
  EXPECT_TRUE(tutorial->_hand->gameObject().activeInHierarchy());
  Frames(int((tutorial->cycle() - tutorial->_press - tutorial->_slide * 0.5f) * 60) + int(tutorial->_replayRun * 30));
  int dots = 0;
  for (Engine::UI::Image* g : tutorial->_ghosts) dots += g->transform().parent()->gameObject().activeInHierarchy();
  EXPECT_EQ(dots, 2) << "one dot per car with a line";
  EXPECT_TRUE(tutorial->_rewind->gameObject().activeInHierarchy());
  if (Engine::Renderer::Acquire()) Shot("tutorial_replay");
  // A drawn line ends it; it does not come back on this level or the next run.
  Engine::PointerEventData e;
  manager->OnEndDrag(e);
  EXPECT_FALSE(manager->_tutorial->activeSelf());
  Frames(60);
  EXPECT_FALSE(manager->_tutorial->activeSelf());
}

}  // namespace
