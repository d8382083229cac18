// Windows Sockets 1.1: WSAStartup asks for version 0x0101, names are looked up with
// gethostbyname and dotted texts converted with inet_addr, and the send and receive limits are
// SO_SNDTIMEO and SO_RCVTIMEO as a DWORD of milliseconds (0: no limit); a send keeps its limit
// itself, by the value of SO_SNDTIMEO. A SocketId holds the SOCKET value; Windows hands out
// small numbers that fit 32 bits, and INVALID_SOCKET is none.
#include <winsock2.h>

#include <climits>
#include <cstring>

#include "platform/sockets/sockets.h"

namespace platform {
namespace {

// A handle text can name any number: only a value that the library knows as a socket counts
// (getsockopt refuses anything else with WSAENOTSOCK).
bool ToSocket(SocketId socket, SOCKET* s) {
  if (socket == kNoSocket) return false;
  const auto candidate = static_cast<SOCKET>(socket);
  int type = 0;
  int size = sizeof type;
  if (::getsockopt(candidate, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0) {
    return false;
  }
  *s = candidate;
  return true;
}

sockaddr_in MakeAddress(const IPv4Address& address, std::uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  std::memcpy(&a.sin_addr, address.data(), 4);
  return a;
}

void SetLimit(SocketId socket, int option, std::uint32_t milliseconds) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return;
  const DWORD value = milliseconds;
  (void)::setsockopt(s, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value);
}

// Waits until the socket can take more bytes or has failed (the next send tells which); false
// when `milliseconds` pass first. 0 waits without limit.
bool WaitUntilWritable(SOCKET s, DWORD milliseconds) {
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{};
  limit.tv_sec = static_cast<long>(milliseconds / 1000);
  limit.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
  return ::select(0, nullptr, &writable, &failed, milliseconds == 0 ? nullptr : &limit) > 0;
}

int ClampedSize(std::size_t size) {
  return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

}  // namespace

bool StartSockets() {
  WSADATA data;
  return ::WSAStartup(0x0101, &data) == 0;
}

void CleanupSockets() { ::WSACleanup(); }

SocketId OpenStreamSocket() {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET || s >= kNoSocket) {
    if (s != INVALID_SOCKET) ::closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketId>(s);
}

std::optional<IPv4Address> ParseDottedIPv4(std::string_view text) {
  const std::string zeroTerminated(text);
  if (zeroTerminated.find('\0') != std::string::npos) return std::nullopt;
  const unsigned long value = ::inet_addr(zeroTerminated.c_str());
  if (value == INADDR_NONE) return std::nullopt;
  IPv4Address address;
  const auto v = static_cast<std::uint32_t>(value);
  std::memcpy(address.data(), &v, 4);
  return address;
}

std::vector<IPv4Address> LookupHostIPv4(std::string_view name) {
  std::vector<IPv4Address> found;
  const std::string zeroTerminated(name);
  if (zeroTerminated.find('\0') != std::string::npos) return found;
  const hostent* host = ::gethostbyname(zeroTerminated.c_str());
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4) return found;
  for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
    IPv4Address address;
    std::memcpy(address.data(), *entry, 4);
    found.push_back(address);
  }
  return found;
}

std::string DottedText(const IPv4Address& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

bool ConnectSocket(SocketId socket, const IPv4Address& address, std::uint16_t port) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return false;
  sockaddr_in a = MakeAddress(address, port);
  return ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != SOCKET_ERROR;
}

bool BindSocket(SocketId socket, const IPv4Address& address, std::uint16_t port) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return false;
  sockaddr_in a = MakeAddress(address, port);
  return ::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != SOCKET_ERROR;
}

bool ListenOnSocket(SocketId socket, int backlog) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return false;
  return ::listen(s, backlog) != SOCKET_ERROR;
}

SocketId AcceptOnSocket(SocketId socket) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return kNoSocket;
  sockaddr_in peer{};
  int size = sizeof peer;
  const SOCKET accepted = ::accept(s, reinterpret_cast<sockaddr*>(&peer), &size);
  if (accepted == INVALID_SOCKET || accepted >= kNoSocket) {
    if (accepted != INVALID_SOCKET) ::closesocket(accepted);
    return kNoSocket;
  }
  return static_cast<SocketId>(accepted);
}

void SetSocketSendTimeout(SocketId socket, std::uint32_t milliseconds) {
  SetLimit(socket, SO_SNDTIMEO, milliseconds);
}

void SetSocketReceiveTimeout(SocketId socket, std::uint32_t milliseconds) {
  SetLimit(socket, SO_RCVTIMEO, milliseconds);
}

bool SendOnSocket(SocketId socket, const char* data, std::size_t size) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return false;
  // A blocking send that runs into SO_SNDTIMEO fails as a whole and leaves the connection in an
  // indeterminate state, so the limit is kept here instead: the socket sends without blocking
  // for the while, and each wait for the connection to take more is bounded by the limit.
  DWORD limit = 0;
  int optionSize = sizeof limit;
  if (::getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<char*>(&limit), &optionSize) != 0) {
    limit = 0;
  }
  u_long nonBlocking = 1;
  if (::ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) return false;
  bool complete = true;
  std::size_t sent = 0;
  do {
    const int n = ::send(s, data + sent, ClampedSize(size - sent), 0);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n == 0 && size == 0) {
      break;
    } else if (n == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK || !WaitUntilWritable(s, limit)) {
      complete = false;
      break;
    }
  } while (sent < size);
  u_long blocking = 0;
  (void)::ioctlsocket(s, FIONBIO, &blocking);
  return complete;
}

long long ReceiveFromSocket(SocketId socket, char* buffer, std::size_t size) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return -1;
  const int n = ::recv(s, buffer, ClampedSize(size), 0);
  return n == SOCKET_ERROR ? -1 : static_cast<long long>(n);
}

std::optional<std::uint16_t> LocalPort(SocketId socket) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return std::nullopt;
  sockaddr_in a{};
  int size = sizeof a;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) return std::nullopt;
  if (a.sin_family != AF_INET || a.sin_port == 0) return std::nullopt;
  return ntohs(a.sin_port);
}

bool CloseSocket(SocketId socket) {
  SOCKET s;
  if (!ToSocket(socket, &s)) return false;
  return ::closesocket(s) != SOCKET_ERROR;
}

std::optional<std::string> LocalHostName(std::size_t capacity) {
  if (capacity == 0) return std::nullopt;
  std::string buffer(capacity, '\0');
  if (::gethostname(buffer.data(), ClampedSize(capacity)) != 0) return std::nullopt;
  const std::size_t end = buffer.find('\0');
  if (end == std::string::npos) return std::nullopt;  // did not fit with its zero
  return buffer.substr(0, end);
}

}  // namespace platform
