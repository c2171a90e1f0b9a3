#pragma once
// Floating-point numbers to text and back, the same on every standard library.
//
// Save files and event logs hold numbers as text and must come out byte for byte alike from the
// desktop and the browser build. The browser's standard library has no floating-point
// std::to_chars / std::from_chars, so these stand in for them everywhere: ShortestText writes
// what std::to_chars(first, last, value) writes (the shortest digits that read back as the same
// value, in fixed or scientific form, whichever is shorter, fixed on a tie; "inf", "-inf",
// "nan"), and ParseNumber reads what std::from_chars(first, last, value, general) reads.
#include <charconv>
#include <string>
#include <system_error>

namespace Engine::NumberText {

std::to_chars_result ShortestText(char* first, char* last, float value);
std::to_chars_result ShortestText(char* first, char* last, double value);

/// The shortest text of a value as a string.
std::string Shortest(float value);
std::string Shortest(double value);

/// Reads a decimal number in fixed or scientific form (and "inf", "nan" as from_chars does),
/// rounded to the nearest double. Past the range of a double it gives what std::strtod gives
/// (an infinity, or zero or the nearest subnormal) rather than an error.
std::from_chars_result ParseNumber(const char* first, const char* last, double& value);

}  // namespace Engine::NumberText
