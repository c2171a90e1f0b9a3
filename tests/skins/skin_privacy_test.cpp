// The car collection screen's padlock opens the consent question again; the new answer holds
// for ads and analytics at once and is kept.
#include <gtest/gtest.h>

#include "rewards/reward_scenes.h"
#include "rewards/skin_scene_manager.h"
#include "sdk/ads/local_ad_network.h"
#include "services/ad_service.h"
#include "services/firebase_wrapper.h"
#include "services/gdpr_dialog.h"
#include "services/system_service.h"
#include "skins_fixture.h"

using namespace Bayline;

namespace {
// Follows a change of consent from the skin screen to the services that depend on it. The test
// starts from an accepted answer, opens the screen, taps the padlock and declines in the dialog.
// It then reads the answer back from the hub, Firebase and the ad service's stored value, which
// must all agree.
struct SkinPrivacy : SkinsTest::Screens {};
}  // namespace

TEST_F(SkinPrivacy, ThePadlockChangesTheConsentAnswer) {
  auto* hub = Core::instance->SystemService();
  ASSERT_TRUE(RunUntil([&] { return manager->state() == ILevelOwner::State::Game; }));
  ASSERT_TRUE(RunUntil([&] { return hub->consentSettled(); }));
  // Starting from true makes the false expected later a real change and not a default.
  ASSERT_EQ(hub->consentAnswer(), std::optional<bool>(true)) << "a headless start answers as a tap on accept";

  scene->OnClickSkin();
  SkinSceneManager* skin = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    auto* s = scene->sceneManager() ? scene->sceneManager()->Find<SkinScene>() : nullptr;
    skin = s ? dynamic_cast<SkinSceneManager*>(s->manager) : nullptr;
    return skin && skin->controllable();
  }, 30));
  ASSERT_TRUE(skin->_privacyButton && skin->_privacyButton->activeInHierarchy());

  // Set before the padlock is tapped, or the hub would accept the question by itself and leave no
  // dialog to decline.
  hub->headlessAcceptsConsent = false;  // this time the test answers
  Tap(*skin->_privacyButton);
  ASSERT_TRUE(hub->consentDialogOpen());
  auto* dialog = Core::instance->_canvas->gameObject().GetComponentInChildren<Quillon::HyperCasual::GdprDialog>();
  ASSERT_TRUE(dialog && dialog->declineButton);
  app->RunFrames(20);
  Tap(dialog->declineButton->gameObject());
  app->RunFrames(2);
  EXPECT_FALSE(hub->consentDialogOpen());
  EXPECT_EQ(hub->consentAnswer(), std::optional<bool>(false));
  EXPECT_EQ(hub->Firebase()->consent(), Quillon::FirebaseWrapper::Consent::Denied);
  // The hub holds the service by a more general type; StoredConsent is reached through the
  // concrete class.
  auto* ads = dynamic_cast<Quillon::HyperCasual::AdService*>(hub->adService);
  ASSERT_TRUE(ads);
  EXPECT_EQ(ads->StoredConsent(), std::optional<bool>(false)) << "kept for the next start";
  EXPECT_TRUE(skin->visible()) << "the screen stays open behind the dialog";
}
