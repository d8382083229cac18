#include <gtest/gtest.h>

#include "export/main_screen.h"
#include "export/run_context.h"
#include "export/zel.h"
#include "platform/files.h"
#include "platform/scripted_console.h"
#include "platform/system_info.h"
#include "tests/support/scripted_console_scope.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::TempFolder;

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
  EXPECT_EQ(zel::Run().DVON, *platform::Date::FromYmd(2004, 7, 1));
  EXPECT_EQ(zel::Run().DBIS, *platform::Date::FromYmd(2004, 7, 31));
  EXPECT_EQ(zel::Run().CDIR, folder.System());
  // The end of run clears the screen in the console's default colour.
  EXPECT_EQ(console->CellAt(5, 5).character, ' ');
  EXPECT_EQ(console->CellAt(5, 5).attribute, 0x07);
  EXPECT_EQ(folder.Read("zel.ini").find("DATUM=\r\n") != std::string::npos, true);
}

TEST(MainScreen, DateLineAndOperatingSystemLine) {
  EXPECT_EQ(zel::DateLine(*platform::Date::FromYmd(2004, 8, 13)), "FREITAG, 13. AUG  2004");
  EXPECT_EQ(zel::DateLine(*platform::Date::FromYmd(2004, 3, 1)), "MONTAG, 1. M\x84R  2004");
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"SHORT", "SHORT"},
      {"MICROSOFT WINDOWS XP PROFESSIONAL 5.01.2600 SERVICE PACK 2",
       "MICROSOFT WINDOWS XP PROFESSIONAL "},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJK"},
      {"0123456789012345678901234567890123456 X", "0123456789012345678901234567890123456"},
  };
  for (const Case& c : cases) {
    std::string expected = c.line;
    expected.resize(37, ' ');
    EXPECT_EQ(zel::FirstWrappedLine(c.text, 37), expected) << c.text;
  }
}

}  // namespace
