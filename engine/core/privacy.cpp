/*
 * Replaces the current user's home folder and login name in a text with fixed placeholders,
 * looking both up on each call.
 */
#include "engine/core/privacy.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace Engine::Privacy {

namespace {
void ReplaceAll(std::string& text, const std::string& what, const std::string& with, bool wordOnly) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    const size_t end = at + what.size();
    auto wordChar = [&](size_t i) { return std::isalnum(static_cast<unsigned char>(text[i])) != 0; };
    // For the name "ann", "anna" stays as it is, while "ann_2" becomes "<user>_2" because an
    // underscore is not a word character here.
    if (wordOnly && ((at > 0 && wordChar(at - 1)) || (end < text.size() && wordChar(end)))) {
      at = end;
      continue;
    }
    text.replace(at, what.size(), with);
    // Continues after the inserted text: for a login name "user", "<user>" would otherwise match
    // again without end.
    at += with.size();
  }
}

std::string Home() {
  if (const char* h = std::getenv("HOME"); h && h[1] != '\0') return h;  // "/" alone names no one
  return {};
}

std::string UserName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER")) return u;
  return {};
}
}  // namespace

std::string Scrub(std::string text) {
  std::string home = Home();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // The folder goes first: replacing "ann" in "/home/ann" earlier would stop the path from
  // matching.
  if (home.size() > 1) ReplaceAll(text, home, "~", false);
  // A name of one or two letters would eat ordinary words; the root account names no person.
  const std::string user = UserName();
  if (user.size() >= 3 && user != "root") ReplaceAll(text, user, "<user>", true);
  return text;
}

}  // namespace Engine::Privacy
