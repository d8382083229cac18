#pragma once
// Calendar arithmetic of the utility module on year, month and day numbers (Gregorian calendar,
// weekdays 1 Sunday to 7 Saturday), the same on dates, the month and day names of the run's
// language and the current time in the C library's classic form.
#include <string>
#include <vector>

#include "platform/dates/date.h"

namespace mail {

// 1 for a leap year, else 0.
int leap_year(int year);
// The month's length; 0 for a month outside 1 to 12.
int month_days(int year, int month);
// The day plus the lengths of the year's months before the month (the day is not checked).
int year_day(int year, int month, int day);
// The week of the month, weeks from Sunday, the week of the 1st being week 1; 0 when
// day + weekday of the 1st - 1 is 0 or less or the month is not one.
int month_week(int year, int month, int day);
// The day of the year divided by 7, plus 1 (week 2 begins on the year's 7th day). The ISO week
// is KWTON's.
int year_week(int year, int month, int day);

// The same on dates; the empty date gives false, 0 or the empty date.
bool date_leap(const platform::Date& date);
int date_month_days(const platform::Date& date);
platform::Date date_month_begin(const platform::Date& date);
platform::Date date_month_end(const platform::Date& date);
platform::Date date_year_begin(const platform::Date& date);
platform::Date date_year_end(const platform::Date& date);
int date_year_day(const platform::Date& date);
int date_month_week(const platform::Date& date);
// The flag selects nothing; it is accepted for the routine's callers.
int date_year_week(const platform::Date& date, bool flag = true);

// "Januar" to "Dezember" and "Sonntag" to "Samstag", code page 850.
std::vector<std::string> month_names();
std::vector<std::string> day_names();
// "Tue Mar 05 09:07:03 2024" and a line feed: 25 characters, the day with a leading zero.
std::string ctime_text();

}  // namespace mail
