/*
 * Converts between calendar dates, local ticks and the stored binary form. Two helpers map a date
 * to a day number and back, and the tick arithmetic builds on them. Now, ToBinary and FromBinary
 * share LocalOffsetAtUtc to move between UTC and local time. Results pass through the constructor,
 * which clamps them to the calendar's range.
 */
#include "data/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace Bayline::Data {
namespace {

constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 in ticks
constexpr uint64_t kLocalMask = 0x8000'0000'0000'0000ull;
constexpr uint64_t kUtcMask = 0x4000'0000'0000'0000ull;
constexpr uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
// One more than the largest 62-bit value; taking it away turns a wrapped UTC value negative again.
constexpr int64_t kTicksCeiling = 0x4000'0000'0000'0000ll;

std::function<DateTime()>& Clock() {
  // A local static, so it exists by the first use, even if SetClock runs during static
  // initialisation.
  static std::function<DateTime()> clock;
  return clock;
}

// Days since 0001-01-01 of a proleptic Gregorian date (after H. Hinnant's civil algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before. For 0001-01-01 this gives year 0 and day 306 of it, and the final - 306
  // makes the result 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // the algorithm counts from 0000-03-01
}

CalendarDate CivilFromDays(int64_t days) {
  int64_t z = days + 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, so the last day of a leap year does not count as the
  // next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  return {int(y + (m <= 2)), m, d};
}

}  // namespace

DateTime DateTime::FromLocal(int year, int month, int day, int hour, int minute, int second) {
  // Fields are not checked, and excess carries over: January 32 becomes February 1.
  int64_t days = DaysFromCivil(year, month, day);
  return DateTime(days * TicksPerDay + (int64_t(hour) * 3600 + minute * 60 + second) * TicksPerSecond);
}

void DateTime::SetClock(std::function<DateTime()> clock) { Clock() = std::move(clock); }

DateTime DateTime::Now() {
  if (Clock()) return Clock()();
  auto since = std::chrono::system_clock::now().time_since_epoch();
  int64_t utc = kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return DateTime(utc + LocalOffsetAtUtc(utc));
}

int64_t DateTime::LocalOffsetAtUtc(int64_t utcTicks) {
  // Floor division: times before 1970 have negative seconds.
  int64_t rel = utcTicks - kUnixEpochTicks;
  // One tick before 1970 divides to 0 with remainder -1, so the result is second -1.
  int64_t secs = rel / TicksPerSecond - (rel % TicksPerSecond < 0 ? 1 : 0);
  std::time_t t = std::time_t(secs);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return int64_t(tm.tm_gmtoff) * TicksPerSecond;
}

CalendarDate DateTime::date() const { return CivilFromDays(ticks_ / TicksPerDay); }

DateTime DateTime::AddDays(int64_t days) const {
  // Checked before multiplying, so the product and the sum stay within 64 bits.
  if (days > MaxTicks / TicksPerDay) return DateTime(MaxTicks);
  if (days < -MaxTicks / TicksPerDay) return DateTime(0);
  return DateTime(ticks_ + days * TicksPerDay);
}

DateTime DateTime::AddSeconds(double seconds) const {
  double t = double(ticks_) + seconds * double(TicksPerSecond);
  // Written as a negation so that NaN lands here too, before the cast to an integer.
  if (!(t > 0)) return DateTime(0);
  if (t >= double(MaxTicks)) return DateTime(MaxTicks);
  return DateTime(int64_t(t));
}

int64_t DateTime::ToBinary() const {
  // The offset is the one in force at the UTC moment this local time stands for; one refinement
  // step finds it across a daylight-saving change.
  int64_t offset = LocalOffsetAtUtc(ticks_ - LocalOffsetAtUtc(ticks_));
  int64_t stored = ticks_ - offset;
  // At local tick 0 with an offset of +9 hours, the UTC value is nine hours below zero and is
  // stored as that much under 2^62. FromBinary subtracts 2^62 and adds the offset, which gives 0
  // again.
  if (stored < 0) stored += kTicksCeiling;  // wraps into the top of the 62-bit range, as readers expect
  return int64_t(uint64_t(stored) | kLocalMask);
}

DateTime DateTime::FromBinary(int64_t value) {
  uint64_t bits = uint64_t(value);
  int64_t ticks = int64_t(bits & kTicksMask);
  // Bit 63 is tested first, so it wins when both flags are set.
  if (bits & kLocalMask) {
    if (ticks > kTicksCeiling - TicksPerDay) ticks -= kTicksCeiling;
    ticks += LocalOffsetAtUtc(ticks);
  } else if (bits & kUtcMask) {
    ticks += LocalOffsetAtUtc(ticks);
  }
  // Out of the calendar's range: an edited value, read as unset.
  if (ticks < 0 || ticks > MaxTicks) return DateTime();
  return DateTime(ticks);
}

std::string DateTime::ToString() const {
  CalendarDate d = date();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, hour(), minute(), second());
  return buf;
}

}  // namespace Bayline::Data
