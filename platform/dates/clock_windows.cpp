// The system clock on Windows: the local time of the machine's time zone setting (daylight
// saving included) and its current offset from UTC, both from the one instant of the system
// clock so that they always agree.
#include <windows.h>

#include "platform/dates/date.h"

namespace platform {
namespace {

long long Ticks(const SYSTEMTIME& t) {
  FILETIME f{};
  if (!::SystemTimeToFileTime(&t, &f)) return 0;
  return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

bool SameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

class SystemClock : public Clock {
 public:
  // The local time is a function of the second the clock shows, so a reading within the same
  // second as the last one gives what that one gave; the zone conversion costs far more.
  LocalTime Now() override {
    SYSTEMTIME utc{};
    ::GetSystemTime(&utc);
    if (!read_ || !SameSecond(utc, lastSecond_)) {
      last_ = Convert(utc);
      lastSecond_ = utc;
      read_ = true;
    }
    return last_;
  }

 private:
  static LocalTime Convert(SYSTEMTIME utc) {
    SYSTEMTIME local{};
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    LocalTime t;
    t.date = Date::FromYmd(local.wYear, local.wMonth, local.wDay).value_or(Date());
    t.hour = local.wHour;
    t.minute = local.wMinute;
    t.second = local.wSecond;
    // File-time ticks are 100 ns; the offset is whole minutes in every real zone.
    const long long ticksPerMinute = 600000000LL;
    const long long difference = Ticks(local) - Ticks(utc);
    t.utcOffsetMinutes = static_cast<int>((difference + (difference >= 0 ? 1 : -1) * ticksPerMinute / 2) /
                                          ticksPerMinute);
    return t;
  }

  bool read_ = false;
  SYSTEMTIME lastSecond_{};
  LocalTime last_;
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace platform
