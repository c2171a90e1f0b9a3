#pragma once
// What a development build adds to the game: the debug menu behind a tap code, and the text
// console on the play screen's level label (the play screen attaches that one itself).
namespace Bayline::Debug {

/// The four corners, bottom-left, bottom-right, top-right, top-left, twice over.
inline constexpr const char* kDebugMenuTapCode = "13971397";

/// Gives the core's template the tap code and the debug menu. Call before the core boots
/// (each run: the hook lasts one run). Does nothing unless Common::IsDevelopment().
void InstallDevelopmentAids();

}  // namespace Bayline::Debug
