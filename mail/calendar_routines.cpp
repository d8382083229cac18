/*
 * Calendar helpers on year, month and day numbers and on platform::Date: leap years, month
 * lengths, day of the year, week of the month and of the year, month and year bounds, German month
 * and day names, and a time text. Each Date wrapper returns 0, or an empty Date, for an empty date
 * and otherwise passes Year, Month and Day to the number functions. February's length is 28 plus
 * leap_year, and the other months come from a fixed table.
 */
#include "mail/calendar_routines.h"

#include <cstdio>

namespace mail {

using platform::Date;

int leap_year(int year) { return platform::IsLeapYear(year) ? 1 : 0; }

int month_days(int year, int month) {
  static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An out-of-range month gives 0, so it adds nothing to the sums below.
  if (month < 1 || month > 12) return 0;
  return month == 2 ? 28 + leap_year(year) : kLengths[month - 1];
}

int year_day(int year, int month, int day) {
  int total = day;
  // For 2024-03-05 the sum is 31 + 29 + 5 = 65; the cap at 12 makes a month past 12 add the whole
  // year.
  for (int m = 1; m < month && m <= 12; ++m) total += month_days(year, m);
  return total;
}

int month_week(int year, int month, int day) {
  const std::optional<Date> first = Date::FromYmd(year, month, 1);
  if (!first) return 0;
  const int w = first->DayOfWeek() + 1;
  if (day + w - 1 <= 0) return 0;
  // With w = 4, days 1 to 4 give week 1 and day 5 gives (5 + 2) / 7 + 1 = 2; the result is 0 when
  // the first of the month is not a valid date.
  return (day + w - 2) / 7 + 1;
}

// Weeks are counted in sevens from January 1, whatever its weekday: days 1 to 6 give week 1 and
// day 7 gives week 2.
int year_week(int year, int month, int day) { return year_day(year, month, day) / 7 + 1; }

bool date_leap(const Date& date) { return !date.IsEmpty() && leap_year(date.Year()) == 1; }

int date_month_days(const Date& date) {
  return date.IsEmpty() ? 0 : month_days(date.Year(), date.Month());
}

Date date_month_begin(const Date& date) {
  return date.IsEmpty() ? Date() : *Date::FromYmd(date.Year(), date.Month(), 1);
}

Date date_month_end(const Date& date) {
  if (date.IsEmpty()) return Date();
  return *Date::FromYmd(date.Year(), date.Month(), month_days(date.Year(), date.Month()));
}

Date date_year_begin(const Date& date) {
  return date.IsEmpty() ? Date() : *Date::FromYmd(date.Year(), 1, 1);
}

Date date_year_end(const Date& date) {
  return date.IsEmpty() ? Date() : *Date::FromYmd(date.Year(), 12, 31);
}

int date_year_day(const Date& date) {
  return date.IsEmpty() ? 0 : year_day(date.Year(), date.Month(), date.Day());
}

int date_month_week(const Date& date) {
  return date.IsEmpty() ? 0 : month_week(date.Year(), date.Month(), date.Day());
}

// The bool argument is not used.
int date_year_week(const Date& date, bool) {
  return date.IsEmpty() ? 0 : year_week(date.Year(), date.Month(), date.Day());
}

std::vector<std::string> month_names() {
  std::vector<std::string> names;
  for (int m = 1; m <= 12; ++m) names.push_back(platform::GermanMonthName(m));
  return names;
}

std::vector<std::string> day_names() {
  std::vector<std::string> names;
  for (int d = 0; d < 7; ++d) names.push_back(platform::GermanDayName(d));
  return names;
}

std::string ctime_text() {
  const platform::LocalTime now = platform::Now();
  char text[64];
  // The text ends with a newline, with the day and the time fields as two zero-padded digits and
  // the year as four.
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n",
                platform::EnglishDayAbbreviation(now.date.DayOfWeek()).c_str(),
                platform::EnglishMonthAbbreviation(now.date.Month()).c_str(), now.date.Day(),
                now.hour, now.minute, now.second, now.date.Year());
  return text;
}

}  // namespace mail
