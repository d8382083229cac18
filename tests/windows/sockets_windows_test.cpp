// Windows Sockets on the loopback address: start-up, the address forms, a connection both ways,
// the receive limit and closing.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/sockets/sockets.h"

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

// A connected pair on the loopback address: `client` for the test, `peer` for a thread.
struct ConnectedPair {
  ConnectedPair() {
    const SocketId listener = OpenStreamSocket();
    EXPECT_TRUE(BindSocket(listener, {127, 0, 0, 1}, 0));
    EXPECT_TRUE(ListenOnSocket(listener, 1));
    client = OpenStreamSocket();
    EXPECT_TRUE(ConnectSocket(client, {127, 0, 0, 1}, LocalPort(listener).value_or(0)));
    peer = AcceptOnSocket(listener);
    CloseSocket(listener);
  }
  SocketId client = kNoSocket;
  SocketId peer = kNoSocket;
};

// More than the connection's buffers hold, so that the peer's pace decides.
std::string LargeText() {
  std::string text(16u * 1024u * 1024u, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(WindowsSockets, SendHandsEveryByteToAPeerThatReadsSlowly) {
  ConnectedPair pair;
  ASSERT_NE(pair.peer, kNoSocket);
  const std::string text = LargeText();
  std::string received;
  // At most 64 KiB per 16 ms: four seconds in all, four times the send limit, but never
  // anywhere near the limit without taking something.
  std::thread reader([&] {
    std::string block(64 * 1024, ' ');
    long long n;
    while ((n = ReceiveFromSocket(pair.peer, block.data(), block.size())) > 0) {
      received.append(block, 0, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    CloseSocket(pair.peer);
  });
  // Wine's threads and waits are coarser than the system's: a second leaves room for them.
  SetSocketSendTimeout(pair.client, 1000);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(SendOnSocket(pair.client, text.data(), text.size()));
  EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  // The socket is back in blocking mode: a receive waits for the peer's close.
  SetSocketReceiveTimeout(pair.client, 0);
  ::shutdown(static_cast<SOCKET>(pair.client), SD_SEND);
  char c;
  EXPECT_EQ(ReceiveFromSocket(pair.client, &c, 1), 0);
  reader.join();
  CloseSocket(pair.client);
  EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes";
}

TEST_F(WindowsSockets, SendFailsWhenThePeerStopsTakingForTheLimit) {
  ConnectedPair pair;
  ASSERT_NE(pair.peer, kNoSocket);
  SetSocketSendTimeout(pair.client, 200);
  const std::string text = LargeText();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(SendOnSocket(pair.client, text.data(), text.size()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  CloseSocket(pair.client);
  CloseSocket(pair.peer);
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
