#pragma once
// The keys of the screen texts; each names a line of the text tables in Localization/.
#include <cstdint>
#include <string>

namespace Bayline::Localization {

struct LocalizationKey {
  static constexpr const char* coinRefuse = "coin_refuse";
  static constexpr const char* coinAccept = "coin_accept";
  static constexpr const char* pointRewardRefuse = "point_reward_refuse";
  static constexpr const char* pointRewardHeader = "point_reward_header";
  static constexpr const char* pointRewardAccept = "point_reward_accept";
  static constexpr const char* pointRewardFooter = "point_reward_footer";
  static constexpr const char* skinSurpriseReward = "skin_surprise_reward";
  static constexpr const char* skinUnlock = "skin_unlock";
  static constexpr const char* skinHeader = "skin_header";
  static constexpr const char* skinKeyReward = "skin_key_reward";
  static constexpr const char* skinUnlocking = "skin_unlocking";
  static constexpr const char* gameUndo = "game_undo";
  static constexpr const char* gameSkip = "game_skip";
  static constexpr const char* gameHint = "game_hint";
  static constexpr const char* gameGuidance = "game_guidance";
  static constexpr const char* reviewRefuse = "review_refuse";
  static constexpr const char* reviewQuestion = "review_question";
  static constexpr const char* reviewRequest = "review_request";
  static constexpr const char* reviewSubmit = "review_submit";
  static constexpr const char* reviewProceed = "review_proceed";
  static constexpr const char* surpriseRewardHeader = "surprise_reward_header";
  static constexpr const char* surpriseRewardProceed = "surprise_reward_proceed";
  static constexpr const char* surpriseRewardRefuse = "surprise_reward_refuse";
  static constexpr const char* surpriseRewardAccept = "surprise_reward_accept";
  static constexpr const char* kerRewardHeader = "ker_reward_header";
  static constexpr const char* kerRewardRefuse = "ker_reward_refuse";
  static constexpr const char* kerRewardAccept = "ker_reward_accept";
  static constexpr const char* kerRewardTopPrize = "ker_reward_top_prize";
  static constexpr const char* titleSkin = "title_skin";
  static constexpr const char* tapToNext = "tap_to_next";
  static constexpr const char* bossAccept = "boss_accept";
  /// The play screen's level number; "{0}" is the number.
  static constexpr const char* levelNumber = "level_number";

  static constexpr const char* skinTabCoin = "skin_tab_coin";
  static constexpr const char* skinTabRare = "skin_tab_rare";
  static constexpr const char* skinTabSurprise = "skin_tab_surprise";
  static constexpr const char* skinTabKey = "skin_tab_key";
  static constexpr const char* skinSurpriseHint = "skin_surprise_hint";
  static constexpr const char* skinKeyHint = "skin_key_hint";
  static constexpr const char* skinClose = "skin_close";
  static constexpr const char* skinLevels = "skin_levels";

  static constexpr const char* titleTapToPlay = "title_tap_to_play";
  static constexpr const char* titleLoginBonus = "title_login_bonus";
  static constexpr const char* challengeHeader = "challenge_header";
  static constexpr const char* resultDailyMissions = "result_daily_missions";
  /// The daily missions of the results ("{0}/{1}": done and goal).
  static constexpr const char* resultMissionLevels = "result_mission_levels";
  static constexpr const char* resultMissionPark = "result_mission_park";
  static constexpr const char* resultMissionCoins = "result_mission_coins";
  /// The consent dialog ("${APP_NAME}": the product's name).
  static constexpr const char* consentTitle = "consent_title";
  static constexpr const char* consentMessage = "consent_message";
  static constexpr const char* consentPolicy = "consent_policy";
  static constexpr const char* consentAccept = "consent_accept";
  static constexpr const char* consentDecline = "consent_decline";
  /// The store's review sheet ("{0}": the game's name).
  static constexpr const char* storeReviewTitle = "store_review_title";
  static constexpr const char* storeReviewPrompt = "store_review_prompt";
  static constexpr const char* storeReviewNotNow = "store_review_not_now";
  static constexpr const char* storeReviewSubmit = "store_review_submit";
  /// The house ads ("{0}": seconds) and the ad service's way-out button.
  static constexpr const char* adTag = "ad_tag";
  static constexpr const char* houseAdSubtitle = "house_ad_subtitle";
  static constexpr const char* houseAdPlayFree = "house_ad_play_free";
  static constexpr const char* houseAdWatchToWin = "house_ad_watch_to_win";
  static constexpr const char* houseAdCloseIn = "house_ad_close_in";
  static constexpr const char* houseAdRewardIn = "house_ad_reward_in";
  static constexpr const char* houseAdRewardEarned = "house_ad_reward_earned";
  static constexpr const char* houseAdTagline = "house_ad_tagline";
  static constexpr const char* houseAdNotPersonalised = "house_ad_not_personalised";
  static constexpr const char* adNext = "ad_next";
  /// Saving has stopped working (a full device, a data folder that cannot be written).
  static constexpr const char* saveFailed = "save_failed";

  /// The banner over a cleared level.
  static constexpr const char* levelClear = "level_clear";
  /// The first level's drawing lesson, next to the moving hand.
  static constexpr const char* gameTutorial = "game_tutorial";
  /// A coin prize; "{0}" is the amount.
  static constexpr const char* surpriseRewardCoins = "surprise_reward_coins";
  /// A car prize whose skin has no name in the tables.
  static constexpr const char* surpriseRewardNewCar = "surprise_reward_new_car";
  /// The names of the surprise skins, by skin id (SkinName).
  static constexpr const char* skinName30001 = "skin_name_30001";
  static constexpr const char* skinName30002 = "skin_name_30002";
  static constexpr const char* skinName30003 = "skin_name_30003";
  static constexpr const char* skinName30004 = "skin_name_30004";
  static constexpr const char* skinName30005 = "skin_name_30005";
  static constexpr const char* skinName30006 = "skin_name_30006";
  /// The key of a car skin's name: "skin_name_" + id.
  static std::string SkinName(int32_t skinId) { return "skin_name_" + std::to_string(skinId); }
  /// A login bonus tile's day; "{0}" is the day number.
  static constexpr const char* loginBonusDay = "login_bonus_day";
  static constexpr const char* loginBonusClaim = "login_bonus_claim";
  static constexpr const char* loginBonusNewCar = "login_bonus_new_car";

  /// The level selection's line length ("{0}" is the length in metres) and its marks.
  static constexpr const char* levelSelectLength = "level_select_length";
  static constexpr const char* levelSelectNew = "level_select_new";
  static constexpr const char* levelSelectSkipped = "level_select_skipped";
  static constexpr const char* levelSelectChallenge = "level_select_challenge";

  /// Every key above, in this order (tools and the table checks walk them).
  static constexpr const char* all[] = {
      coinRefuse,         coinAccept,        pointRewardRefuse,     pointRewardHeader,    pointRewardAccept,
      pointRewardFooter,  skinSurpriseReward, skinUnlock,           skinHeader,           skinKeyReward,
      skinUnlocking,      gameUndo,          gameSkip,              gameHint,             gameGuidance,
      reviewRefuse,       reviewQuestion,    reviewRequest,         reviewSubmit,         reviewProceed,
      surpriseRewardHeader, surpriseRewardProceed, surpriseRewardRefuse, surpriseRewardAccept, kerRewardHeader,
      kerRewardRefuse,    kerRewardAccept,   kerRewardTopPrize,     titleSkin,            tapToNext,
      bossAccept,         levelNumber,
      skinTabCoin, skinTabRare, skinTabSurprise, skinTabKey, skinSurpriseHint, skinKeyHint, skinClose, skinLevels,
      resultMissionLevels, resultMissionPark, resultMissionCoins,
      consentTitle, consentMessage, consentPolicy, consentAccept, consentDecline,
      storeReviewTitle, storeReviewPrompt, storeReviewNotNow, storeReviewSubmit,
      adTag, houseAdSubtitle, houseAdPlayFree, houseAdWatchToWin, houseAdCloseIn, houseAdRewardIn,
      houseAdRewardEarned, houseAdTagline, houseAdNotPersonalised, adNext,
      titleTapToPlay, titleLoginBonus, challengeHeader, resultDailyMissions, saveFailed,
      loginBonusDay, loginBonusClaim, loginBonusNewCar,
      levelClear, gameTutorial, surpriseRewardCoins, surpriseRewardNewCar,
      skinName30001, skinName30002, skinName30003, skinName30004, skinName30005, skinName30006,
      levelSelectLength, levelSelectNew, levelSelectSkipped, levelSelectChallenge,
  };
};

}  // namespace Bayline::Localization
