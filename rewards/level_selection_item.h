#pragma once
// One cell of the level selection: a finished level's thumbnail, number, line length and stars;
// the next new level with its "new" mark; a skipped level with its mark; a locked level greyed
// out behind a question mark. The selection keeps a fixed ring of these and sets each up again
// for whichever level scrolls into it, so every setter writes only what differs and allocates
// nothing once the labels' storage has grown to their longest text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core.h"
#include "engine/input.h"
#include "engine/render.h"

namespace Engine {
class RectTransform;
namespace UI {
class Image;
class RawImage;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Bayline::Data {
struct LevelResultItem;
}

namespace Bayline::Rewards {

class LevelSelection;

/// A star with an on and an off picture; the image takes the picture's own size.
class Star {
 public:
  Engine::SpritePtr _offSprite;
  Engine::SpritePtr _onSprite;
  Engine::UI::Image* _image = nullptr;

  /// Shows the image with the on or off picture, resized to that picture when it changes.
  void Show(bool on);
  void Hide();
};

class LevelSelectionItem : public Engine::Component,
                           public Engine::IPointerDownHandler,
                           public Engine::IPointerUpHandler,
                           public Engine::IPointerClickHandler {
 public:
  static constexpr int32_t kEmpty = 2147483647;
  /// The length label's size and colour; a three-star run is written larger, in red.
  static constexpr int kLengthFontSize = 25;
  static constexpr int kLengthFontSizeThreeStars = 28;
  static constexpr Engine::Color kLengthColor{0, 0, 0, 1};
  static constexpr Engine::Color kLengthColorThreeStars{0.8f, 0, 0, 1};

  // Set by the item template. Those marked optional may be null or empty.
  Engine::UI::RawImage* _thumbnail = nullptr;
  Engine::UI::Image* _thumbnailLoading = nullptr;  // the spinner; enabled while a picture is wanted
  Engine::Object* _emptyGrayScreen = nullptr;
  Engine::Object* _emptyQuestionMark = nullptr;     // optional
  Engine::RectTransform* _rectTransform = nullptr;  // its size gives the row pitch and column offset
  Engine::Object* _newText = nullptr;               // the "new" mark
  Engine::UI::Text* _lengthText = nullptr;
  std::vector<Engine::UI::Image*> _starImages;      // optional: tinted white (earned) or black
  std::vector<Star> _stars;                         // optional: on and off pictures
  Engine::UI::Text* _indexText = nullptr;
  Engine::Object* _skippedText = nullptr;           // optional
  bool _noIndexPrefix = false;                      // the number alone, without "Level"
  Engine::Object* _challengeLabel = nullptr;        // optional
  Engine::Object* _challengePlayLabel = nullptr;    // optional
  Engine::Color _emptyThumbnailColor{0.78f, 0.8f, 0.85f, 1};
  /// The thumbnail's box: a picture is cropped to fill it, keeping its proportions.
  Engine::Vec2 _thumbnailBox{1, 1};

  void Init(LevelSelection* parent);
  void Reset();
  void SetBase(int32_t levelIndex, bool isChallenge);
  void SetLatest(int32_t levelIndex, bool isChallenge);
  void SetSkipped(int32_t levelIndex, bool isChallenge);
  void Set(int32_t levelIndex, bool isChallenge, const Data::LevelResultItem& result);
  void SetThumbnail(const Engine::TexturePtr& texture);
  /// Not empty and still waiting for its picture.
  bool NeedThumbnail() const;
  bool Empty() const { return _levelIndex == kEmpty; }
  int32_t GetLevelIndex() const { return _levelIndex; }
  float GetHeight() const;
  float GetWidth() const;
  /// "Level 12" (or "12" without the prefix) for level index 11, written into `out`.
  void MakeIndexText(int32_t levelIndex, std::string& out) const;
  /// Turns the spinner and places the widget.
  void ManualUpdate(float loadingRotation, const Engine::Vec2& anchoredPosition);

  /// Stars a finished run earns: one for every pick-up taken, one for a line shorter than 1.5
  /// hint lengths, one for a line shorter than 1.05 hint lengths.
  static int CountStars(const Data::LevelResultItem& result);

  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void OnPointerUp(Engine::PointerEventData& eventData) override;
  void OnPointerClick(Engine::PointerEventData& eventData) override;

  // Read by tests.
  int stars() const { return _starCount; }
  const Engine::TexturePtr& thumbnailTexture() const;

 private:
  void SetLength(std::string_view text, int fontSize, const Engine::Color& color);
  void SetStars(int count);

  LevelSelection* _parent = nullptr;
  int32_t _levelIndex = kEmpty;
  int _starCount = -1;  // -1: hidden
  std::string _scratch;
};

}  // namespace Bayline::Rewards
