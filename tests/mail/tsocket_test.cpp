// The socket layer against a real loopback peer running in a thread.
#include "mail/tsocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/console/console.h"
#include "platform/sockets/sockets.h"
#include "tests/support/scripted_console.h"

namespace mail {
namespace {

using platform::SocketId;

// Held as a std::string so that it compares directly with m_hSocket and concatenates, as in kNone
// + "tail" below.
const std::string kNone = kNoSocketText;

// A listening socket on 127.0.0.1 with a system-chosen port; `serve` runs in a thread with the
// accepted connection's socket and owns it.
class LoopbackPeer {
 public:
  // Binds port 0 so the system picks a free port, listens with a backlog of 1 and reads the port
  // back; Port() is 0 if that read fails.
  explicit LoopbackPeer(std::function<void(SocketId)> serve) {
    listener_ = platform::OpenStreamSocket();
    const platform::IPv4Address loopback{127, 0, 0, 1};
    EXPECT_TRUE(platform::BindSocket(listener_, loopback, 0));
    EXPECT_TRUE(platform::ListenOnSocket(listener_, 1));
    port_ = platform::LocalPort(listener_).value_or(0);
    // The thread accepts exactly one connection and captures this, so the object must not move,
    // which is why copying is deleted.
    thread_ = std::thread([this, serve] {
      SocketId peer = platform::AcceptOnSocket(listener_);
      // If accept fails, serve is never called.
      if (peer != platform::kNoSocket) serve(peer);
    });
  }
  // Joins before closing the listener, so the destructor blocks until serve returns. A serve that
  // waits for the client's close therefore needs the client closed before the peer goes out of
  // scope.
  ~LoopbackPeer() {
    thread_.join();
    platform::CloseSocket(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  int Port() const { return port_; }

 private:
  SocketId listener_ = platform::kNoSocket;
  int port_ = 0;
  std::thread thread_;
};

void Send(SocketId s, std::string_view bytes) { platform::SendOnSocket(s, bytes.data(), bytes.size()); }

// Reads until the client closes, so the peer holds its end open for as long as the test needs.
void WaitForClose(SocketId s) {
  char c;
  // Ends on 0 (orderly close) or on a negative error result.
  while (platform::ReceiveFromSocket(s, &c, 1) > 0) {
  }
}

class TSocketTest : public ::testing::Test {
 protected:
  // Starts the socket layer once, before any test of the suite.
  static void SetUpTestSuite() { STARTSOCKET(); }
};

// name becomes the suffix of the parameterized test's name.
struct LineCase {
  const char* name;
  std::string bytes;  // sent, then the peer closes
  std::vector<std::string> lines;  // what consecutive ReceiveLine calls yield
};

class ReceiveLineTest : public TSocketTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReceiveLineTest, SplitsTheByteStreamIntoLines) {
  const LineCase& c = GetParam();
  LoopbackPeer peer([&](SocketId s) {
    Send(s, c.bytes);
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  for (const std::string& expected : c.lines) EXPECT_EQ(socket.ReceiveLine(), expected);
  // After the close every further line is empty at once.
  EXPECT_EQ(socket.ReceiveLine(), "");
  EXPECT_TRUE(socket.Close());
}

// Each case is one line rule. A bare LF gives an empty line, a CR inside a line is kept, and only
// the single CR before the LF is removed ("A\r\r\n" gives "A\r"). A close without LF ends the
// line, and an explicit length of 5 keeps the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReceiveLineTest,
    ::testing::Values(LineCase{"CrLf", "A\r\n", {"A"}}, LineCase{"BareLf", "\n", {""}},
                      LineCase{"InnerCr", "A\rB\n", {"A\rB"}},
                      LineCase{"OnlyOneCrRemoved", "A\r\r\n", {"A\r"}},
                      LineCase{"CloseEndsTheLine", "AB", {"AB"}},
                      LineCase{"NextLineStartsAfterLf", "220 a\r\n250 b\r\n", {"220 a", "250 b"}},
                      LineCase{"ZeroByteKept", std::string("A\0B\r\n", 5), {std::string("A\0B", 3)}}),
    [](const auto& param) { return std::string(param.param.name); });

// The peer sends nothing and holds its end open, so only the 50 ms limit ends the read, with an
// empty line.
TEST_F(TSocketTest, SilentPeerGivesAnEmptyLineAfterTheReceiveLimit) {
  LoopbackPeer peer([](SocketId s) {
    WaitForClose(s);
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  socket.SetReceiveTimeout(50);
  EXPECT_EQ(socket.ReceiveLine(), "");
  // -1 leaves the limit set before on the socket, so this read ends the same way.
  socket.SetReceiveTimeout(-1);
  EXPECT_EQ(socket.ReceiveLine(), "");
  EXPECT_TRUE(socket.Close());
}

// Six one-byte sends 20 ms apart take about 120 ms in all. The line arrives as long as each single
// wait stays under 2000 ms.
TEST_F(TSocketTest, LimitBoundsEachByteNotTheWholeLine) {
  LoopbackPeer peer([](SocketId s) {
    for (char c : std::string("slow\r\n")) {
      Send(s, std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    WaitForClose(s);
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  socket.SetReceiveTimeout(2000);
  EXPECT_EQ(socket.ReceiveLine(), "slow");
  socket.Close();
}

TEST_F(TSocketTest, SendStringReachesThePeerWithZeroBytes) {
  std::string received;
  {
    // received is written by the peer thread; reading it after the block is ordered because the
    // peer's destructor joins that thread.
    LoopbackPeer peer([&](SocketId s) {
      char buffer[64];
      long long n;
      while ((n = platform::ReceiveFromSocket(s, buffer, sizeof buffer)) > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
      }
      platform::CloseSocket(s);
    });
    TSocket socket;
    socket.SetSendTimeout(1000);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    // The explicit length of 10 makes the zero byte and the '!' after it part of what is sent.
    EXPECT_TRUE(socket.SendString(std::string("HELO x\r\n\0!", 10)));
    EXPECT_TRUE(socket.Close());
  }
  EXPECT_EQ(received, std::string("HELO x\r\n\0!", 10));
}

TEST_F(TSocketTest, SendOnAConnectionThePeerClosedFailsWithoutEndingTheProgram) {
  LoopbackPeer peer([](SocketId s) { platform::CloseSocket(s); });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  // The empty line confirms that the peer's close has arrived before the sends start.
  EXPECT_EQ(socket.ReceiveLine(), "");  // the peer's close has arrived
  bool failed = false;
  // Sends may still succeed for a while after the peer's close, so the loop tries up to 200 times,
  // 5 ms apart, about one second. The test only completes if the failing send leaves the process
  // running.
  for (int i = 0; i < 200 && !failed; ++i) {
    failed = !socket.SendString("NOOP\r\n");
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(failed);
  socket.Close();
}

// More than the connection's buffers on both ends hold, so that the peer's pace decides.
std::string LargeText() {
  // 16 MiB, 16,777,216 bytes, filled with a repeating a to z pattern so that lost or reordered
  // bytes show in the comparison.
  std::string text(16u * 1024u * 1024u, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(TSocketTest, SendStringHandsEveryByteToAPeerThatReadsSlowly) {
  const std::string text = LargeText();
  std::string received;
  {
    // At most 64 KiB per 16 ms: four seconds in all, four times the send limit, but never
    // anywhere near the limit without taking something, even on a busy machine.
    LoopbackPeer peer([&](SocketId s) {
      std::string block(64 * 1024, ' ');
      long long n;
      while ((n = platform::ReceiveFromSocket(s, block.data(), block.size())) > 0) {
        received.append(block, 0, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
      }
      platform::CloseSocket(s);
    });
    TSocket socket;
    // The 1000 ms limit applies while the send makes no progress. About 256 blocks of 64 KiB at 16
    // ms each come to roughly 4 s, yet the send must succeed.
    socket.SetSendTimeout(1000);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(socket.SendString(text));
    // The whole send lasting longer than the limit proves that the limit bounds the waits, not the
    // total.
    EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_TRUE(socket.Close());
  }
  // EXPECT_TRUE on == avoids printing two 16 MiB strings on failure; only the sizes are shown.
  EXPECT_TRUE(received == text) << received.size() << " of " << text.size() << " bytes";
}

TEST_F(TSocketTest, SendStringFailsWhenThePeerStopsTakingForTheLimit) {
  std::promise<void> sent;
  std::shared_future<void> done = sent.get_future().share();
  // The peer never reads, so once the connection's buffers fill, no progress is made for 200 ms
  // and SendString returns false. The shared_future is copied into the lambda because
  // std::function needs a copyable callable.
  LoopbackPeer peer([done](SocketId s) {
    done.wait();
    platform::CloseSocket(s);
  });
  TSocket socket;
  socket.SetSendTimeout(200);
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  EXPECT_FALSE(socket.SendString(LargeText()));
  // Releases the peer so that it closes and the destructor's join can finish.
  sent.set_value();
  socket.Close();
}

TEST_F(TSocketTest, ReceiveStringCollectsUntilThePeerCloses) {
  LoopbackPeer peer([](SocketId s) {
    Send(s, "+OK one\r\n");
    Send(s, "+OK two\r\n");
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  // ReceiveString collects both sends raw, CRLFs included, until the close.
  EXPECT_EQ(socket.ReceiveString(), "+OK one\r\n+OK two\r\n");
  EXPECT_EQ(socket.ReceiveChar(), "");
  socket.Close();
}

TEST_F(TSocketTest, ReceiveChar) {
  LoopbackPeer peer([](SocketId s) {
    Send(s, "xy");
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  EXPECT_EQ(socket.ReceiveChar(), "x");
  EXPECT_EQ(socket.ReceiveChar(), "y");
  // At the close ReceiveChar gives an empty string rather than a character.
  EXPECT_EQ(socket.ReceiveChar(), "");
  socket.Close();
}

TEST_F(TSocketTest, SocketReceiveWritesOnlyTheFirstCharactersOfTheBuffer) {
  LoopbackPeer peer([](SocketId s) {
    Send(s, "0123456789");
    platform::CloseSocket(s);
  });
  // Four blanks, the same text a fresh TSocket holds; SOCKETCONNECT writes the connected socket's
  // handle text into it.
  std::string handle = "    ";
  ASSERT_TRUE(SOCKETCONNECT(handle, "127.0.0.1", peer.Port()));
  std::string buffer(4096, ' ');
  std::string got;
  int n = 0;
  // Loops because the ten bytes may arrive in several pieces; each call returns the count and
  // writes only that many leading characters.
  while (got.size() < 10 && (n = SOCKETRECEIVE(handle, buffer, 1000)) > 0) {
    got += buffer.substr(0, static_cast<std::size_t>(n));
    EXPECT_EQ(buffer.size(), 4096u);
    // The buffer keeps its length, and the characters past the count stay blanks.
    EXPECT_EQ(buffer.substr(static_cast<std::size_t>(n)), std::string(4096 - n, ' '));
  }
  EXPECT_EQ(got, "0123456789");
  EXPECT_EQ(SOCKETRECEIVE(handle, buffer), 0);  // orderly close
  EXPECT_TRUE(SOCKETCLOSE(handle));
}

// After the first close the handle text is kNone. A second Close, a send and a line read then all
// fail quietly.
TEST_F(TSocketTest, CloseTwice) {
  LoopbackPeer peer([](SocketId s) {
    WaitForClose(s);
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  EXPECT_TRUE(socket.Close());
  EXPECT_EQ(socket.m_hSocket, kNone);
  EXPECT_FALSE(socket.Close());
  EXPECT_EQ(socket.m_hSocket, kNone);
  EXPECT_FALSE(socket.SendString("x"));
  EXPECT_EQ(socket.ReceiveLine(), "");
}

// New returns the object itself. A fresh handle text is four blanks, which differs from kNone, and
// Close still turns it into kNone even though it returns false.
TEST_F(TSocketTest, FreshObjectNamesNoSocket) {
  TSocket socket;
  EXPECT_EQ(&socket.New(), &socket);
  EXPECT_EQ(socket.m_hSocket, "    ");
  EXPECT_EQ(socket.nSendTimeout, -1);
  EXPECT_EQ(socket.nReceiveTimeout, -1);
  EXPECT_FALSE(socket.SendString("x"));
  EXPECT_EQ(socket.ReceiveLine(), "");
  EXPECT_FALSE(socket.Close());
  EXPECT_EQ(socket.m_hSocket, kNone);
}

TEST_F(TSocketTest, RefusedConnectKeepsTheOpenSocketUntilClose) {
  // A port that was just free: bind, read it, release.
  SocketId probe = platform::OpenStreamSocket();
  ASSERT_TRUE(platform::BindSocket(probe, {127, 0, 0, 1}, 0));
  const int port = platform::LocalPort(probe).value_or(0);
  platform::CloseSocket(probe);

  TSocket socket;
  EXPECT_FALSE(socket.Connect("127.0.0.1", port));
  // The socket opened for the refused connect stays in the handle text, so Close still finds a
  // socket to close and returns true.
  EXPECT_NE(socket.m_hSocket, kNone);
  EXPECT_NE(socket.m_hSocket, "    ");
  EXPECT_TRUE(socket.Close());
  EXPECT_EQ(socket.m_hSocket, kNone);
}

// No limit is set (-1), so the line read blocks for the peer's 100 ms delay.
TEST_F(TSocketTest, WithoutALimitTheLineWaitsForThePeer) {
  LoopbackPeer peer([](SocketId s) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Send(s, "late\r\n");
    platform::CloseSocket(s);
  });
  TSocket socket;
  ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
  EXPECT_EQ(socket.ReceiveLine(), "late");
  socket.Close();
}

TEST_F(TSocketTest, UnresolvableHostLeavesNone) {
  TSocket socket;
  // No socket is opened, so the text stays kNone and Close returns false.
  EXPECT_FALSE(socket.Connect("no host", 25));  // refused by the resolver without a query
  EXPECT_EQ(socket.m_hSocket, kNone);
  EXPECT_FALSE(socket.Close());
}

// The handle text is four bytes, least significant first: 256 gives 00 01 00 00, and 0x04030201
// gives 01 02 03 04. kNoSocket maps to kNone, and text shorter than four characters maps back to
// kNoSocket.
TEST(SocketHandleText, LeastSignificantByteFirstZeroBytesIncluded) {
  EXPECT_EQ(HandleText(256), std::string("\0\1\0\0", 4));
  EXPECT_EQ(HandleFromText(std::string("\0\1\0\0", 4)), 256u);
  EXPECT_EQ(HandleText(0x04030201u), "\x01\x02\x03\x04");
  EXPECT_EQ(HandleText(platform::kNoSocket), kNone);
  EXPECT_EQ(HandleFromText("ab"), platform::kNoSocket);  // too short: none
}

TEST_F(TSocketTest, SocketWhoseLowestByteIsZeroTravelsThroughItsHandleText) {
  LoopbackPeer peer([](SocketId s) {
    Send(s, "+OK\r\n");
    WaitForClose(s);
    platform::CloseSocket(s);
  });
  // Take sockets until the next free number ends in a zero byte (256 in a fresh process).
  std::vector<SocketId> fillers;
  // Opens sockets until the last one ends in byte 0xFF, so the next number handed out ends in
  // 0x00. The loop stops at 600 sockets or on failure.
  while (fillers.size() < 600) {
    fillers.push_back(platform::OpenStreamSocket());
    if (fillers.back() == platform::kNoSocket || (fillers.back() & 0xFF) == 0xFF) break;
  }
  TSocket socket;
  const bool connected = socket.Connect("127.0.0.1", peer.Port());
  // The fillers are closed only after Connect has taken the next number.
  for (SocketId f : fillers) platform::CloseSocket(f);
  ASSERT_TRUE(connected);
  // The first character is the lowest byte; if it is not zero, the case under test did not arise.
  if (socket.m_hSocket[0] != '\0') {
    socket.Close();
    GTEST_SKIP() << "no socket number with a zero low byte was free";
  }
  // A handle text whose first character is '\0' must still convert to its full number, and the
  // socket must work.
  EXPECT_NE(HandleFromText(socket.m_hSocket), 0u);
  EXPECT_EQ(socket.ReceiveLine(), "+OK");
  EXPECT_TRUE(socket.Close());
}

// Texts shorter than four characters fail: SOCKETCLOSE sets such a text to kNone, a receive
// returns 0, and a send returns false. A longer text starting with kNone also fails to close, and
// its tail stays.
TEST_F(TSocketTest, HandleTextsShorterThanFourCharacters) {
  std::string shortText = "x";
  EXPECT_FALSE(SOCKETCLOSE(shortText));
  EXPECT_EQ(shortText, kNone);
  std::string buffer = "  ";
  EXPECT_EQ(SOCKETRECEIVE("ab", buffer), 0);
  EXPECT_FALSE(SOCKETSEND("", "data"));
  std::string longer = std::string(kNone) + "tail";
  EXPECT_FALSE(SOCKETCLOSE(longer));
  EXPECT_EQ(longer, kNone + "tail");
}

TEST_F(TSocketTest, ListenAcceptsOneConnection) {
  TSocket server;
  ASSERT_TRUE(server.Bind("127.0.0.1", 0));
  const int port = platform::LocalPort(HandleFromText(server.m_hSocket)).value_or(0);
  ASSERT_NE(port, 0);
  // The server listens only inside Listen, so the client tries again until it is heard.
  std::thread client([port] {
    // A failed connect keeps its socket open, so each retry closes it first. Up to 1000 tries 5 ms
    // apart give the server about 5 s to reach Listen.
    TSocket c;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      if (c.Connect("127.0.0.1", port)) {
        c.SendString("+OK hello\r\n");
        break;
      }
      c.Close();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    c.Close();
  });
  // Listen blocks until one connection arrives and returns a new TSocket for it, while the
  // server's own socket stays open.
  std::unique_ptr<TSocket> accepted = server.Listen();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->nReceiveTimeout, -1);
  EXPECT_EQ(accepted->ReceiveLine(), "+OK hello");
  client.join();
  accepted->Close();
  EXPECT_NE(server.m_hSocket, kNone);
  EXPECT_TRUE(server.Close());
}

TEST_F(TSocketTest, ListenOnAClosedObjectGivesNothing) {
  TSocket server;
  server.Close();
  // A closed object gives a null result and keeps kNone.
  EXPECT_EQ(server.Listen(), nullptr);
  EXPECT_EQ(server.m_hSocket, kNone);
}

TEST_F(TSocketTest, HostTexts) {
  EXPECT_TRUE(platform::ParseDottedIPv4("127.0.0.1").has_value());
  // The all-ones address is the conversion's failure mark and goes to the name look-up.
  EXPECT_FALSE(platform::ParseDottedIPv4("255.255.255.255").has_value());
  EXPECT_FALSE(platform::ParseDottedIPv4("localhost").has_value());
  LoopbackPeer peer([](SocketId s) {
    Send(s, "hi\n");
    platform::CloseSocket(s);
  });
  TSocket socket;
  // "localhost" is not dotted, so Connect finds the address by name; the peer's bare LF still ends
  // the line.
  ASSERT_TRUE(socket.Connect("localhost", peer.Port()));
  EXPECT_EQ(socket.ReceiveLine(), "hi");
  socket.Close();
}

TEST_F(TSocketTest, LocalName) {
  // The member and the free function return the same name.
  EXPECT_EQ(TSocket().GetLocalName(), SOCKETLOCALNAME());
  EXPECT_FALSE(SOCKETLOCALNAME().empty());
}

TEST_F(TSocketTest, DebugTraceShowsTheHandleTextAndTheStep) {
  // SetConsole returns the previous console, which is restored before the checks so that a failing
  // expectation does not leave the scripted console installed.
  auto previous = platform::SetConsole(std::make_unique<platform::ScriptedConsole>());
  TSocket socket;
  // The debug switch is static, so it is turned off again before other objects and tests.
  TSocket::SetDebug(true);
  socket.PrintDebugMessage("Receive line");
  TSocket::SetDebug(false);
  socket.PrintDebugMessage("not shown");
  const std::string row = platform::TheConsole().RowText(1);
  platform::SetConsole(std::move(previous));
  // Row 1 holds "(handle) (step)": "(" plus four blanks plus ")" is 6 characters, 1 blank makes 7,
  // and "(Receive line)" adds 14, giving 21.
  EXPECT_EQ(row.substr(0, 21), "(    ) (Receive line)");
  EXPECT_EQ(row.find("not shown"), std::string::npos);
}

}  // namespace
}  // namespace mail
