/*
 * Turns text into a scrambled block headed by a hash, and back, and moves such blocks to and from
 * disk. Save passes its text through Encrypt before writing; Load reads the file and passes it to
 * Decrypt, so both directions must agree on layout, key cycling and hash order. No state is kept
 * between calls. The hash covers the scrambled bytes, so a match shows that they are unchanged,
 * not that the key is the one they were written with.
 */
#include "data/weak_encrypter.h"

#include <filesystem>

#include "engine/core.h"

namespace Quillon {

WeakEncrypter::Bytes WeakEncrypter::Encrypt(std::string_view text, const std::optional<std::string>& key) {
  Bytes out;
  if (!key) {
    Engine::Log::Warning("WeakEncrypter.Encrypt() : no key. return plain text.");
    out.assign(text.begin(), text.end());
    return out;
  }
  const std::string& k = *key;
  out.resize(text.size() + 4);
  uint32_t h = kInitialHash;
  size_t ki = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // An empty key XORs with 0, so the text bytes stay as they are but still get the hash in
    // front, unlike a missing key. Example: 0x41 with key byte 0x6B gives 0x2A.
    uint8_t b = uint8_t(text[i]) ^ (k.empty() ? 0 : uint8_t(k[ki]));
    out[4 + i] = b;
    h = UpdateHash(h, b);
    // A three-byte key is read 0, 1, 2, 0 and so on; an empty key resets here on each pass.
    if (++ki >= k.size()) ki = 0;
  }
  out[0] = uint8_t(h >> 24);
  out[1] = uint8_t(h >> 16);
  out[2] = uint8_t(h >> 8);
  out[3] = uint8_t(h);
  return out;
}

std::optional<std::string> WeakEncrypter::Decrypt(std::string_view data, const std::optional<std::string>& key) {
  if (data.size() < 4) return std::nullopt;
  if (!key) return std::string(data);
  const std::string& k = *key;
  uint32_t stored = uint32_t(uint8_t(data[0])) << 24 | uint32_t(uint8_t(data[1])) << 16 |
                    uint32_t(uint8_t(data[2])) << 8 | uint32_t(uint8_t(data[3]));
  std::string out(data.size() - 4, '\0');
  uint32_t h = kInitialHash;
  size_t ki = 0;
  for (size_t i = 4; i < data.size(); ++i) {
    uint8_t b = uint8_t(data[i]);
    // Hashes the byte while it is still scrambled, as Encrypt does; hashing the restored one would
    // break the match.
    h = UpdateHash(h, b);
    out[i - 4] = char(b ^ (k.empty() ? 0 : uint8_t(k[ki])));
    if (++ki >= k.size()) ki = 0;
  }
  if (h != stored) return std::nullopt;
  return out;
}

std::optional<std::string> WeakEncrypter::Decrypt(const Bytes& encrypted, const std::optional<std::string>& key) {
  return Decrypt(std::string_view(reinterpret_cast<const char*>(encrypted.data()), encrypted.size()), key);
}

MaybeError WeakEncrypter::Save(std::string_view text, const std::optional<std::string>& key, const std::string& path) {
  Bytes bytes = Encrypt(text, key);
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (!dir.empty() && !Engine::AtomicFile::Exists(dir)) Engine::AtomicFile::MakeDirs(dir);
  std::string error;
  if (!Engine::AtomicFile::Write(path, bytes.data(), bytes.size(), &error)) return Error{"IOError", error};
  return std::nullopt;
}

MaybeError WeakEncrypter::Load(const std::optional<std::string>& key, const std::string& path,
                               std::optional<std::string>& textOut, size_t maxBytes) {
  textOut.reset();
  bool tooLarge = false;
  auto data = Engine::AtomicFile::ReadAll(path, maxBytes, &tooLarge);
  if (tooLarge)
    return Error{"FileTooLargeError", "\"" + path + "\" is larger than " + std::to_string(maxBytes) + " bytes"};
  if (!data) {
    // Asked after the read has failed, just to choose which error to report.
    if (!Engine::AtomicFile::Exists(path)) return Error{"FileNotFoundError", "Could not find file \"" + path + "\""};
    return Error{"IOError", "Could not read file \"" + path + "\""};
  }
  auto text = Decrypt(std::string_view(*data), key);
  if (!text) return Error{"Exception", "hash value not match."};
  textOut = std::move(text);
  return std::nullopt;
}

}  // namespace Quillon
