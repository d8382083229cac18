#include "platform/dates/date.h"

#include <cstdint>
#include <cstring>

#include "platform/text/byte_lanes.h"

namespace platform {
namespace {

bool IsDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

int ToInt(std::string_view text) {
  int v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// Days from 1 January of year 1 (day 1) to the given date.
long SerialOf(int y, int m, int d) {
  // Shift the year so that it begins in March; leap days then fall at the year's end.
  long yy = y - (m <= 2 ? 1 : 0);
  long mm = m <= 2 ? m + 9 : m - 3;
  long era = yy / 400;
  long yoe = yy - era * 400;
  long doy = (153 * mm + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 305;  // 1 January 1 is day 1
}

void YmdOf(long serial, int& y, int& m, int& d) {
  long z = serial + 305;
  long era = z / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

// Writes v (0 to 9999) as `digits` digits with leading zeros, keeping the last ones.
void PutDigits(char* out, int v, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

std::string TwoDigits(int v) {
  char text[2];
  PutDigits(text, v % 100, 2);
  return std::string(text, sizeof text);
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::optional<Date> Date::FromYmd(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  Date date;
  date.serial_ = SerialOf(year, month, day);
  return date;
}

Date Date::FromSerial(long serial) {
  Date date;
  date.serial_ = serial < 0 ? 0 : serial;
  return date;
}

int Date::Year() const {
  if (IsEmpty()) return 0;
  int y, m, d;
  YmdOf(serial_, y, m, d);
  return y;
}

int Date::Month() const {
  if (IsEmpty()) return 0;
  int y, m, d;
  YmdOf(serial_, y, m, d);
  return m;
}

int Date::Day() const {
  if (IsEmpty()) return 0;
  int y, m, d;
  YmdOf(serial_, y, m, d);
  return d;
}

int Date::DayOfWeek() const {
  if (IsEmpty()) return -1;
  // Day 1 (1 January of year 1, proleptic Gregorian) was a Monday.
  return static_cast<int>(serial_ % 7);
}

std::string Date::ToText() const {
  if (IsEmpty()) return "  .  .  ";
  int y, m, d;
  YmdOf(serial_, y, m, d);
  char text[8] = {0, 0, '.', 0, 0, '.', 0, 0};
  PutDigits(text, d, 2);
  PutDigits(text + 3, m, 2);
  PutDigits(text + 6, y % 100, 2);
  return std::string(text, sizeof text);
}

std::optional<Date> Date::FromText(std::string_view text) {
  bool blank = true;
  for (char c : text) {
    if (c != ' ' && c != '.') blank = false;
  }
  if (blank) return Date();
  if (text.size() != 8 || text[2] != '.' || text[5] != '.') return std::nullopt;
  std::string_view dd = text.substr(0, 2), mm = text.substr(3, 2), yy = text.substr(6, 2);
  if (!IsDigits(dd) || !IsDigits(mm) || !IsDigits(yy)) return std::nullopt;
  int year = ToInt(yy);
  year += year < 60 ? 2000 : 1900;
  return FromYmd(year, ToInt(mm), ToInt(dd));
}

std::string Date::ToStoredText() const {
  char text[8];
  WriteStoredText(text);
  return std::string(text, sizeof text);
}

void Date::WriteStoredText(char* out) const {
  if (IsEmpty()) {
    std::memset(out, ' ', 8);
    return;
  }
  int y, m, d;
  YmdOf(serial_, y, m, d);
  PutDigits(out, y, 4);
  PutDigits(out + 4, m, 2);
  PutDigits(out + 6, d, 2);
}

Date Date::FromStoredText(std::string_view text) {
  if (text.size() < 8) return Date();
  // Every date field of every record is read through here: the eight bytes are tested and
  // turned into digits as one word.
  const std::uint64_t word = LoadLanes(text.data());
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL, kZeros = 0x3030303030303030ULL;
  // A byte is a digit when its high half is 3 and adding 6 keeps it so (0x30 to 0x39).
  if ((word & kHigh) != kZeros || ((word + 0x0606060606060606ULL) & kHigh) != kZeros) return Date();
  // Each even lane joined with the lane above it into the number of two digits ("YYYYMMDD",
  // the first byte in the lowest lane): the century, the year in it, the month and the day.
  const std::uint64_t pairs = ((word - kZeros) * 10 + ((word - kZeros) >> 8)) & 0x00FF00FF00FF00FFULL;
  const int year = static_cast<int>(pairs & 0xFF) * 100 + static_cast<int>((pairs >> 16) & 0xFF);
  auto date = FromYmd(year, static_cast<int>((pairs >> 32) & 0xFF), static_cast<int>(pairs >> 48));
  return date ? *date : Date();
}

Date Date::FirstOfMonth() const {
  if (IsEmpty()) return Date();
  return *FromYmd(Year(), Month(), 1);
}

Date Date::LastOfMonth() const {
  if (IsEmpty()) return Date();
  return *FromYmd(Year(), Month(), DaysInMonth(Year(), Month()));
}

Date Date::AddDays(long days) const {
  if (IsEmpty()) return Date();
  return FromSerial(serial_ + days);
}

std::string GermanDayName(int dayOfWeek) {
  static const char* names[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                "Donnerstag", "Freitag", "Samstag"};
  return dayOfWeek >= 0 && dayOfWeek < 7 ? names[dayOfWeek] : "";
}

std::string GermanMonthName(int month) {
  static const char* names[] = {"Januar", "Februar", "M\x84rz",    "April",   "Mai",      "Juni",
                                "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string EnglishDayAbbreviation(int dayOfWeek) {
  static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return dayOfWeek >= 0 && dayOfWeek < 7 ? names[dayOfWeek] : "";
}

std::string EnglishMonthAbbreviation(int month) {
  static const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string TimeText(const LocalTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

namespace {

std::unique_ptr<Clock>& InstalledClock() {
  static std::unique_ptr<Clock> clock = MakeSystemClock();
  return clock;
}

}  // namespace

Clock& TheClock() { return *InstalledClock(); }

void SetClock(std::unique_ptr<Clock> clock) {
  InstalledClock() = clock ? std::move(clock) : MakeSystemClock();
}

Date Today() { return TheClock().Now().date; }
LocalTime Now() { return TheClock().Now(); }

}  // namespace platform
