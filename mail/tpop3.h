#pragma once
// The POP3 client of the mail library (RFC 1939: USER, PASS, QUIT, LIST, TOP, RETR, DELE). The
// SMTP client uses it for POP-before-SMTP; the listing and reading operations belong to the class
// but the export run does not call them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/tsocket.h"

namespace mail {

// One line of a LIST answer.
struct Pop3ListEntry {
  std::string number;                  // the message number as text, as the other calls take it
  long long size = 0;                  // the leading number after the blank, 0 when none
  std::optional<std::string> subject;  // only when subjects were asked for
};

class TPOP3 {
 public:
  TPOP3() = default;
  TPOP3(const TPOP3&) = delete;
  TPOP3& operator=(const TPOP3&) = delete;

  // Gives the object a new socket with ten-second send and receive limits and sets the trace
  // switch, which all TPOP3 objects share. Returns the object.
  TPOP3& New(bool trace = false);
  // Reads one status line. True only for a whole line that begins with "+OK"; a negative
  // answer, nothing (the connection ended, the limit expired) or a line cut off or too long is
  // false. With the trace on, a line that is not empty is traced as "<-" and the line.
  bool RetOk();
  // Connects to the server (a name or a dotted IPv4 text) and reads the greeting; true only when
  // both succeed. A failed connect leaves the socket as TSocket::Connect leaves it.
  bool Connect(std::string_view server, int port = 110);
  // Sends QUIT and, when that went out, reads its answer; the result is that answer. The socket
  // is closed in every case.
  bool Close();
  // USER, then PASS only when USER was accepted; true when both were sent and accepted. The trace
  // shows the PASS line with the mask in place of the password.
  bool Login(std::string_view user, std::string_view password);
  // The LIST answer, one entry per line; with `subjects`, each entry's Subject from its header.
  // Empty when LIST cannot be sent or is refused.
  std::vector<Pop3ListEntry> List(bool subjects);
  // The header of message n (TOP n 0), each line followed by CR LF; empty when the command cannot
  // be sent or is refused.
  std::string GetMessageHeader(std::string_view n);
  // The whole message n (RETR n), each line followed by CR LF, lines as the server sent them
  // (a line that begins with two dots keeps both); empty when the command cannot be sent or is
  // refused.
  std::string GetMessageText(std::string_view n);
  // Sends DELE n and reads its answer; true in every case.
  bool DeleteMessage(std::string_view n);

  static inline bool lDebug = false;
  std::unique_ptr<TSocket> oSocket = std::make_unique<TSocket>();

 private:
  // The lines after a positive status line up to the "." line or the end of the connection.
  // Nothing when the command was refused or the answer passes the size bound.
  std::optional<std::string> ReadMultiLine();
};

}  // namespace mail
