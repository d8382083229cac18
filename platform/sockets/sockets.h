#pragma once
// TCP over IPv4 as the mail library needs it: a stream socket named by a 32-bit number, the
// dotted and the looked-up form of a host, connect, bind, listen and accept, send and receive
// with per-socket limits in milliseconds, close. Every call blocks; every failure is a result.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A socket as the socket library numbers it. The value kNoSocket names none.
using SocketId = std::uint32_t;
inline constexpr SocketId kNoSocket = 0xFFFFFFFFu;

// Four address bytes in network order ("127.0.0.1" is 127, 0, 0, 1).
using IPv4Address = std::array<std::uint8_t, 4>;

// Starts the socket library for the run; true on success. Sends on a connection that the peer
// has closed fail instead of ending the program.
bool StartSockets();
// Releases what StartSockets took. Sockets still open are closed by the library.
void CleanupSockets();

// A new TCP stream socket over IPv4; kNoSocket when none can be made.
SocketId OpenStreamSocket();

// The address of a dotted IPv4 text by the socket library's classic conversion rule (parts in
// decimal, octal or hex; fewer than four parts fill the last one). Nothing when the text is not
// such a form, and also for "255.255.255.255", whose value is the conversion's failure mark.
std::optional<IPv4Address> ParseDottedIPv4(std::string_view text);
// The IPv4 addresses of a host name in the order the resolver gives them; empty on failure.
std::vector<IPv4Address> LookupHostIPv4(std::string_view name);
// "a.b.c.d", each part in decimal.
std::string DottedText(const IPv4Address& address);

// Connects the socket to address:port, without a limit of its own; true iff connected.
bool ConnectSocket(SocketId socket, const IPv4Address& address, std::uint16_t port);
// Binds the socket to address:port; true iff bound.
bool BindSocket(SocketId socket, const IPv4Address& address, std::uint16_t port);
// Makes a bound socket listen with the backlog; true on success.
bool ListenOnSocket(SocketId socket, int backlog);
// Waits without limit for one connection on a listening socket; its socket, or kNoSocket.
SocketId AcceptOnSocket(SocketId socket);

// Sets the socket's limit for each later send or receive call, in milliseconds; 0 means no limit.
// Failures are ignored: the socket keeps whatever limit it had.
void SetSocketSendTimeout(SocketId socket, std::uint32_t milliseconds);
void SetSocketReceiveTimeout(SocketId socket, std::uint32_t milliseconds);

// Hands all `size` bytes to the connection, going on after each part the library took; true
// only when every byte was taken. The socket's send limit bounds each wait in which nothing is
// taken, not the whole: a peer that reads slowly gets everything, one that stops reading for
// the limit fails the send. A send on a connection the peer closed fails; it never ends the
// program.
bool SendOnSocket(SocketId socket, const char* data, std::size_t size);
// One receive of at most `size` bytes into `buffer`: the count received, 0 after an orderly
// close by the peer, -1 on an error or when the receive limit expired.
long long ReceiveFromSocket(SocketId socket, char* buffer, std::size_t size);

// The local port the socket is bound to (a bind to port 0 gets one from the system); nothing
// when the socket is not bound.
std::optional<std::uint16_t> LocalPort(SocketId socket);

// Closes the socket; true iff the library closed it.
bool CloseSocket(SocketId socket);

// The local host's name when it fits `capacity` bytes with its terminating zero; else nothing.
std::optional<std::string> LocalHostName(std::size_t capacity);

}  // namespace platform
