/*
 * Checks the date type through its two text forms and its arithmetic. The dotted form is read and
 * written with a two-digit year window. The eight-digit stored form gives back the empty date
 * instead of failing. The tests also cover ordering, month bounds, weekdays, name tables and the
 * system clock's readings. Each test builds its own values, so the tests share no state and may
 * run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/dates/date.h"

namespace {

using platform::Date;

TEST(Dates, TextFormAndCenturyWindow) {
  struct Case {
    const char* text;
    int year, month, day;
  };
  // Two-digit years 60 to 99 fall in the 1900s and 00 to 59 in the 2000s, so "31.12.59" is 2059
  // and "01.01.60" is 1960; "29.02.00" is accepted because 2000 is a leap year.
  const Case cases[] = {{"13.08.04", 2004, 8, 13}, {"31.12.59", 2059, 12, 31},
                        {"01.01.60", 1960, 1, 1},  {"29.02.00", 2000, 2, 29},
                        {"01.07.99", 1999, 7, 1}};
  for (const Case& c : cases) {
    auto d = Date::FromText(c.text);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(d->Year(), c.year) << c.text;
    EXPECT_EQ(d->Month(), c.month) << c.text;
    EXPECT_EQ(d->Day(), c.day) << c.text;
    // Writing back must give the same eight characters, with the leading zeros and the points
    // kept.
    EXPECT_EQ(d->ToText(), c.text);
  }
  // FromText gives an empty optional for a day past the month's end, 29 February of a common year,
  // day zero, month 13, digits without leading zeros and letters.
  for (const char* bad : {"31.02.04", "29.02.01", "00.01.04", "01.13.04", "1.1.04", "aa.bb.cc"}) {
    EXPECT_FALSE(Date::FromText(bad)) << bad;
  }
  // The blank mask is not an error: it reads as the empty date, which a default-made Date also
  // prints.
  EXPECT_TRUE(Date::FromText("  .  .  ")->IsEmpty());
  EXPECT_EQ(Date().ToText(), "  .  .  ");
}

TEST(Dates, StoredFormAndOrder) {
  EXPECT_EQ(Date::FromYmd(2004, 8, 13)->ToStoredText(), "20040813");
  EXPECT_EQ(Date::FromStoredText("20040813"), *Date::FromYmd(2004, 8, 13));
  // FromStoredText returns a plain Date, so blanks and impossible days alike come back as the
  // empty date.
  EXPECT_TRUE(Date::FromStoredText("        ").IsEmpty());
  EXPECT_TRUE(Date::FromStoredText("20040231").IsEmpty());
  struct Case {
    const char* text;
    int year, month, day;  // 0: the empty date
  };
  // Only the first eight characters count, so "200408139" still reads as 13 August 2004;
  // "19000229" is empty because 1900 is no leap year, and any byte outside the digits in any place
  // gives empty.
  const Case cases[] = {{"99991231", 9999, 12, 31}, {"00010101", 1, 1, 1},  {"200408139", 2004, 8, 13},
                        {"20000229", 2000, 2, 29},  {"19000229", 0, 0, 0},  {"00000101", 0, 0, 0},
                        {"20041301", 0, 0, 0},      {"20040800", 0, 0, 0},  {"2004081", 0, 0, 0},
                        {"2004:813", 0, 0, 0},      {"/0040813", 0, 0, 0},  {"2004081?", 0, 0, 0},
                        {"2004 813", 0, 0, 0},      {"2004-8-1", 0, 0, 0},  {"\xb0" "0040813", 0, 0, 0},
                        {"2004081\xb9", 0, 0, 0}};
  for (const Case& c : cases) {
    const Date d = Date::FromStoredText(c.text);
    if (c.year == 0) {
      EXPECT_TRUE(d.IsEmpty()) << c.text;
    } else {
      EXPECT_EQ(d, *Date::FromYmd(c.year, c.month, c.day)) << c.text;
    }
  }
  EXPECT_EQ(Date().ToStoredText(), "        ");
  // The empty date sorts before the first real day.
  EXPECT_LT(Date(), *Date::FromYmd(1, 1, 1));
  EXPECT_LT(*Date::FromYmd(2004, 12, 31), *Date::FromYmd(2005, 1, 1));
}

TEST(Dates, StoredTextOfEveryFewDaysReadsBackAsTheSameDay) {
  // Every digit value in every place of "YYYYMMDD", from the first day to the last, with the
  // month ends and leap days among them.
  const Date first = *Date::FromYmd(1, 1, 1), last = *Date::FromYmd(9999, 12, 31);
  // Steps of 29 days move the day and month digits through all their values; in years divisible by
  // 50 the step is one day, so every day of those years is read back too.
  for (Date d = first; d <= last; d = d.AddDays(d.Year() % 50 == 0 ? 1 : 29)) {
    ASSERT_EQ(Date::FromStoredText(d.ToStoredText()), d) << d.ToStoredText();
  }
  // The steps need not land on 31 December 9999, so the last day is checked on its own.
  EXPECT_EQ(Date::FromStoredText(last.ToStoredText()), last);
}

TEST(Dates, MonthBoundsWeekdaysAndNames) {
  const Date d = *Date::FromYmd(2004, 2, 17);
  EXPECT_EQ(d.FirstOfMonth(), *Date::FromYmd(2004, 2, 1));
  EXPECT_EQ(d.LastOfMonth(), *Date::FromYmd(2004, 2, 29));
  EXPECT_EQ(Date::FromYmd(2026, 12, 15)->LastOfMonth(), *Date::FromYmd(2026, 12, 31));
  // Friday as 5 and Thursday as 4 put Monday at 1.
  EXPECT_EQ(Date::FromYmd(2004, 8, 13)->DayOfWeek(), 5);  // Friday
  EXPECT_EQ(Date::FromYmd(2004, 7, 1)->DayOfWeek(), 4);   // Thursday
  EXPECT_EQ(Date::FromYmd(1970, 1, 1)->DayOfWeek(), 4);
  EXPECT_EQ(platform::GermanDayName(5), "Freitag");
  EXPECT_EQ(platform::GermanMonthName(3), "M\x84rz");
  EXPECT_EQ(platform::EnglishMonthAbbreviation(12), "Dec");
  EXPECT_EQ(Date::FromYmd(2004, 12, 31)->AddDays(1), *Date::FromYmd(2005, 1, 1));
}

// Readings within one second agree; the next second shows in the next reading.
TEST(Dates, TheSystemClockFollowsTheSeconds) {
  auto clock = platform::MakeSystemClock();
  auto seconds = [](const platform::LocalTime& t) {
    // Folds a reading into one count of seconds built on the day's serial number, so readings on
    // either side of midnight still compare in order; the long literals widen the arithmetic,
    // since serial times 86400 exceeds an int.
    return (t.date.Serial() * 24L + t.hour) * 3600L + t.minute * 60L + t.second;
  };
  const platform::LocalTime first = clock->Now();
  EXPECT_FALSE(first.date.IsEmpty());
  const platform::LocalTime again = clock->Now();
  EXPECT_LE(seconds(first), seconds(again));
  // Two readings taken back to back may straddle a second boundary, so a difference of one is
  // allowed.
  EXPECT_LE(seconds(again) - seconds(first), 1);
  // Sleeping 1.1 seconds ensures the next reading falls in a later whole second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const platform::LocalTime later = clock->Now();
  EXPECT_GE(seconds(later) - seconds(again), 1);
}

}  // namespace
