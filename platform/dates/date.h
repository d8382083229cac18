#pragma once
// Calendar dates as the system uses them: an empty date that is earlier than every date, the
// run's text form "dd.mm.yy" with two-digit years in the window 1960 to 2059, the tables' form
// YYYYMMDD, and German day and month names.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Date {
 public:
  Date() = default;  // the empty date
  static std::optional<Date> FromYmd(int year, int month, int day);  // nothing when invalid

  bool IsEmpty() const { return serial_ == 0; }
  int Year() const;
  int Month() const;
  int Day() const;
  // 0 Sunday ... 6 Saturday; -1 for the empty date.
  int DayOfWeek() const;

  // "dd.mm.yy"; the empty date is "  .  .  ".
  std::string ToText() const;
  // Parses "dd.mm.yy" (two-digit year, 00-59 = 2000-2059, 60-99 = 1960-1999). A text of blanks and
  // points only is the empty date; anything else that is not a valid date gives nothing.
  static std::optional<Date> FromText(std::string_view text);
  // "YYYYMMDD"; the empty date is eight blanks.
  std::string ToStoredText() const;
  // The same eight characters written into out[0, 8).
  void WriteStoredText(char* out) const;
  // Reads the stored form; blanks or anything invalid give the empty date.
  static Date FromStoredText(std::string_view text);

  Date FirstOfMonth() const;
  Date LastOfMonth() const;
  Date AddDays(long days) const;

  // Days since 1 January of year 1 counted from 1; 0 for the empty date.
  long Serial() const { return serial_; }
  static Date FromSerial(long serial);

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date& a, const Date& b) { return a.serial_ <=> b.serial_; }

 private:
  long serial_ = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// German names, code page 850 ("M\x84rz"). Index 0 = Sunday / 1 = January.
std::string GermanDayName(int dayOfWeek);
std::string GermanMonthName(int month);
// English three-letter names for the mail's Date header.
std::string EnglishDayAbbreviation(int dayOfWeek);
std::string EnglishMonthAbbreviation(int month);

struct LocalTime {
  Date date;
  int hour = 0, minute = 0, second = 0;
  int utcOffsetMinutes = 0;  // the local time's current offset from UTC, daylight saving included
};

// The source of today and the time of day. The real clock is the default; tests put a fixed one
// in place.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
};

// The clock in force; never null.
Clock& TheClock();
// Replaces the clock; null restores the system clock.
void SetClock(std::unique_ptr<Clock> clock);
// The platform's clock: local time and the offset from UTC as the system reports them.
std::unique_ptr<Clock> MakeSystemClock();

// Shorthands for TheClock().Now().
Date Today();
LocalTime Now();
// "hh:mm:ss".
std::string TimeText(const LocalTime& t);

// A clock that stays at one moment (tests).
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime t) : t_(t) {}
  LocalTime Now() override { return t_; }
  void Set(LocalTime t) { t_ = t; }

 private:
  LocalTime t_;
};

}  // namespace platform
