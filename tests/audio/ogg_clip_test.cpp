// Ogg Vorbis clips, the format the game's effects ship in: what a shipped file decodes to, and
// what happens with files that are not, or no longer, whole Ogg Vorbis streams.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/audio.h"

namespace {

std::vector<uint8_t> Shipped(const std::string& name) {
  std::ifstream in(std::string(BAYLINE_ASSETS_DIR) + "/Sounds/Se/" + name + ".ogg", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The synthesiser writes coin_get as 0.30 s of mono at 44.1 kHz: 13,230 samples, every one of
// them kept by the stream (Vorbis records the exact length).
TEST(OggClip, ShippedEffectDecodesToItsSynthesisedLength) {
  const std::vector<uint8_t> bytes = Shipped("coin_get");
  ASSERT_GT(bytes.size(), 1000u);
  std::string error;
  auto clip = Engine::AudioClip::FromOgg("coin_get", bytes, &error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->frequency(), 44100);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_FLOAT_EQ(clip->length(), 13230.0f / 44100.0f);
  // It converts to the device's format as a WAV clip does.
  EXPECT_TRUE(clip->ConvertTo(48000, AUDIO_S16SYS, 2));
  EXPECT_NEAR(clip->length(), 0.30f, 1e-3f);
}

TEST(OggClip, BrokenStreamsAreRefusedWithAReason) {
  const std::vector<uint8_t> whole = Shipped("level_complete");
  ASSERT_GT(whole.size(), 8000u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"a WAV", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"cut inside the headers", std::vector<uint8_t>(whole.begin(), whole.begin() + 200)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Engine::AudioClip::FromOgg("x", c.bytes, &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Cut in the middle of the audio, or with a damaged page, a file gives what it still holds
  // (or a reason), never more than the whole.
  const auto full = Engine::AudioClip::FromOgg("x", whole, nullptr);
  ASSERT_NE(full, nullptr);
  std::vector<uint8_t> half(whole.begin(), whole.begin() + long(whole.size() / 2));
  std::vector<uint8_t> damaged = whole;
  for (size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i) damaged[i] ^= 0x5A;
  for (const auto* bytes : {&half, &damaged}) {
    std::string error;
    auto clip = Engine::AudioClip::FromOgg("x", *bytes, &error);
    if (clip) EXPECT_LE(clip->length(), full->length());
    else EXPECT_FALSE(error.empty());
  }
}

}  // namespace
