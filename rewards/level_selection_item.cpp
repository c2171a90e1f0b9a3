/*
 * Turns one widget of the scrolling level list into the picture of a level: number, run length,
 * stars and thumbnail, or a greyed question mark when it has none. The list calls Reset, SetLatest
 * or Set whenever the widget takes another level, and the last two build on SetBase, which first
 * clears what the previous level left behind. The spinner's enabled flag doubles as the request
 * for a picture: Set raises it, the list polls NeedThumbnail each frame, and SetThumbnail lowers
 * it. Presses and clicks go back to the list.
 */
#include "rewards/level_selection_item.h"

#include <algorithm>
#include <charconv>

#include "data/level_result.h"
#include "engine/ui.h"
#include "rewards/level_selection.h"

namespace Bayline::Rewards {

namespace {

constexpr Engine::Color kWhite{1, 1, 1, 1};
constexpr Engine::Color kBlack{0, 0, 0, 1};

void SetActive(Engine::Object* o, bool active) {
  if (o && o->activeSelf() != active) o->SetActive(active);
}
void SetActive(Engine::Component* c, bool active) {
  if (c) SetActive(&c->gameObject(), active);
}

// Writes `format` with its "{0}" replaced by `value` into `out`, reusing out's storage.
void Format(std::string& out, std::string_view format, std::string_view value) {
  // Neither view may point into `out`, which is emptied before they are read.
  out.clear();
  const size_t at = format.find("{0}");
  // A format without the placeholder is shown as it stands and the value is dropped.
  if (at == std::string_view::npos) {
    out.append(format);
    return;
  }
  out.append(format.substr(0, at));
  out.append(value);
  out.append(format.substr(at + 3));
}

}  // namespace

// --- Star ------------------------------------------------------------------------------------

void Star::Show(bool on) {
  if (!_image) return;
  if (!_image->enabled()) _image->SetEnabled(true);
  const Engine::SpritePtr& want = on ? _onSprite : _offSprite;
  // A missing sprite leaves the present one in place.
  if (want && _image->sprite != want) {
    _image->sprite = want;
    _image->SetNativeSize();
  }
}

void Star::Hide() {
  if (_image && _image->enabled()) _image->SetEnabled(false);
}

// --- LevelSelectionItem ----------------------------------------------------------------------

void LevelSelectionItem::Init(LevelSelection* parent) {
  _parent = parent;
  _scratch.reserve(64);
}

void LevelSelectionItem::Reset() {
  // The list's Layout calls SetItem again each frame on a widget that reports Empty().
  _levelIndex = kEmpty;
  SetActive(_indexText, false);
  SetActive(_newText, false);
  SetActive(_lengthText, false);
  SetActive(_emptyGrayScreen, true);
  SetActive(_emptyQuestionMark, true);
  if (_thumbnail) {
    // Lets go of the picture, so a recycled widget doesn't hold on to one the list's cache has
    // evicted.
    if (_thumbnail->texture) _thumbnail->texture.reset();
    _thumbnail->color = _emptyThumbnailColor;
  }
  SetActive(_skippedText, false);
  SetActive(_challengeLabel, false);
  SetActive(_challengePlayLabel, false);
  SetStars(-1);
  if (_thumbnailLoading && _thumbnailLoading->enabled()) _thumbnailLoading->SetEnabled(false);
}

// Callers switch on their own extras after this call, since it turns them all off.
void LevelSelectionItem::SetBase(int32_t levelIndex, bool isChallenge) {
  _levelIndex = levelIndex;
  if (_thumbnail) {
    _thumbnail->color = kWhite;
    if (_thumbnail->texture) _thumbnail->texture.reset();
  }
  SetActive(_emptyGrayScreen, false);
  SetActive(_emptyQuestionMark, false);
  if (_parent) {
    Format(_scratch, _parent->texts().length, "--");
    SetLength(_scratch, kLengthFontSize, kLengthColor);
  }
  SetActive(_lengthText, true);
  if (_indexText) {
    MakeIndexText(levelIndex, _scratch);
    _indexText->SetTextIfChanged(_scratch);
  }
  SetActive(_newText, false);
  SetActive(_indexText, true);
  if (_thumbnailLoading && _thumbnailLoading->enabled()) _thumbnailLoading->SetEnabled(false);
  SetStars(-1);
  SetActive(_skippedText, false);
  SetActive(_challengeLabel, isChallenge);
  SetActive(_challengePlayLabel, false);
}

void LevelSelectionItem::MakeIndexText(int32_t levelIndex, std::string& out) const {
  char number[16];
  // Levels count from 1 on screen, so index 0 reads "1". Widening to 64 bits keeps the addition
  // from overflowing at the largest index.
  const auto end = std::to_chars(number, number + sizeof number, int64_t(levelIndex) + 1).ptr;
  const std::string_view value(number, size_t(end - number));
  if (_noIndexPrefix || !_parent) {
    out.assign(value);
    return;
  }
  Format(out, _parent->texts().index, value);
}

// The spinner stays off after SetBase, so no thumbnail is requested for this state.
void LevelSelectionItem::SetLatest(int32_t levelIndex, bool isChallenge) {
  SetBase(levelIndex, isChallenge);
  SetActive(_emptyQuestionMark, true);
  if (_thumbnail) _thumbnail->color = _emptyThumbnailColor;
  SetActive(_newText, true);
}

void LevelSelectionItem::SetSkipped(int32_t levelIndex, bool isChallenge) {
  SetBase(levelIndex, isChallenge);
  if (_thumbnailLoading && !_thumbnailLoading->enabled()) _thumbnailLoading->SetEnabled(true);
  if (_skippedText) SetActive(_skippedText, true);
  else if (isChallenge) SetActive(_challengePlayLabel, true);
}

int LevelSelectionItem::CountStars(const Data::LevelResultItem& result) {
  const float run = result.runLength(), hint = result.hintRunLength();
  return (result.itemCompleted ? 1 : 0) + (run < hint * 1.5f ? 1 : 0) + (run < hint * 1.05f ? 1 : 0);
}

void LevelSelectionItem::Set(int32_t levelIndex, bool isChallenge, const Data::LevelResultItem& result) {
  if (result.IsSkipped()) {
    SetSkipped(levelIndex, isChallenge);
    return;
  }
  SetBase(levelIndex, isChallenge);
  // Has to follow SetBase, which switches the spinner off; without it the picture would never be
  // loaded.
  if (_thumbnailLoading && !_thumbnailLoading->enabled()) _thumbnailLoading->SetEnabled(true);
  // Metres with one decimal, rounded half away from zero from the stored centimetres, so the
  // figure does not depend on how a float prints.
  const int64_t cm = result.runLengthCm;
  // 1234 cm gives 123 and prints "12.3"; 1235 gives 124, "12.4"; -1235 gives -124, "-12.4".
  const int64_t tenths = cm >= 0 ? (cm + 5) / 10 : -((-cm + 5) / 10);
  char number[32];
  char* p = number;
  // The sign is written apart because the whole part may be zero: -50 cm must read "-0.5".
  if (tenths < 0) *p++ = '-';
  const int64_t magnitude = tenths < 0 ? -tenths : tenths;
  // The two bytes held back are for the point and the decimal digit.
  p = std::to_chars(p, number + sizeof number - 2, magnitude / 10).ptr;
  *p++ = '.';
  *p++ = char('0' + magnitude % 10);
  const int stars = CountStars(result);
  if (_parent) {
    Format(_scratch, _parent->texts().length, std::string_view(number, size_t(p - number)));
    if (stars >= 3) SetLength(_scratch, kLengthFontSizeThreeStars, kLengthColorThreeStars);
    else SetLength(_scratch, kLengthFontSize, kLengthColor);
  }
  SetStars(stars);
}

void LevelSelectionItem::SetLength(std::string_view text, int fontSize, const Engine::Color& color) {
  if (!_lengthText) return;
  _lengthText->SetTextIfChanged(text);
  // Size and colour are set even when the text is unchanged, as the widget may still wear the
  // three-star look of another level.
  _lengthText->fontSize = fontSize;
  _lengthText->color = color;
}

// -1 hides the stars, while 0 shows them all unlit. Templates may use tinted images,
// sprite-swapping stars or both.
void LevelSelectionItem::SetStars(int count) {
  _starCount = count;
  for (size_t i = 0; i < _starImages.size(); ++i) {
    Engine::UI::Image* image = _starImages[i];
    if (!image) continue;
    const bool shown = count >= 0;
    if (image->enabled() != shown) image->SetEnabled(shown);
    image->color = int(i) < count ? kWhite : kBlack;
  }
  for (size_t i = 0; i < _stars.size(); ++i) {
    if (count < 0) _stars[i].Hide();
    else _stars[i].Show(int(i) < count);
  }
}

void LevelSelectionItem::SetThumbnail(const Engine::TexturePtr& texture) {
  if (_thumbnail) {
    _thumbnail->texture = texture;
    // Cropped to fill the box: the middle of a picture of other proportions.
    if (texture && texture->width() > 0 && texture->height() > 0 && _thumbnailBox.x > 0 && _thumbnailBox.y > 0) {
      const float picture = float(texture->width()) / float(texture->height());
      const float box = _thumbnailBox.x / _thumbnailBox.y;
      if (picture > box) {
        // A 200x100 picture in a square box gives w = 0.5 and shows u from 0.25 to 0.75 at full
        // height.
        const float w = box / picture;
        _thumbnail->uvRect = {(1 - w) * 0.5f, 0, w, 1};
      } else {
        const float h = picture / box;
        _thumbnail->uvRect = {0, (1 - h) * 0.5f, 1, h};
      }
    }
  }
  if (_thumbnailLoading && _thumbnailLoading->enabled()) _thumbnailLoading->SetEnabled(false);
}

const Engine::TexturePtr& LevelSelectionItem::thumbnailTexture() const {
  // Static, so the returned reference stays valid when there is no thumbnail image.
  static const Engine::TexturePtr none;
  return _thumbnail ? _thumbnail->texture : none;
}

bool LevelSelectionItem::NeedThumbnail() const {
  // A template without a spinner never asks for pictures.
  return !Empty() && _thumbnailLoading && _thumbnailLoading->enabled();
}

float LevelSelectionItem::GetHeight() const { return _rectTransform ? _rectTransform->rect().height : 0; }
float LevelSelectionItem::GetWidth() const { return _rectTransform ? _rectTransform->rect().width : 0; }

void LevelSelectionItem::ManualUpdate(float loadingRotation, const Engine::Vec2& anchoredPosition) {
  if (_thumbnailLoading && _thumbnailLoading->enabled())
    _thumbnailLoading->transform().SetLocalEulerAngles({0, 0, loadingRotation});
  if (_rectTransform) _rectTransform->SetAnchoredPosition(anchoredPosition);
}

void LevelSelectionItem::OnPointerDown(Engine::PointerEventData&) {
  // Passed on so that a finger resting on an item brakes the list just as one on the panel does.
  if (_parent) _parent->OnPointerDown();
  if (!Empty()) transform().SetLocalScale({0.95f, 0.95f, 1});
}

void LevelSelectionItem::OnPointerUp(Engine::PointerEventData&) {
  if (_parent) _parent->OnPointerUp();
  // Restored even when empty, since the widget may have been reset between press and release.
  transform().SetLocalScale({1, 1, 1});
}

void LevelSelectionItem::OnPointerClick(Engine::PointerEventData&) {
  if (!Empty() && _parent) _parent->OnClickItem(_levelIndex);
}

}  // namespace Bayline::Rewards
