// The calendar routines of the utility module.
#include "mail/calendar_routines.h"

#include <gtest/gtest.h>

namespace mail {
namespace {

using platform::Date;

// Dereferences the optional that FromYmd returns, so every call here must pass a real calendar
// date.
Date D(int y, int m, int d) { return *Date::FromYmd(y, m, d); }

TEST(Calendar, MonthLengthsAndLeapYears) {
  EXPECT_EQ(month_days(2000, 2), 29);
  EXPECT_EQ(month_days(1900, 2), 28);
  EXPECT_EQ(month_days(2024, 2), 29);
  EXPECT_EQ(month_days(2023, 2), 28);
  EXPECT_EQ(month_days(2023, 4), 30);
  // Month numbers outside 1 to 12 give zero days instead of failing.
  EXPECT_EQ(month_days(2023, 13), 0);
  EXPECT_EQ(month_days(2023, 0), 0);
  EXPECT_EQ(leap_year(2000), 1);
  EXPECT_EQ(leap_year(1900), 0);
  EXPECT_EQ(leap_year(2024), 1);
  EXPECT_EQ(leap_year(2023), 0);
}

TEST(Calendar, DayOfTheYear) {
  EXPECT_EQ(year_day(2024, 1, 1), 1);
  // Worked example: 2024 is a leap year, so 1 March is day 31 + 29 + 1 = 61, and in 2023 it is day
  // 31 + 28 + 1 = 60.
  EXPECT_EQ(year_day(2024, 3, 1), 61);
  EXPECT_EQ(year_day(2023, 3, 1), 60);
  EXPECT_EQ(year_day(2023, 2, 31), 62);  // the day is not checked against the month
  EXPECT_EQ(date_year_day(D(2024, 12, 31)), 366);
  EXPECT_EQ(date_year_day(D(2023, 12, 31)), 365);
}

TEST(Calendar, WeekOfTheMonth) {
  // June 2024 begins on a Saturday.
  EXPECT_EQ(month_week(2024, 6, 1), 1);
  // These cases show weeks turning over on Sunday. Saturday 1 June is week 1 on its own, Sunday 2
  // June opens week 2, and Sunday 9 June opens week 3.
  EXPECT_EQ(month_week(2024, 6, 2), 2);
  EXPECT_EQ(month_week(2024, 6, 8), 2);
  EXPECT_EQ(month_week(2024, 6, 9), 3);
  // September 2024 begins on a Sunday.
  EXPECT_EQ(month_week(2024, 9, 7), 1);
  EXPECT_EQ(month_week(2024, 9, 8), 2);
  // Day zero and month 13 both give week 0.
  EXPECT_EQ(month_week(2024, 9, 0), 0);
  EXPECT_EQ(month_week(2024, 13, 1), 0);
  // Sunday 30 June opens the sixth week. The weeks are 1, 2–8, 9–15, 16–22, 23–29 and 30.
  EXPECT_EQ(date_month_week(D(2024, 6, 30)), 6);
}

TEST(Calendar, WeekOfTheYearCountsFromTheFirstDay) {
  // 1 January 2024 is a Monday. Week 2 starts on Sunday 7 January, so these weeks also turn over
  // on Sundays, counted from 1 January.
  EXPECT_EQ(year_week(2024, 1, 1), 1);
  EXPECT_EQ(year_week(2024, 1, 6), 1);
  EXPECT_EQ(year_week(2024, 1, 7), 2);
  // Sunday 29 December, day 364, opens week 53, and 31 December falls in it.
  EXPECT_EQ(date_year_week(D(2024, 12, 31)), 53);
  // With false as the second argument, the result here is still 2.
  EXPECT_EQ(date_year_week(D(2024, 1, 7), false), 2);
}

TEST(Calendar, BeginningsAndEnds) {
  EXPECT_EQ(date_month_end(D(2024, 2, 15)), D(2024, 2, 29));
  EXPECT_EQ(date_month_end(D(2023, 2, 15)), D(2023, 2, 28));
  EXPECT_EQ(date_month_begin(D(2024, 2, 15)), D(2024, 2, 1));
  EXPECT_EQ(date_year_begin(D(2024, 7, 4)), D(2024, 1, 1));
  EXPECT_EQ(date_year_end(D(2024, 7, 4)), D(2024, 12, 31));
  EXPECT_TRUE(date_leap(D(2024, 7, 4)));
  EXPECT_FALSE(date_leap(D(2100, 7, 4)));
  EXPECT_EQ(date_month_days(D(2024, 4, 30)), 30);
}

TEST(Calendar, EmptyDate) {
  // A default-constructed Date is empty. Every routine answers it with zero, false or another
  // empty date.
  const Date empty;
  EXPECT_FALSE(date_leap(empty));
  EXPECT_EQ(date_month_days(empty), 0);
  EXPECT_TRUE(date_month_begin(empty).IsEmpty());
  EXPECT_TRUE(date_month_end(empty).IsEmpty());
  EXPECT_TRUE(date_year_begin(empty).IsEmpty());
  EXPECT_TRUE(date_year_end(empty).IsEmpty());
  EXPECT_EQ(date_year_day(empty), 0);
  EXPECT_EQ(date_month_week(empty), 0);
  EXPECT_EQ(date_year_week(empty), 0);
}

TEST(Calendar, GermanNames) {
  const std::vector<std::string> months = month_names();
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months.front(), "Januar");
  EXPECT_EQ(months[2], "M\x84rz");
  EXPECT_EQ(months.back(), "Dezember");
  const std::vector<std::string> days = day_names();
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days.front(), "Sonntag");
  EXPECT_EQ(days.back(), "Samstag");
}

TEST(Calendar, CtimeText) {
  // The last field is the offset in minutes. The ctime form shows no offset, so only the date and
  // time matter here.
  platform::SetClock(
      std::make_unique<platform::FixedClock>(platform::LocalTime{D(2024, 3, 5), 9, 7, 3, 60}));
  const std::string text = ctime_text();
  // The normal clock is restored before the checks, so later tests never see the fixed time.
  platform::SetClock(nullptr);
  EXPECT_EQ(text, "Tue Mar 05 09:07:03 2024\n");
  // The 24 characters of the ctime layout plus the trailing newline.
  EXPECT_EQ(text.size(), 25u);
}

}  // namespace
}  // namespace mail
