// The system clock: local time and its offset from UTC as the C library reports them (TZ and the
// zone database decide, daylight saving included).
#include <ctime>

#include "platform/dates/date.h"

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  LocalTime Now() override {
    std::time_t now = std::time(nullptr);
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
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace platform
