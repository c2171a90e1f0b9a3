#pragma once
// What leaves the device never names its user: reports and analytics lines pass through here.
#include <string>

namespace Engine::Privacy {

/// `text` with the home folder written as "~" and the user's login name as "<user>" (where it
/// stands as a word of its own: inside a path, a file name, a message).
std::string Scrub(std::string text);

}  // namespace Engine::Privacy
