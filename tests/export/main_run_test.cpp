/*
 * Drives zel::MAIN end to end against a temporary folder, a fixed clock, a scripted console and a
 * recording automation object, then checks the screen, the program log, the settings file, the
 * files left behind and the mail calls. MainRunTest points the program path into the temporary
 * folder and pins the clock, and its TearDown puts those globals back so later tests start clean.
 * MainExportTest adds generated merchandise data, settings with a start date and mail options, and
 * an Export helper that answers each message box as it shows up on screen. The last test checks
 * the date line and the width-limited first line on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "export/main_screen.h"
#include "export/run_context.h"
#include "export/zel.h"
#include "platform/automation/automation.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"
#include "platform/tables/table_engine.h"
#include "tests/support/recording_automation.h"
#include "tests/support/scripted_console.h"
#include "tests/support/scripted_console_scope.h"
#include "tests/support/temp_folder.h"
#include "tools/merchandise_data.h"

namespace {

using testing_support::TempFolder;

// The time of day is fixed at 10:11:12, so log lines get a known stamp, such as "01.07.04 10:11:12
// START".
platform::LocalTime At(int y, int mo, int d) {
  platform::LocalTime t;
  t.date = *platform::Date::FromYmd(y, mo, d);
  t.hour = 10;
  t.minute = 11;
  t.second = 12;
  return t;
}

class MainRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run reads zel.ini and writes zel.log in the folder that holds the program path, so a
    // program inside the temporary folder keeps every file the run touches in that folder.
    platform::SetProgramPath(folder.System() + "\\zel");
    platform::SetClock(std::make_unique<platform::FixedClock>(At(2004, 7, 1)));
  }
  void TearDown() override {
    platform::SetProgramPath("");
    platform::SetClock(nullptr);
    platform::SetDefaultFolder("");
  }

  TempFolder folder;
  testing_support::ScriptedConsoleScope console;
};

TEST_F(MainRunTest, WithoutSettingsTheRunEndsSilently) {
  zel::MAIN();
  EXPECT_FALSE(folder.Exists("zel.log"));
  EXPECT_EQ(console->Presents(), 0);
}

TEST_F(MainRunTest, WithoutTheDocumentTableTheRunAlertsAndEnds) {
  folder.Write("zel.ini", "[EXPORT]\r\nDATEN=" + folder.System() + "\\wawi\r\nDATUM=\r\n"
                          "[FIRMA]\r\nNAME=Handelshaus Mustermann und Soehne GmbH & Co. KG\r\n");
  folder.Write("zel_um.dbf", "left over");
  folder.Write("zel_um.ntx", "left over");
  bool alerted = false;
  // Called whenever the script has no keys left. The flag lets only the first call check the
  // screen and answer with Enter; a later call pushes nothing, so the script ends the run.
  console->OnEmpty([&](platform::ScriptedConsole& c) {
    if (alerted) return;
    alerted = true;
    // The main screen under the alert.
    EXPECT_EQ(c.CellAt(0, 0).character, 0xC9);
    EXPECT_EQ(c.CellAt(0, 40).character, 0xCB);
    EXPECT_EQ(c.CellAt(1, 40).character, 0xBA);
    EXPECT_EQ(c.CellAt(2, 40).character, 0xCA);
    EXPECT_EQ(c.CellAt(22, 40).character, 0xCB);
    EXPECT_EQ(c.CellAt(24, 40).character, 0xCA);
    EXPECT_EQ(c.CellAt(5, 5).character, 0xB0);
    EXPECT_EQ(c.CellAt(5, 5).attribute, platform::ParseColorPair("W+/B"));
    EXPECT_EQ(c.RowText(1).substr(42, 24), "DONNERSTAG, 1. JUL  2004");
    EXPECT_EQ(c.RowText(23).substr(42, 30), "HANDELSHAUS MUSTERMANN UND SOE");
    EXPECT_EQ(c.RowText(8).substr(31, 17), "\xBA ZEL STATISTIK \xBA");
    // The separator, partly under the alert box.
    EXPECT_EQ(c.RowText(12).substr(20, 6), std::string(6, '\xCD'));
    EXPECT_EQ(c.RowText(12).substr(53, 6), std::string(6, '\xCD'));
    EXPECT_NE(c.RowText(10).find("Daten nicht gefunden..."), std::string::npos);
    c.PushKey(platform::key::kEnter);
  });
  zel::MAIN();
  EXPECT_TRUE(alerted);
  EXPECT_EQ(folder.Read("zel.log"), "01.07.04 10:11:12 START\r\n01.07.04 10:11:12 ENDE\r\n");
  EXPECT_FALSE(folder.Exists("zel_um.dbf"));
  EXPECT_FALSE(folder.Exists("zel_um.ntx"));
  EXPECT_EQ(zel::Run().CFIRMA, "HANDELSHAUS MUSTERMANN UND SOEHNE GMBH & CO. KG");
  // With DATUM empty the period is the whole month of the clock's date: 1 July 2004 gives 1 July
  // to 31 July.
  EXPECT_EQ(zel::Run().DVON, *platform::Date::FromYmd(2004, 7, 1));
  EXPECT_EQ(zel::Run().DBIS, *platform::Date::FromYmd(2004, 7, 31));
  EXPECT_EQ(zel::Run().CDIR, folder.System());
  // The end of run clears the screen in the console's default colour.
  EXPECT_EQ(console->CellAt(5, 5).character, ' ');
  EXPECT_EQ(console->CellAt(5, 5).attribute, 0x07);
  EXPECT_EQ(folder.Read("zel.ini").find("DATUM=\r\n") != std::string::npos, true);
}

// A whole export over a small generated data root, the user's answers given by the script.
class MainExportTest : public MainRunTest {
 protected:
  static constexpr const char* kQuestion = "Daten als Email an ZEL senden?";
  static constexpr const char* kSent = "Email an ZEL wurden gesendet!";
  static constexpr const char* kExported = "ZEL Daten wurden exportiert!";
  static constexpr const char* kNothing = "Achtung keine Daten exportiert!";

  void SetUp() override {
    MainRunTest::SetUp();
    // Replaces the base clock with one two seconds before midnight on the data's last day. The raw
    // pointer lets a test move the time during the run, and it stays valid while the clock is
    // installed.
    auto fixed = std::make_unique<platform::FixedClock>(Moment(2004, 7, 31, 23, 59, 58));
    clock = fixed.get();
    platform::SetClock(std::move(fixed));
    zeltools::MerchandiseDataOptions data;
    data.root = folder.File("wawi");
    data.documents = 12;
    data.lastDay = *platform::Date::FromYmd(2004, 7, 31);
    std::string error;
    ASSERT_TRUE(zeltools::WriteMerchandiseData(data, &error)) << error;
    folder.Write("zel.ini", "[EXPORT]\r\nDATEN=" + folder.System() + "\\wawi\r\nDATUM=01.01.04\r\n"
                            "[FIRMA]\r\nNAME=Muster\r\n[EMAIL]\r\nTYPE=4\r\n"
                            "MAIL=daten@example.org\r\n");
    // Reports the automation server as running and creatable with no failing member, and records
    // each call in a shared log kept as outlook.
    auto automation = std::make_unique<platform::RecordingAutomation>(
        platform::RecordingAutomation::Options{.running = true, .creatable = true, .failMember = ""});
    outlook = automation->Log();
    platform::SetAutomation(std::move(automation));
  }
  void TearDown() override {
    platform::DbCloseAll();
    platform::SetAutomation(nullptr);
    MainRunTest::TearDown();
  }

  static platform::LocalTime Moment(int y, int mo, int d, int h, int mi, int s) {
    platform::LocalTime t = At(y, mo, d);
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
  }

  // Runs MAIN over every document: the period typed whole, each box answered with Enter, the
  // mail question with `mail` after `beforeAnswer`. Returns the boxes in the order they came.
  std::vector<std::string> Export(char mail, const std::function<void()>& beforeAnswer = {}) {
    std::vector<std::string> boxes;
    // The keys fill the period fields whole: "010100" gives 01.01.00 and "311259" gives 31.12.59,
    // which the log shows as "EXPORT 01.01.00 - 31.12.59".
    console->PushKeys("010100311259");
    console->OnEmpty([&](platform::ScriptedConsole& c) {
      std::string box;
      // Texts are tried in list order, and the first one found on any row names the box; the row
      // loop stops as soon as box is set.
      for (const char* text : {kQuestion, kSent, kExported, kNothing}) {
        for (int r = 0; r < platform::kScreenRows && box.empty(); ++r) {
          if (c.RowText(r).find(text) != std::string::npos) box = text;
        }
      }
      if (box.empty()) return;  // not a box of the run: the script ends the test
      boxes.push_back(box);
      if (box == kQuestion) {
        if (beforeAnswer) beforeAnswer();
        c.PushKey(mail);
      } else {
        c.PushKey(platform::key::kEnter);
      }
    });
    zel::MAIN();
    return boxes;
  }

  // The events of the program log, without date and time.
  std::vector<std::string> LogEvents() const {
    std::vector<std::string> events;
    const std::string log = folder.Read("zel.log");
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find("\r\n", at);
      // Each log line begins with an 18-character stamp "dd.mm.yy hh:mm:ss ", so the event starts
      // 18 characters in and runs up to the CR LF.
      events.push_back(log.substr(at + 18, end - at - 18));
      at = end + 2;
    }
    return events;
  }

  bool Attached(const std::string& archive) const {
    // Matches only the exact recorded call, with the archive's full path and 1 as the second
    // argument.
    return std::find(outlook->begin(), outlook->end(), "Attachments.Add(" + archive + ",1)") !=
           outlook->end();
  }
  bool AnyAttachment() const {
    for (const std::string& line : *outlook) {
      if (line.find("Attachments") != std::string::npos) return true;
    }
    return false;
  }

  platform::FixedClock* clock = nullptr;
  std::shared_ptr<std::vector<std::string>> outlook;
};

TEST_F(MainExportTest, TheArchiveWrittenBeforeMidnightIsMailedAfterIt) {
  // The clock passes midnight just before the mail answer, yet the archive keeps the 31 July name
  // and the log's first stamp still reads 23:59:58, so both are taken before the answer.
  const auto boxes = Export('J', [&] { clock->Set(Moment(2004, 8, 1, 0, 0, 3)); });
  EXPECT_EQ(boxes, (std::vector<std::string>{kQuestion, kSent}));
  ASSERT_TRUE(folder.Exists("20040731.zip"));
  EXPECT_TRUE(Attached(folder.System() + "\\20040731.zip"));
  EXPECT_EQ(folder.Read("zel.log").substr(0, 18), "31.07.04 23:59:58 ");
  EXPECT_EQ(LogEvents(), (std::vector<std::string>{"START", "EXPORT 01.01.00 - 31.12.59",
                                                    "EMAIL OK", "ENDE"}));
}

TEST_F(MainExportTest, AnOlderArchiveOfTheDayIsNotMailedWhenThisRunCouldNotWriteOne) {
  // An archive of the same name is already there. After the failed write its content is unchanged
  // and nothing is attached, even though the sent box still appears.
  folder.Write("20040731.zip", "an earlier export");
  // The writer builds the archive under this name first; a folder there makes it fail.
  std::filesystem::create_directory(folder.File("20040731.zip.$$$"));
  const auto boxes = Export('J');
  EXPECT_EQ(boxes, (std::vector<std::string>{kQuestion, kSent}));
  EXPECT_EQ(folder.Read("20040731.zip"), "an earlier export");
  EXPECT_FALSE(AnyAttachment());
}

// A text file that this run cannot write, each of the three in turn: as a folder in its place,
// or as a file that takes no bytes (a link to a full device).
TEST_F(MainExportTest, ATextFileThatCannotBeWrittenMeansNothingIsExported) {
  for (const char* name : {"zel_um.txt", "zel_info.txt", "zel_wg.txt"}) {
    for (const bool full : {false, true}) {
      SCOPED_TRACE(std::string(name) + (full ? " on a full device" : " as a folder"));
      // Clears the previous pass's folder or link and the log, so LogEvents sees only this pass's
      // events; outlook is cleared for the same reason.
      std::filesystem::remove_all(folder.File(name));
      std::filesystem::remove(folder.File("zel.log"));
      if (full) {
        std::filesystem::create_symlink("/dev/full", folder.File(name));
      } else {
        std::filesystem::create_directory(folder.File(name));
      }
      outlook->clear();
      const auto boxes = Export('J');
      EXPECT_EQ(boxes, std::vector<std::string>{kNothing});
      EXPECT_EQ(LogEvents(), (std::vector<std::string>{"START", "ENDE"}));
      // The start date in the settings stays 01.01.04 when nothing is exported.
      EXPECT_NE(folder.Read("zel.ini").find("DATUM=01.01.04\r\n"), std::string::npos);
      EXPECT_TRUE(outlook->empty());
      std::filesystem::remove_all(folder.File(name));
    }
  }
  // With the three files writable again the same run exports.
  EXPECT_EQ(Export('N'), (std::vector<std::string>{kQuestion, kExported}));
}

TEST(MainScreen, DateLineAndOperatingSystemLine) {
  // The day has no leading zero, the month is three upper-case letters, and two spaces come before
  // the year.
  EXPECT_EQ(zel::DateLine(*platform::Date::FromYmd(2004, 8, 13)), "FREITAG, 13. AUG  2004");
  EXPECT_EQ(zel::DateLine(*platform::Date::FromYmd(2004, 3, 1)), "MONTAG, 1. M\x84R  2004");
  struct Case {
    const char* text;
    const char* line;
  };
  // The width is 37. The long system text breaks after the space that follows PROFESSIONAL,
  // because the next word would run past column 37. A word longer than 37 is cut at 37, and
  // exactly 37 characters before a space are all kept.
  const Case cases[] = {
      {"SHORT", "SHORT"},
      {"MICROSOFT WINDOWS XP PROFESSIONAL 5.01.2600 SERVICE PACK 2",
       "MICROSOFT WINDOWS XP PROFESSIONAL "},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK"},
      {"0123456789012345678901234567890123456 X", "0123456789012345678901234567890123456"},
  };
  for (const Case& c : cases) {
    std::string expected = c.line;
    // FirstWrappedLine returns exactly 37 characters, so the expected line is padded with spaces
    // to that width.
    expected.resize(37, ' ');
    EXPECT_EQ(zel::FirstWrappedLine(c.text, 37), expected) << c.text;
  }
}

}  // namespace
