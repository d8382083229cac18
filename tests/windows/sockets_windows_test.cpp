// Windows Sockets on the loopback address: start-up, the address forms, a connection both ways,
// the receive limit and closing.
#include <gtest/gtest.h>

#include <string>

#include "platform/sockets.h"

namespace platform {
namespace {

class WindowsSockets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(StartSockets()); }
  static void TearDownTestSuite() { CleanupSockets(); }
};

TEST_F(WindowsSockets, DottedAndLookedUpAddresses) {
  EXPECT_EQ(ParseDottedIPv4("127.0.0.1"), (IPv4Address{127, 0, 0, 1}));
  EXPECT_EQ(ParseDottedIPv4("127.1"), (IPv4Address{127, 0, 0, 1}));
  EXPECT_FALSE(ParseDottedIPv4("255.255.255.255").has_value());
  EXPECT_FALSE(ParseDottedIPv4("mail.example").has_value());
  EXPECT_EQ(DottedText({10, 0, 255, 1}), "10.0.255.1");
  const auto local = LookupHostIPv4("localhost");
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local.front()[0], 127);
  EXPECT_TRUE(LookupHostIPv4("no-such-host.invalid").empty());
  const auto name = LocalHostName(80);
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
  EXPECT_FALSE(LocalHostName(1).has_value());
}

TEST_F(WindowsSockets, ConnectSendReceiveAndClose) {
  const SocketId server = OpenStreamSocket();
  ASSERT_NE(server, kNoSocket);
  ASSERT_TRUE(BindSocket(server, {127, 0, 0, 1}, 0));
  const auto port = LocalPort(server);
  ASSERT_TRUE(port.has_value());
  ASSERT_TRUE(ListenOnSocket(server, 10));

  const SocketId client = OpenStreamSocket();
  ASSERT_TRUE(ConnectSocket(client, {127, 0, 0, 1}, *port));
  const SocketId accepted = AcceptOnSocket(server);
  ASSERT_NE(accepted, kNoSocket);

  const std::string greeting("220 ready\r\n\0x", 13);  // a zero byte travels like any other
  ASSERT_TRUE(SendOnSocket(accepted, greeting.data(), greeting.size()));
  std::string buffer(64, ' ');
  long long got = 0;
  while (got < 13) {
    const long long n = ReceiveFromSocket(client, buffer.data() + got, buffer.size() - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(buffer.substr(0, 13), greeting);
  EXPECT_EQ(buffer.substr(13), std::string(51, ' '));

  // A silent peer: the receive limit ends the wait as an error.
  SetSocketReceiveTimeout(client, 200);
  EXPECT_EQ(ReceiveFromSocket(client, buffer.data(), 1), -1);
  SetSocketSendTimeout(client, 10000);

  // An orderly close by the peer reads as 0.
  ASSERT_TRUE(CloseSocket(accepted));
  SetSocketReceiveTimeout(client, 0);
  EXPECT_EQ(ReceiveFromSocket(client, buffer.data(), 1), 0);
  EXPECT_TRUE(CloseSocket(client));
  EXPECT_FALSE(CloseSocket(client));
  EXPECT_TRUE(CloseSocket(server));
}

TEST_F(WindowsSockets, NumbersThatAreNoSocketsAreRefused) {
  EXPECT_FALSE(SendOnSocket(kNoSocket, "x", 1));
  EXPECT_EQ(ReceiveFromSocket(0x20202020u, nullptr, 0), -1);  // four blanks
  EXPECT_FALSE(CloseSocket(0x20202020u));
  EXPECT_FALSE(ConnectSocket(12345u, {127, 0, 0, 1}, 25));
  EXPECT_FALSE(LocalPort(kNoSocket).has_value());
}

TEST_F(WindowsSockets, ConnectToAClosedPortFails) {
  const SocketId probe = OpenStreamSocket();
  ASSERT_TRUE(BindSocket(probe, {127, 0, 0, 1}, 0));
  const auto port = LocalPort(probe);
  ASSERT_TRUE(port.has_value());
  ASSERT_TRUE(CloseSocket(probe));  // the port is free and nobody listens there
  const SocketId client = OpenStreamSocket();
  EXPECT_FALSE(ConnectSocket(client, {127, 0, 0, 1}, *port));
  EXPECT_TRUE(CloseSocket(client));
}

}  // namespace
}  // namespace platform
