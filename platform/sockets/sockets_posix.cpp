// BSD sockets. The library needs no start-up; what the start does is keep SIGPIPE from ending
// the program (sends also pass MSG_NOSIGNAL where it exists). Limits are SO_SNDTIMEO and
// SO_RCVTIMEO as a timeval of the same milliseconds; a zero timeval means no limit, as 0 ms does.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sockets/sockets.h"

namespace platform {
namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

// A socket number is a descriptor here, but handle texts can name any number: only a
// descriptor that is a socket counts, so a stale or made-up handle never reaches a file or the
// terminal (the socket library refuses what is not a socket, too).
bool ToDescriptor(SocketId socket, int* fd) {
  if (socket > 0x7FFFFFFFu) return false;
  const int candidate = static_cast<int>(socket);
  int type = 0;
  socklen_t size = sizeof type;
  if (::getsockopt(candidate, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return false;
  *fd = candidate;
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
  int fd;
  if (!ToDescriptor(socket, &fd)) return;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
  tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

bool StartSockets() {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)::sigaction(SIGPIPE, &ignore, nullptr);
  return true;
}

void CleanupSockets() {}

SocketId OpenStreamSocket() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return kNoSocket;
  return static_cast<SocketId>(fd);
}

std::optional<IPv4Address> ParseDottedIPv4(std::string_view text) {
  const std::string zeroTerminated(text);
  if (zeroTerminated.find('\0') != std::string::npos) return std::nullopt;
  in_addr_t value = ::inet_addr(zeroTerminated.c_str());
  if (value == INADDR_NONE) return std::nullopt;
  IPv4Address address;
  std::memcpy(address.data(), &value, 4);
  return address;
}

std::vector<IPv4Address> LookupHostIPv4(std::string_view name) {
  std::vector<IPv4Address> found;
  const std::string zeroTerminated(name);
  if (zeroTerminated.find('\0') != std::string::npos) return found;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(zeroTerminated.c_str(), nullptr, &hints, &list) != 0) return found;
  for (addrinfo* p = list; p != nullptr; p = p->ai_next) {
    if (p->ai_family != AF_INET || p->ai_addr == nullptr) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(p->ai_addr);
    IPv4Address address;
    std::memcpy(address.data(), &in->sin_addr, 4);
    found.push_back(address);
  }
  ::freeaddrinfo(list);
  return found;
}

std::string DottedText(const IPv4Address& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

bool ConnectSocket(SocketId socket, const IPv4Address& address, std::uint16_t port) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return false;
  sockaddr_in a = MakeAddress(address, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
  if (errno != EINTR) return false;
  // A signal (a terminal resize, say) cut the wait short while the connect goes on: wait for it
  // to finish and take its outcome.
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, -1);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool BindSocket(SocketId socket, const IPv4Address& address, std::uint16_t port) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return false;
  sockaddr_in a = MakeAddress(address, port);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool ListenOnSocket(SocketId socket, int backlog) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return false;
  return ::listen(fd, backlog) == 0;
}

SocketId AcceptOnSocket(SocketId socket) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return kNoSocket;
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  int accepted;
  do {
    accepted = ::accept(fd, reinterpret_cast<sockaddr*>(&peer), &size);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) return kNoSocket;
  return static_cast<SocketId>(accepted);
}

void SetSocketSendTimeout(SocketId socket, std::uint32_t milliseconds) {
  SetLimit(socket, SO_SNDTIMEO, milliseconds);
}

void SetSocketReceiveTimeout(SocketId socket, std::uint32_t milliseconds) {
  SetLimit(socket, SO_RCVTIMEO, milliseconds);
}

bool SendOnSocket(SocketId socket, const char* data, std::size_t size) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return false;
  // A send whose SO_SNDTIMEO expires after some bytes went returns their count, and the next
  // send starts a fresh limit: so only a limit without any progress fails (EAGAIN). A signal
  // handled elsewhere in the program (a terminal resize) is not a failed send either.
  std::size_t sent = 0;
  do {
    const ssize_t n = ::send(fd, data + sent, size - sent, kSendFlags);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n == 0 && size > 0)) return false;
    sent += static_cast<std::size_t>(n);
  } while (sent < size);
  return true;
}

long long ReceiveFromSocket(SocketId socket, char* buffer, std::size_t size) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return -1;
  ssize_t n;
  do {
    n = ::recv(fd, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long long>(n);
}

std::optional<std::uint16_t> LocalPort(SocketId socket) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return std::nullopt;
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return std::nullopt;
  if (a.sin_family != AF_INET || a.sin_port == 0) return std::nullopt;
  return ntohs(a.sin_port);
}

bool CloseSocket(SocketId socket) {
  int fd;
  if (!ToDescriptor(socket, &fd)) return false;
  return ::close(fd) == 0;
}

std::optional<std::string> LocalHostName(std::size_t capacity) {
  if (capacity == 0) return std::nullopt;
  std::string buffer(capacity, '\0');
  if (::gethostname(buffer.data(), capacity) != 0) return std::nullopt;
  const std::size_t end = buffer.find('\0');
  if (end == std::string::npos) return std::nullopt;  // did not fit with its zero
  return buffer.substr(0, end);
}

}  // namespace platform
