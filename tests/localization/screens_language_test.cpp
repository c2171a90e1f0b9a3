// Every screen speaks the player's language: in Japanese and Chinese no label of the login
// bonus, the daily missions, the consent dialog, the store's review sheet, the house ads or the
// ad service's way-out button is left in English.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "play/play_screen_prefabs.h"
#include "play/result_ui.h"
#include "play/title.h"
#include "rewards/login_bonus.h"
#include "presentation/localization_key.h"
#include "presentation/localization_manager.h"
#include "sdk/ads/house_ad_view.h"
#include "sdk/ads/local_ad_network.h"
#include "sdk/review/review_dialog.h"
#include "services/ad_service.h"
#include "services/gdpr_dialog.h"
#include "services/service_prefabs.h"
#include "tests/support/booted_core.h"

using namespace Bayline;
using Engine::SystemLanguage;

namespace {

// Words of Latin letters a label may keep in any language: the game's name, and the "OK" and
// "P" every language writes so.
const std::set<std::string> kEverywhere = {"BAY", "LINE", "Bay", "Line", "OK", "P"};

// The first run of two or more Latin letters that is not allowed, or "".
std::string EnglishWord(const std::string& text) {
  std::string word;
  auto check = [&]() -> std::string {
    std::string w = word;
    word.clear();
    return w.size() >= 2 && !kEverywhere.count(w) ? w : "";
  };
  for (char c : text) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word.push_back(c);
    } else if (std::string w = check(); !w.empty()) {
      return w;
    }
  }
  return check();
}

struct Screen {
  std::string name;
  Engine::Object* root;
};

class ScreensInTheLanguage : public ::testing::TestWithParam<SystemLanguage> {
 protected:
  void SetUp() override {
    Engine::Platform::OverrideLanguage(GetParam());
    ASSERT_NE(game.Boot(5), nullptr);
    RegisterPlayScreenPrefabs();
    canvas = Engine::Object::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
  }
  void TearDown() override {
    game.Shutdown();
    Engine::Platform::OverrideLanguage(SystemLanguage::Unknown);
  }
  std::vector<Screen> BuildScreens() {
    std::vector<Screen> screens;
    Engine::Transform* c = &canvas->transform();
    // The login bonus: the calendar's days and their claim, and the popup's new car.
    Engine::Object* title = Engine::Resources::Instantiate("Prefabs/Title", c);
    auto* t = title->GetComponent<Title>();
    for (int i = 0; i < int(t->_loginBonusItems.size()); ++i)
      t->_loginBonusItems[size_t(i)]->Init(t, i + 1, i == 2, false, 10);
    screens.push_back({"title", title});
    // The results' daily missions.
    Engine::Object* results = Engine::Resources::Instantiate("Prefabs/ResultUi", c);
    auto* r = results->GetComponent<ResultUi>();
    r->Init();
    r->StartRoutine(r->CoShow());
    game.app->Frame();
    screens.push_back({"daily missions", results});
    // The consent dialog.
    screens.push_back({"consent", Engine::Resources::Instantiate("Quillon/Prefabs/GdprDialog", c)});
    // The store's review sheet.
    sheet = Quillon::MakeReviewSheet();
    sheet->Open([] {});
    screens.push_back({"review sheet", &sheet->dialog()->gameObject()});
    // The house ads and banner, as the ad service builds them, and its way-out button.
    auto parts = Quillon::HyperCasual::BuildAdService(c, nullptr);
    const Sdk::HouseAdTexts texts = parts.network->houseAdTexts();
    for (auto kind : {Sdk::HouseAdKind::Interstitial, Sdk::HouseAdKind::Rewarded}) {
      // The interstitial as shown without consent: it says it is not personalised.
      ads.push_back(std::make_unique<Sdk::HouseAdView>(c, kind, [] {}, texts, kind == Sdk::HouseAdKind::Rewarded));
      ads.back()->SetCountdown(3, 0.5f);
      screens.push_back({"house ad", ads.back()->root()});
    }
    ads.back()->SetRewardEarned();
    banner = std::make_unique<Sdk::HouseBannerView>(c, texts);
    banner->SetVisible(true);
    screens.push_back({"banner", banner->root()});
    Engine::Object& next = parts.service->emergencyNextButton->gameObject();
    next.SetActive(true);
    screens.push_back({"next button", &next});
    return screens;
  }

  TestSupport::BootedCore game{"bl-lang"};
  Engine::Object* canvas = nullptr;
  std::shared_ptr<Sdk::ReviewDialogScreen> sheet;
  std::vector<std::unique_ptr<Sdk::HouseAdView>> ads;
  std::unique_ptr<Sdk::HouseBannerView> banner;
};

TEST_P(ScreensInTheLanguage, NoLabelIsLeftInEnglish) {
  int labels = 0;
  for (const Screen& s : BuildScreens()) {
    ASSERT_NE(s.root, nullptr) << s.name;
    for (Engine::UI::Text* text : s.root->GetComponentsInChildren<Engine::UI::Text>(true)) {
      ++labels;
      // The consent message names the product where it says ${APP_NAME}, as the dialog opens.
      std::string shown = text->text();
      for (size_t at = shown.find("${APP_NAME}"); at != std::string::npos; at = shown.find("${APP_NAME}"))
        shown.erase(at, 11);
      EXPECT_EQ(EnglishWord(shown), "") << s.name << ": " << text->gameObject().name() << " \""
                                               << text->text() << "\"";
    }
  }
  EXPECT_GT(labels, 40);
}

INSTANTIATE_TEST_SUITE_P(JapaneseAndChinese, ScreensInTheLanguage,
                         ::testing::Values(SystemLanguage::Japanese, SystemLanguage::ChineseSimplified));

// In English the same screens read as before, and the placeholders are filled.
TEST(ScreensInEnglish, TheTextsAreTheTablesWithTheirPlaceholdersFilled) {
  Engine::Platform::OverrideLanguage(SystemLanguage::English);
  using Key = Localization::LocalizationKey;
  EXPECT_EQ(Localization::FormatText(Localization::LocalText(Key::loginBonusDay, ""), {"4"}), "Day 4");
  EXPECT_EQ(Localization::FormatText(Localization::LocalText(Key::resultMissionPark, ""), {"2", "15"}),
            "Park Cars (2/15)");
  Engine::Platform::OverrideLanguage(SystemLanguage::Japanese);
  EXPECT_EQ(Localization::FormatText(Localization::LocalText(Key::houseAdCloseIn, ""), {"3"}), "あと3秒で閉じられます");
  Engine::Platform::OverrideLanguage(SystemLanguage::Unknown);
}

}  // namespace
