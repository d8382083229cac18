// The socket layer over the platform's sockets. The handle texts carry the socket number across
// the library's interface exactly as the old four-byte texts did, so a caller may keep, copy and
// hand them back; the number itself is only ever interpreted by the platform.
#include "mail/tsocket.h"

#include <algorithm>

#include "platform/console/console.h"
#include "platform/sockets/sockets.h"
#include "platform/text/text.h"

namespace mail {
namespace {

// Set only by a successful SOCKETINIT; every socket function checks it and refuses to work while
// it is clear.
bool initialised = false;

// The handle text's first four characters as a socket number; none when it has fewer.
platform::SocketId ReadHandle(std::string_view text) {
  // A text shorter than four characters names no socket, so it is never read past its end.
  if (text.size() < 4) return platform::kNoSocket;
  return HandleFromText(text);
}

// Only the first four characters are overwritten; a longer text keeps its tail, and a shorter one
// is first grown to four.
void WriteHandle(std::string& text, platform::SocketId socket) {
  if (text.size() < 4) text.resize(4);
  const std::string bytes = HandleText(socket);
  std::copy(bytes.begin(), bytes.end(), text.begin());
}

// Connect and bind differ only in their last call.
template <typename Attach>
bool MakeAndAttach(std::string& handle, std::string_view host, int port, Attach attach) {
  // On every path the handle is written back, so a failure still leaves none (or the open socket)
  // in the caller's text.
  platform::SocketId socket = platform::kNoSocket;
  bool result = false;
  if (initialised) {
    socket = platform::OpenStreamSocket();
    if (socket != platform::kNoSocket) {
      // A dotted text is used as it is; only when it does not parse is a name look-up made, and
      // its first IPv4 address taken.
      std::optional<platform::IPv4Address> address = platform::ParseDottedIPv4(host);
      if (!address) {
        std::vector<platform::IPv4Address> found = platform::LookupHostIPv4(host);
        if (!found.empty()) address = found.front();
      }
      // Neither form gave an address, so the fresh socket is closed and none is handed back.
      if (!address) {
        platform::CloseSocket(socket);
        socket = platform::kNoSocket;
      } else {
        // The port goes to the wire as its low sixteen bits, as the byte-order conversion does.
        result = attach(socket, *address, static_cast<std::uint16_t>(port & 0xFFFF));
      }
    }
  }
  // When attach fails the socket is still open and its number is written here; the caller must
  // close it.
  WriteHandle(handle, socket);
  return result;
}

// "Connect to host port" with the port right-aligned in ten characters.
std::string PortTrace(std::string_view prefix, std::string_view host, int port) {
  // Port 110 gives "Connect to host port        110", seven blanks and then the digits.
  return std::string(prefix) + std::string(host) + " port " +
         platform::PadLeft(std::to_string(port), 10);
}

}  // namespace

void STARTSOCKET() { SOCKETINIT(); }
void CLEANUPSOCKET() { SOCKETEXIT(); }

void SOCKETINIT() {
  if (platform::StartSockets()) initialised = true;
}

void SOCKETEXIT() {
  if (initialised) platform::CleanupSockets();
}

bool SocketLibraryStarted() { return initialised; }

// Least significant byte first: socket 260 (0x104) gives the bytes 4, 1, 0, 0.
std::string HandleText(std::uint32_t socket) {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((socket >> (8 * i)) & 0xFF);
  return text;
}

std::uint32_t HandleFromText(std::string_view handle) {
  if (handle.size() < 4) return platform::kNoSocket;
  std::uint32_t socket = 0;
  for (int i = 0; i < 4; ++i) {
    // Each character is read as unsigned so that a byte such as 255 is not sign-extended into the
    // higher bytes.
    socket |= static_cast<std::uint32_t>(static_cast<unsigned char>(handle[i])) << (8 * i);
  }
  return socket;
}

bool SOCKETCONNECT(std::string& handle, std::string_view host, int port) {
  return MakeAndAttach(handle, host, port, platform::ConnectSocket);
}

bool SOCKETBIND(std::string& handle, std::string_view host, int port) {
  return MakeAndAttach(handle, host, port, platform::BindSocket);
}

bool SOCKETLISTEN(const std::string& handle, int backlog, std::string& accepted) {
  const platform::SocketId listening = ReadHandle(handle);
  platform::SocketId socket = platform::kNoSocket;
  bool result = false;
  // The listen must succeed before the blocking accept is tried; a refused listen leaves
  // `accepted` as none.
  if (initialised && listening != platform::kNoSocket &&
      platform::ListenOnSocket(listening, backlog)) {
    socket = platform::AcceptOnSocket(listening);
    result = socket != platform::kNoSocket;
  }
  WriteHandle(accepted, socket);
  return result;
}

bool SOCKETSEND(const std::string& handle, std::string_view data, int timeoutMs) {
  const platform::SocketId socket = ReadHandle(handle);
  if (!initialised || socket == platform::kNoSocket) return false;
  // -1 leaves the socket's limit as it is; every other value is the library's unsigned count.
  if (timeoutMs != -1) platform::SetSocketSendTimeout(socket, static_cast<std::uint32_t>(timeoutMs));
  return platform::SendOnSocket(socket, data.data(), data.size());
}

// The buffer's size bounds the read: ReceiveLine passes one character, ReceiveString 4096.
int SOCKETRECEIVE(const std::string& handle, std::string& buffer, int timeoutMs) {
  const platform::SocketId socket = ReadHandle(handle);
  if (!initialised || socket == platform::kNoSocket) return 0;
  if (timeoutMs != -1) {
    platform::SetSocketReceiveTimeout(socket, static_cast<std::uint32_t>(timeoutMs));
  }
  const long long n = platform::ReceiveFromSocket(socket, buffer.data(), buffer.size());
  // Every negative platform result is folded into -1, so callers see only -1, 0 or a positive
  // count.
  return n < 0 ? -1 : static_cast<int>(n);
}

bool SOCKETCLOSE(std::string& handle) {
  const platform::SocketId socket = ReadHandle(handle);
  bool result = false;
  if (initialised && socket != platform::kNoSocket) result = platform::CloseSocket(socket);
  // Written even when the close failed, so the object never keeps a stale socket number.
  WriteHandle(handle, platform::kNoSocket);
  return result;
}

std::string SOCKETLOCALNAME() {
  if (!initialised) return std::string();
  return platform::LocalHostName(80).value_or(std::string());
}

std::vector<std::string> SOCKETLOCALADDRESS() {
  std::vector<std::string> addresses;
  if (!initialised) return addresses;
  const std::optional<std::string> name = platform::LocalHostName(80);
  if (!name) return addresses;
  for (const platform::IPv4Address& a : platform::LookupHostIPv4(*name)) {
    addresses.push_back(platform::DottedText(a));
  }
  return addresses;
}

bool TSocket::Connect(std::string_view host, int port) {
  PrintDebugMessage(PortTrace("Connect to ", host, port));
  // Four blanks so that WriteHandle overwrites exactly four characters; the previous m_hSocket is
  // replaced without being closed.
  std::string handle = "    ";
  const bool result = SOCKETCONNECT(handle, host, port);
  m_hSocket = handle;
  return result;
}

bool TSocket::Bind(std::string_view host, int port) {
  PrintDebugMessage(PortTrace("Bind ", host, port));
  std::string handle = "    ";
  const bool result = SOCKETBIND(handle, host, port);
  m_hSocket = handle;
  return result;
}

bool TSocket::Close() {
  PrintDebugMessage("Close socket");
  // SOCKETCLOSE writes into the copy, which then replaces m_hSocket with none.
  std::string handle = m_hSocket;
  const bool result = SOCKETCLOSE(handle);
  m_hSocket = handle;
  return result;
}

bool TSocket::SendString(std::string_view text) {
  PrintDebugMessage("Send string " + std::string(text));
  return SOCKETSEND(m_hSocket, text, nSendTimeout);
}

std::string TSocket::ReceiveLine() {
  PrintDebugMessage("Receive line");
  std::string line;
  // A one-character buffer makes each receive take at most one byte.
  std::string buffer = " ";
  // One byte per read, so that nothing after the LF is taken from the connection.
  while (SOCKETRECEIVE(m_hSocket, buffer, nReceiveTimeout) > 0) {
    if (buffer[0] == '\n') {
      // Only a CR directly before the LF is dropped; a CR elsewhere in the line stays in it.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    line += buffer[0];
  }
  PrintDebugMessage("Received " + line);
  return line;
}

std::string TSocket::ReceiveString() {
  PrintDebugMessage("Receive string");
  std::string result;
  // Old characters past n stay in the buffer between reads, so only the first n are appended.
  std::string buffer(4096, ' ');
  int n;
  // A zero from a peer close and a -1 from an expired limit both end the loop, so the result is
  // whatever arrived before either.
  while ((n = SOCKETRECEIVE(m_hSocket, buffer, nReceiveTimeout)) > 0) {
    result.append(buffer, 0, static_cast<std::size_t>(n));
  }
  PrintDebugMessage("Received " + result);
  return result;
}

std::string TSocket::ReceiveChar() {
  PrintDebugMessage("Receive char");
  std::string buffer = " ";
  std::string result;
  if (SOCKETRECEIVE(m_hSocket, buffer, nReceiveTimeout) > 0) result = buffer;
  PrintDebugMessage("Received " + result);
  return result;
}

std::string TSocket::GetLocalName() { return SOCKETLOCALNAME(); }

std::vector<std::string> TSocket::GetLocalAddress() { return SOCKETLOCALADDRESS(); }

std::unique_ptr<TSocket> TSocket::Listen(int backlog) {
  PrintDebugMessage("Listen ...");
  std::string accepted = "    ";
  if (!SOCKETLISTEN(m_hSocket, backlog, accepted)) return nullptr;
  // The new object starts with both limits at -1 and the trace switch shared with this one.
  auto socket = std::make_unique<TSocket>();
  socket->m_hSocket = accepted;
  return socket;
}

void TSocket::PrintDebugMessage(std::string_view text) {
  if (!bDebug) return;
  platform::Console& console = platform::TheConsole();
  // One row below the cursor, but never past the last screen row.
  const int row = std::min(console.CursorRow() + 1, platform::kScreenRows - 1);
  console.Write(row, 0, "(" + m_hSocket + ") (" + std::string(text) + ")");
}

}  // namespace mail
