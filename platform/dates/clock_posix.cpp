// The system clock: local time and its offset from UTC as the C library reports them (TZ and the
// zone database decide, daylight saving included).
#include <ctime>

#include "platform/dates/date.h"

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  // The local time is a function of the second the clock shows, so a reading within the same
  // second as the last one gives what that one gave; the conversion costs far more than time().
  LocalTime Now() override {
    const std::time_t now = std::time(nullptr);
    if (!read_ || now != lastSecond_) {
      last_ = Convert(now);
      lastSecond_ = now;
      read_ = true;
    }
    return last_;
  }

 private:
  static LocalTime Convert(std::time_t now) {
    std::tm local{};
    ::localtime_r(&now, &local);
    LocalTime t;
    t.date = Date::FromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(Date());
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return t;
  }

  bool read_ = false;
  std::time_t lastSecond_ = 0;
  LocalTime last_;
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace platform
