#pragma once
// Number reading and writing shared by the remote settings, the service hub and analytics.
// Readings follow the device's number format on these machines (en-US: "." decimal point,
// "," thousands separator); a text that does not read fails instead of giving a partial value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quillon::TextNumber {

/// Surrounding white space and a leading sign allowed; out-of-range fails.
std::optional<int32_t> ParseInt(std::string_view text);
/// Surrounding white space, sign, decimal point, exponent, thousands separators and
/// "Infinity" allowed; NaN never reads.
std::optional<float> ParseFloat(std::string_view text);
/// Digits only (no sign, point or space); out-of-range fails.
std::optional<int32_t> ParseDigitsInt(std::string_view text);
std::optional<float> ParseDigitsFloat(std::string_view text);

/// Shortest text that reads back as the same value ("0.9", "99999", "3.4028235E+38").
std::string Format(float value);
std::string Format(double value);
/// Fixed number of decimals ("12.346").
std::string Fixed(double value, int decimals);
/// "True" / "False".
inline const char* Bool(bool b) { return b ? "True" : "False"; }

/// `value` to a 32-bit integer, saturating at both ends; NaN gives 0.
int32_t SaturateInt32(double value);

/// The first `maxUnits` UTF-16 units of a UTF-8 text, never splitting a character.
std::string CutUtf16(std::string_view text, size_t maxUnits);
/// Length of a UTF-8 text in UTF-16 units.
size_t Utf16Length(std::string_view text);

}  // namespace Quillon::TextNumber
