/*
 * Drives the runtime-error handling against a scripted console. The box shows the error and offers
 * only the choices the error allows. Quit writes error.log and ends the process with code 1, and
 * input that has run out also leads to Quit. An installed handler replaces the box entirely. The
 * box reads its answer from keys queued beforehand or pushed by an OnEmpty hook once the box is
 * drawn.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/errors/runtime_error.h"
#include "tests/support/scripted_console.h"
#include "tests/support/scripted_console_scope.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::ErrorChoice;
using platform::RuntimeError;

// Builds the same open failure each time; only whether Retry and Default may be offered changes.
RuntimeError OpenError(bool retry, bool dflt) {
  RuntimeError e;
  e.subsystem = "DBFNTX";
  e.code = 1001;
  e.description = "Open error";
  e.filename = "\\WAWI\\DATEN\\AS1000.DBF";
  e.operation = "open table";
  e.osCode = 2;
  e.canRetry = retry;
  e.canDefault = dflt;
  return e;
}

class RuntimeErrorBoxTest : public ::testing::Test {
 protected:
  bool OnScreen(const std::string& text) const {
    for (int r = 0; r < platform::kScreenRows; ++r) {
      if (console->RowText(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  testing_support::ScriptedConsoleScope console;
};

TEST_F(RuntimeErrorBoxTest, ShowsTheErrorAndReturnsTheAllowedChoice) {
  console->Write(3, 3, "under the box");
  const std::string before = console->SaveScreen();
  // The hook runs when the queue runs dry, which is after the box is drawn, so it can check the
  // text before answering with 'r'.
  console->OnEmpty([&](platform::ScriptedConsole& c) {
    EXPECT_TRUE(OnScreen("Error DBFNTX/1001"));
    EXPECT_TRUE(OnScreen("Open error: \\WAWI\\DATEN\\AS1000.DBF (OS 2)"));
    EXPECT_TRUE(OnScreen(" Quit "));
    EXPECT_TRUE(OnScreen(" Retry "));
    EXPECT_TRUE(OnScreen(" Default "));
    c.PushKey('r');
  });
  EXPECT_EQ(platform::RaiseRuntimeError(OpenError(true, true)), ErrorChoice::kRetry);
  // The box puts back what it covered, text beneath it included.
  EXPECT_EQ(console->SaveScreen(), before);

  console->OnEmpty(nullptr);
  // Without a hook, keys queued beforehand answer the box; the selection starts on Quit and moves
  // right.
  console->PushKey(platform::key::kRight);  // Quit -> Retry
  console->PushKey(platform::key::kRight);  // Retry -> Default
  console->PushKey(platform::key::kEnter);
  EXPECT_EQ(platform::RaiseRuntimeError(OpenError(true, true)), ErrorChoice::kDefault);

  // A choice the operation does not allow is not offered.
  console->PushKey('d');
  // Default is not allowed here, so the 'd' before this key is passed over and this 'r' decides.
  console->PushKey('r');
  EXPECT_EQ(platform::RaiseRuntimeError(OpenError(true, false)), ErrorChoice::kRetry);
}

TEST_F(RuntimeErrorBoxTest, QuitWritesTheErrorReportAndEndsWithCodeOne) {
  testing_support::TempFolder folder;
  // EXPECT_EXIT runs the block in a child process, so the chdir and the exit leave the test runner
  // alone; code 3 marks a failed chdir, and code 0 would mean Quit did not end the run.
  EXPECT_EXIT(
      {
        if (::chdir(folder.Native().c_str()) != 0) std::exit(3);
        console->PushKey('q');
        platform::RaiseRuntimeError(OpenError(true, true));
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // The child wrote the report into its current folder, the temporary one, so the parent reads it
  // from there.
  const std::string report = folder.Read("error.log");
  EXPECT_NE(report.find("DBFNTX/1001"), std::string::npos) << report;
  EXPECT_NE(report.find("Open error"), std::string::npos);
  EXPECT_NE(report.find("\\WAWI\\DATEN\\AS1000.DBF"), std::string::npos);
  EXPECT_NE(report.find("open table"), std::string::npos);
}

// Without anyone to answer (the terminal gone, the input at its end) the box does not wait: it
// takes Quit, so the run ends with its report and code 1.
TEST_F(RuntimeErrorBoxTest, AtTheEndOfTheInputTheBoxQuits) {
  testing_support::TempFolder folder;
  EXPECT_EXIT(
      {
        if (::chdir(folder.Native().c_str()) != 0) std::exit(3);
        console->EndInput();
        platform::RaiseRuntimeError(OpenError(true, true));
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(folder.Read("error.log").find("DBFNTX/1001"), std::string::npos);
}

TEST_F(RuntimeErrorBoxTest, AHandlerTakesThePlaceOfTheBox) {
  int calls = 0;
  // While a handler is set, its return value is the answer and no box is drawn; it is cleared
  // afterwards so later tests see the box again.
  platform::SetRuntimeErrorHandler([&](const RuntimeError& e) {
    ++calls;
    EXPECT_EQ(e.description, "Open error");
    return ErrorChoice::kDefault;
  });
  EXPECT_EQ(platform::RaiseRuntimeError(OpenError(false, true)), ErrorChoice::kDefault);
  platform::SetRuntimeErrorHandler(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(console->QueueEmpty());
}

}  // namespace
