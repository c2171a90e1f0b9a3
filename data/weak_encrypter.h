#pragma once
// A light scrambler for files the player should not edit by hand.
//
// File layout: a 4-byte big-endian integrity hash, then the UTF-8 text XOR-ed with the key's
// bytes repeated from the first. The hash runs over the scrambled bytes, so a damaged file is
// caught before anything is unscrambled. This keeps honest players from tinkering; it is not
// cryptography.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/save_error.h"
#include "data/save_data.h"

namespace Quillon {

class WeakEncrypter {
 public:
  using Bytes = std::vector<uint8_t>;

  /// First value of the running hash: the 32-bit FNV offset basis, so that short texts already
  /// spread over the whole word.
  static constexpr uint32_t kInitialHash = 2166136261u;
  /// Multiplier of each hash step: the 32-bit FNV prime (odd, so no input bit is ever shifted
  /// out of reach, and with few set bits, so each step mixes cheaply).
  static constexpr uint32_t kHashMultiplier = 16777619u;

  /// The file bytes for `text`; without a key, the plain UTF-8 bytes (and a warning).
  static Bytes Encrypt(std::string_view text, const std::optional<std::string>& key);
  /// The text, or none when the data is too short, the hash does not match, or anything fails.
  static std::optional<std::string> Decrypt(const Bytes& encrypted, const std::optional<std::string>& key);
  static std::optional<std::string> Decrypt(std::string_view encrypted, const std::optional<std::string>& key);
  /// One hash step: prev * kHashMultiplier + newByte, wrapping at 32 bits.
  static constexpr uint32_t UpdateHash(uint32_t prev, uint8_t newByte) { return prev * kHashMultiplier + newByte; }

  /// Writes Encrypt(text, key) to `path` now, replacing the file atomically.
  static MaybeError Save(std::string_view text, const std::optional<std::string>& key, const std::string& path);
  template <class T>
  static MaybeError Save(const T& obj, const std::optional<std::string>& key, const std::string& path) {
    return Save(std::string_view(Merrow::Stowage::SaveData<>::ToJson(obj)), key, path);
  }

  /// Reads and unscrambles `path`. A missing or unreadable file gives its error, one larger
  /// than `maxBytes` "FileTooLargeError" (unread), a damaged one the error "hash value not
  /// match.". `textOut` is none on any error.
  static MaybeError Load(const std::optional<std::string>& key, const std::string& path,
                         std::optional<std::string>& textOut, size_t maxBytes = ~size_t(0));
  template <class T>
  static MaybeError Load(const std::optional<std::string>& key, const std::string& path, std::unique_ptr<T>& objOut) {
    objOut.reset();
    std::optional<std::string> text;
    // The four bytes of the hash come on top of the record's own limit.
    if (auto error = Load(key, path, text, Merrow::Stowage::RecordLimits<T>().maxBytes + 4)) return error;
    std::string message;
    objOut = Merrow::Stowage::SaveData<>::Parse<T>(*text, &message);
    if (!objOut) return Error{"JsonException", message};
    return std::nullopt;
  }
};

}  // namespace Quillon
