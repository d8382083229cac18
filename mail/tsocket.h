#pragma once
// The socket layer of the mail library: the start and exit procedures around the run, the ten
// socket functions over four-character handle texts, and the class TSocket, one TCP connection
// with a send and a receive limit. Every outcome is a result; nothing is logged or shown here
// apart from the console trace of PrintDebugMessage.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// A handle text holds the 32-bit socket number byte by byte, least significant first; none is
// four bytes 255. A text shorter than four characters reads as none; a function that hands a
// handle back writes its first four characters (a shorter text is made four characters long).
inline constexpr char kNoSocketText[] = "\xFF\xFF\xFF\xFF";

// Run once before the program's entry and once at its end.
void STARTSOCKET();
void CLEANUPSOCKET();

// Starts the socket library and sets the initialised flag on success; a failure is silent.
void SOCKETINIT();
// Cleans the socket library up when the flag is set.
void SOCKETEXIT();
// The initialised flag.
bool SocketLibraryStarted();

// Makes a socket and connects it to host:port (a dotted IPv4 text as it is, else the first IPv4
// address of a name look-up). Writes the new socket, or none, into `handle`; true iff connected.
// After a failed connect the open, unconnected socket is handed back all the same.
bool SOCKETCONNECT(std::string& handle, std::string_view host, int port);
// As SOCKETCONNECT, binding instead of connecting.
bool SOCKETBIND(std::string& handle, std::string_view host, int port);
// Listens on the bound socket and waits for one connection; writes it, or none, into `accepted`.
// `handle` is not changed. True iff a connection was accepted.
bool SOCKETLISTEN(const std::string& handle, int backlog, std::string& accepted);
// Sends the whole text, part after part as the connection takes it. A time-out other than -1 is
// set on the socket first (milliseconds, 0 no limit) and stays there; it bounds each wait in
// which nothing is taken. True only when every byte was handed over.
bool SOCKETSEND(const std::string& handle, std::string_view data, int timeoutMs = -1);
// One receive of at most buffer.size() bytes into the first characters of `buffer` (its length
// and its other characters stay). Time-out as SOCKETSEND. The count received; 0 when the peer
// closed or the call was refused (flag clear, handle none); -1 on an error or an expired limit.
int SOCKETRECEIVE(const std::string& handle, std::string& buffer, int timeoutMs = -1);
// Closes the socket; true iff the library closed it. Writes none into `handle` in every case.
bool SOCKETCLOSE(std::string& handle);
// The local host's name; empty on failure.
std::string SOCKETLOCALNAME();
// The local host's IPv4 addresses as dotted texts; empty on failure.
std::vector<std::string> SOCKETLOCALADDRESS();

// The handle text of a socket number and back (exposed for tests of the byte order).
std::string HandleText(std::uint32_t socket);
std::uint32_t HandleFromText(std::string_view handle);

// One TCP connection. A new object holds four blanks, which names no socket: calls on it reach
// the socket library and fail there. The object does not close its socket when it goes; the
// mail clients close it.
class TSocket {
 public:
  TSocket() = default;
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;

  // Returns the object itself; nothing else happens.
  TSocket& New() { return *this; }
  // Connects anew (a socket held before is not closed); the handle text of the attempt is kept
  // whatever the result. True iff connected.
  bool Connect(std::string_view host, int port);
  // Closes the held socket; true iff the library closed it. The object holds none afterwards.
  bool Close();
  // Sends the text with the send limit (each wait without progress); true only when every byte
  // was handed over.
  bool SendString(std::string_view text);
  // Everything received until a read yields nothing (peer closed, limit expired, error).
  std::string ReceiveString();
  // The next line without its line end: bytes up to LF, one CR right before the LF removed.
  // A read that yields nothing ends the line with what was read so far, even nothing. No byte
  // after the LF is read.
  std::string ReceiveLine();
  // One byte as a text of one character; empty when the read yields nothing.
  std::string ReceiveChar();
  std::string GetLocalName();
  std::vector<std::string> GetLocalAddress();
  // Binds anew, as Connect does for a connection. True iff bound.
  bool Bind(std::string_view host, int port);
  // Listens on the bound socket and waits for one connection: a new TSocket holding it (both
  // limits at -1), or nothing. This object is not changed.
  std::unique_ptr<TSocket> Listen(int backlog = 10);
  // The limit for each later read or send, in milliseconds; -1 leaves the socket's limit alone.
  void SetReceiveTimeout(int ms) { nReceiveTimeout = ms; }
  void SetSendTimeout(int ms) { nSendTimeout = ms; }
  // Switches the console trace on or off for every TSocket.
  static void SetDebug(bool flag) { bDebug = flag; }
  // With the trace on: a new console line "(" + the handle text + ") (" + text + ")".
  void PrintDebugMessage(std::string_view text);

  std::string m_hSocket = "    ";
  int nSendTimeout = -1;
  int nReceiveTimeout = -1;
  static inline bool bDebug = false;
};

}  // namespace mail
