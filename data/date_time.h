#pragma once
// Local wall-clock date-times in 100-nanosecond ticks since 0001-01-01 00:00:00, and the signed
// 64-bit "binary" form the user record stores them in.
//
// The binary form of a local time keeps the UTC ticks in bits 0 to 61 and sets bit 63 (so the
// number is negative); writing converts local to UTC, reading converts back, each with the
// device's offset at that moment. Values without bit 63 are taken as they are (bit 62 marks a
// UTC value, which is converted to local time).
#include <cstdint>
#include <functional>
#include <string>

namespace Bayline::Data {

struct CalendarDate {
  int year = 1;
  int month = 1;
  int day = 1;
  bool operator==(const CalendarDate&) const = default;
};

class DateTime {
 public:
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
  /// 9999-12-31 23:59:59.9999999, the last representable moment.
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;

  constexpr DateTime() = default;
  /// Local ticks, clamped into 0..MaxTicks.
  constexpr explicit DateTime(int64_t localTicks)
      : ticks_(localTicks < 0 ? 0 : localTicks > MaxTicks ? MaxTicks : localTicks) {}
  static DateTime FromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  /// The current local time (or the test clock's).
  static DateTime Now();
  /// Replaces the clock behind Now(); an empty function restores the system clock.
  static void SetClock(std::function<DateTime()> clock);

  int64_t ticks() const { return ticks_; }
  CalendarDate date() const;
  int year() const { return date().year; }
  int month() const { return date().month; }
  int day() const { return date().day; }
  int hour() const { return int(ticks_ / (3600 * TicksPerSecond) % 24); }
  int minute() const { return int(ticks_ / (60 * TicksPerSecond) % 60); }
  int second() const { return int(ticks_ / TicksPerSecond % 60); }
  DateTime AddDays(int64_t days) const;
  DateTime AddSeconds(double seconds) const;

  int64_t ToBinary() const;
  static DateTime FromBinary(int64_t value);

  /// "2024-03-05 10:20:30".
  std::string ToString() const;

  /// The device's UTC offset, in ticks, at the given UTC moment.
  static int64_t LocalOffsetAtUtc(int64_t utcTicks);

  auto operator<=>(const DateTime&) const = default;

 private:
  int64_t ticks_ = 0;
};

/// Whether two local times fall on the same calendar day (year, month and day).
inline bool IsSameLocalDate(const DateTime& a, const DateTime& b) { return a.date() == b.date(); }

}  // namespace Bayline::Data
