/*
 * Tests the mail-sending routines: reading the leading number of a login setting, the fixed body
 * text, and SENDMAIL driving a mail application through the platform automation interface. The
 * fixture points the program path, clock and configuration file into a temporary folder. Each test
 * then installs a recording automation whose shared log captures every call in order, and compares
 * that sequence. TearDown clears the process-wide automation, path and clock so that no later test
 * inherits them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "mail/sendmail.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"
#include "tests/support/recording_automation.h"
#include "tests/support/scripted_console.h"
#include "tests/support/scripted_console_scope.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Decimal;
using testing_support::TempFolder;

// Leading blanks and tabs are skipped, a sign and a fraction are read, and reading stops at the
// first other character. Text with no number gives 0: "\t3x" gives 3, but "- 1" gives 0 because a
// blank follows the sign.
TEST(LoginTypeNumber, ReadsTheNumberAtTheStart) {
  struct Case {
    const char* setting;
    const char* number;
  };
  const Case cases[] = {{"", "0"},     {"abc", "0"},  {"0", "0"},   {"1", "1"},    {" 2", "2"},
                        {"\t3x", "3"}, {"4", "4"},    {"7", "7"},   {"1.5", "1.5"}, {"-1", "-1"},
                        {"+2", "2"},   {"2.", "2"},   {"- 1", "0"}, {"12abc", "12"}};
  for (const Case& c : cases) {
    // Both sides are compared as Decimal values, so "2." and "2" match, and the setting is printed
    // when a case fails.
    EXPECT_EQ(mail::LoginTypeNumber(c.setting), *Decimal::Parse(c.number)) << c.setting;
  }
}

TEST(MailText, EightLinesNamingThePeriodAndTheCompany) {
  const auto from = *platform::Date::FromYmd(2004, 8, 1);
  const auto to = *platform::Date::FromYmd(2004, 8, 31);
  // Eight CRLF-ended lines: a first line holding only a blank, the period as dd.mm.yy on the third
  // line, and the company name last.
  EXPECT_EQ(mail::MailText(from, to, "Muster GmbH"),
            " \r\nanbei erhalten Sie als Anlage die Daten fuer den\r\n"
            "den Zeitraum 01.08.04 bis 31.08.04.\r\n"
            "Ihre Anlagen sind im TXT-Format erstellt worden.\r\n \r\n \r\nMfG\r\nMuster GmbH\r\n");
}

class OutlookRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program path lies in the temporary folder, so zel.ini is read from there and the zel.log
    // checks below look there too.
    platform::SetProgramPath(folder.System() + "\\zel");
    // Fixes today at 13 Aug 2004, the date used in the archive names these tests write.
    platform::SetClock(std::make_unique<platform::FixedClock>(Now()));
    folder.Write("zel.ini", "[EMAIL]\r\nTYPE=4\r\nMAIL= daten@example.org\r\n[FIRMA]\r\nNAME=Muster\r\n");
  }
  void TearDown() override {
    platform::SetAutomation(nullptr);
    platform::SetProgramPath("");
    platform::SetClock(nullptr);
  }
  static platform::LocalTime Now() {
    platform::LocalTime t;
    t.date = *platform::Date::FromYmd(2004, 8, 13);
    return t;
  }
  // The log pointer is taken before ownership moves to the platform, so the test can still read it
  // afterwards.
  std::shared_ptr<std::vector<std::string>> Install(platform::RecordingAutomation::Options o) {
    auto automation = std::make_unique<platform::RecordingAutomation>(o);
    auto log = automation->Log();
    platform::SetAutomation(std::move(automation));
    return log;
  }
  // `archive`: the archive the export wrote, empty when it wrote none.
  bool Send(const std::string& archive = "") {
    return mail::SENDMAIL(*platform::Date::FromYmd(2004, 8, 1), *platform::Date::FromYmd(2004, 8, 31),
                          archive);
  }

  TempFolder folder;
  testing_support::ScriptedConsoleScope console;
};

// The log fixes the order: logon, item creation, recipient, subject, body, attachment, save and
// display, with each obtained object released after use and the application released last.
TEST_F(OutlookRoadTest, PreparesTheMessageWithTheArchiveInTheFixedOrder) {
  folder.Write("20040813.zip", "PK");
  auto log = Install({.running = true, .creatable = true, .failMember = ""});
  const std::string archive = folder.System() + "\\20040813.zip";
  EXPECT_TRUE(Send(archive));
  const std::vector<std::string> expected = {
      "GetActiveObject(Outlook.Application)",
      "Outlook.Application.GetNameSpace(Mapi)",
      "GetNameSpace.Logon()",
      "Logon.Release",
      "Outlook.Application.CreateItem(0)",
      "CreateItem.To= daten@example.org",
      "CreateItem.Subject=Zel-Marktinformationen",
      "CreateItem.Body=" + mail::MailText(*platform::Date::FromYmd(2004, 8, 1),
                                          *platform::Date::FromYmd(2004, 8, 31), "Muster"),
      "CreateItem.Attachments",
      "Attachments.Add(" + archive + ",1)",
      "Add.Release",
      "Attachments.Release",
      "CreateItem.Save()",
      "Save.Release",
      "CreateItem.Display()",
      "Display.Release",
      "CreateItem.Release",
      "GetNameSpace.Release",
      "Outlook.Application.Release",
  };
  EXPECT_EQ(*log, expected);
  EXPECT_FALSE(folder.Exists("zel.log"));
}

TEST_F(OutlookRoadTest, WithoutTheArchiveTheMessageGoesWithoutAttachment) {
  folder.Write("zel_um.txt", "x");
  // An archive of the day from an earlier run is not this run's.
  folder.Write("20040813.zip", "PK");
  // The application is not running, so GetActiveObject fails and CreateObject follows. No archive
  // is passed, so no Attachments call appears even though a zip of the day exists.
  auto log = Install({.running = false, .creatable = true, .failMember = ""});
  EXPECT_TRUE(Send());
  EXPECT_EQ(log->front(), "GetActiveObject(Outlook.Application)");
  EXPECT_EQ((*log)[1], "CreateObject(Outlook.Application)");
  for (const std::string& line : *log) EXPECT_EQ(line.find("Attachments"), std::string::npos) << line;
}

TEST_F(OutlookRoadTest, WithoutOutlookOneAlertAndFalse) {
  auto log = Install({.running = false, .creatable = false, .failMember = ""});
  bool alerted = false;
  // Runs when Send waits for a key with none queued: it checks that some screen row shows the
  // alert, then answers with Enter.
  console->OnEmpty([&](platform::ScriptedConsole& c) {
    bool found = false;
    for (int r = 0; r < platform::kScreenRows; ++r) {
      found |= c.RowText(r).find("ERROR! Outlook not avialable.") != std::string::npos;
    }
    EXPECT_TRUE(found);
    alerted = true;
    c.PushKey(platform::key::kEnter);
  });
  EXPECT_FALSE(Send());
  EXPECT_TRUE(alerted);
  // Only the two attempts to obtain the application were made.
  EXPECT_EQ(log->size(), 2u);
  EXPECT_FALSE(folder.Exists("zel.log"));
}

TEST_F(OutlookRoadTest, APlatformWithoutAutomationEndsWithTheAlert) {
  // With no automation installed, Send fails; the empty queue afterwards shows that the alert
  // consumed the Esc key.
  platform::SetAutomation(nullptr);
  console->PushKey(platform::key::kEsc);
  EXPECT_FALSE(Send());
  EXPECT_TRUE(console->QueueEmpty());
}

// A failing call after the application was obtained meets the general error handling: the box
// offers only "Quit", which writes the error report and ends the run with exit code 1.
TEST_F(OutlookRoadTest, AFailedLaterCallEndsTheRunThroughTheErrorBox) {
  // The block runs in a child process. The chdir places error.log in the folder, and exit(0) is
  // reached only if Send returns, which would not match the expected exit code 1.
  EXPECT_EXIT(
      {
        ::chdir(folder.Native().c_str());
        Install({.running = true, .creatable = true, .failMember = "Body"});
        console->PushKey(platform::key::kRight);  // only one button: stays on Quit
        console->PushKey(platform::key::kEnter);
        Send();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // The report names the member whose call failed.
  EXPECT_NE(folder.Read("error.log").find("Body"), std::string::npos);
}

}  // namespace
