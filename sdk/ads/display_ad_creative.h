#pragma once
// The house creatives of the local display-ad network: billboard pictures for Bay Line drawn in
// code (a backdrop, little cars and parking spots, a headline, a line of copy, a call to action
// and the "Ad" mark), in English, Japanese or Chinese.
#include <string>

#include "engine/render.h"

namespace Sdk {

struct DisplayCreativeText {
  const char* headline;
  const char* copy;
  const char* action;
};

class DisplayCreatives {
 public:
  /// The designs the network rotates through.
  static constexpr int kCount = 3;
  /// "en", "ja" or "cn" (anything else reads as "en").
  static DisplayCreativeText Text(int design, const std::string& language);
  /// A short name of a design ("title", "skins", "daily").
  static const char* Name(int design);
  /// The picture of a design at `width` x `height` pixels (the ad's aspect ratio).
  static Engine::Image Draw(int design, const std::string& language, int width, int height);
  /// The same as a texture (cached per design, language and size for the run).
  static Engine::TexturePtr Texture(int design, const std::string& language, int width, int height);
};

}  // namespace Sdk
