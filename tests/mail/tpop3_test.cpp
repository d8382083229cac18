// The POP3 client without a server: the shared trace switch and the calls after a failed connect.
#include "mail/tpop3.h"

#include <gtest/gtest.h>

#include "platform/system/system_info.h"
#include "tests/support/temp_folder.h"

namespace mail {
namespace {

TEST(Tpop3, TraceSwitchIsSharedByAllObjects) {
  TPOP3 first;
  TPOP3 second;
  first.New(true);
  EXPECT_TRUE(TPOP3::lDebug);
  second.New();
  EXPECT_FALSE(TPOP3::lDebug);
}

TEST(Tpop3, LoginAndCloseAfterAFailedConnectAreFalseAndTraced) {
  testing_support::TempFolder folder;
  platform::SetProgramPath(folder.System() + "\\ZEL.EXE");
  STARTSOCKET();
  TPOP3 pop3;
  pop3.New(true);
  // Port 1 of the loopback has no listener: the connect is refused.
  EXPECT_FALSE(pop3.Connect("127.0.0.1", 1));
  EXPECT_FALSE(pop3.Login("konto", "geheim"));
  EXPECT_FALSE(pop3.Close());
  EXPECT_EQ(pop3.oSocket->m_hSocket, kNoSocketText);
  EXPECT_TRUE(pop3.List(true).empty());
  EXPECT_EQ(pop3.GetMessageText("1"), "");
  EXPECT_TRUE(pop3.DeleteMessage("1"));
  const std::string trace = folder.Read("zel.log");
  EXPECT_NE(trace.find(" SEND CONNECT 127.0.0.1\r\n"), std::string::npos);
  EXPECT_NE(trace.find(" SEND USER konto\r\n"), std::string::npos);
  EXPECT_NE(trace.find(" SEND QUIT\r\n"), std::string::npos);
  EXPECT_EQ(trace.find("PASS"), std::string::npos);  // USER failed: no PASS
  platform::SetProgramPath("");
}

}  // namespace
}  // namespace mail
