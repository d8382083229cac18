/*
 * A POP3 client over a TSocket. New makes the socket with the mail timeouts and sets the trace,
 * and every other method dereferences that socket, so New comes first. Connect reads the greeting,
 * Login sends USER then PASS, and Close sends QUIT and closes. Single-line replies are judged by
 * RetOk; the listing, the header and the message text come through ReadMultiLine, which bounds the
 * whole answer by kMaxPop3MultiLineBytes.
 */
#include "mail/tpop3.h"

#include "mail/credential_mask.h"
#include "mail/mail_limits.h"
#include "mail/mxprg.h"
#include "mail/protocol_line.h"
#include "platform/text/text.h"

namespace mail {
namespace {

// "1200" gives 1200 and "12a" gives 12; an empty text or one starting with a non-digit gives 0.
long long LeadingNumber(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

TPOP3& TPOP3::New(bool trace) {
  oSocket = std::make_unique<TSocket>();
  oSocket->SetSendTimeout(kMailSocketTimeoutMs);
  oSocket->SetReceiveTimeout(kMailSocketTimeoutMs);
  lDebug = trace;
  return *this;
}

// A line cut off by the bound or by the end of the connection is false even when it starts with
// "+OK".
bool TPOP3::RetOk() {
  const ProtocolLine line = ReadProtocolLine(*oSocket, kMaxReplyLineBytes);
  if (lDebug && !platform::IsEmptyText(line.text)) LOGBUCH("<-" + line.text);
  return line.end == LineEnd::kLineFeed && platform::StartsWith(line.text, "+OK");
}

bool TPOP3::Connect(std::string_view server, int port) {
  Trace(TPOP3::lDebug, "SEND CONNECT " + std::string(server));
  if (!oSocket->Connect(server, port)) return false;
  return RetOk();
}

bool TPOP3::Close() {
  Trace(TPOP3::lDebug, "SEND QUIT");
  bool ok = false;
  if (oSocket->SendString("QUIT\r\n")) ok = RetOk();
  oSocket->Close();
  return ok;
}

// PASS goes out only after USER was accepted, and its trace shows the mask in place of the
// password.
bool TPOP3::Login(std::string_view user, std::string_view password) {
  Trace(TPOP3::lDebug, "SEND USER " + std::string(user));
  if (!oSocket->SendString("USER " + std::string(user) + "\r\n") || !RetOk()) return false;
  Trace(TPOP3::lDebug, "SEND PASS " + std::string(kCredentialMask));
  return oSocket->SendString("PASS " + std::string(password) + "\r\n") && RetOk();
}

std::optional<std::string> TPOP3::ReadMultiLine() {
  // A negative status line is the whole answer (RFC 1939); reading on would wait for lines that
  // never come.
  const ProtocolLine status = ReadProtocolLine(*oSocket, kMaxReplyLineBytes);
  if (status.end != LineEnd::kLineFeed || !platform::StartsWith(status.text, "+OK")) {
    return std::nullopt;
  }
  std::string gathered;
  for (;;) {
    // Each line is bounded by what is left of the whole answer's budget and must fit together with
    // its CR LF; a line that would overrun makes the whole answer nothing.
    const std::size_t room = kMaxPop3MultiLineBytes - gathered.size();
    ProtocolLine line = ReadProtocolLine(*oSocket, room);
    if (line.end == LineEnd::kTooLong) return std::nullopt;
    if (line.end == LineEnd::kLineFeed && line.text == ".") break;
    // When the connection ends, what was gathered so far becomes the answer, a last unterminated
    // line included.
    if (line.end == LineEnd::kNothingMore && line.text.empty()) break;
    if (line.text.size() + 2 > room) return std::nullopt;
    gathered += line.text;
    gathered += "\r\n";
    if (line.end == LineEnd::kNothingMore) break;
  }
  return gathered;
}

std::vector<Pop3ListEntry> TPOP3::List(bool subjects) {
  std::vector<Pop3ListEntry> entries;
  if (!oSocket->SendString("LIST\r\n")) return entries;
  const std::optional<std::string> reply = ReadMultiLine();
  if (!reply) return entries;
  std::size_t start = 0;
  while (start < reply->size()) {
    const std::size_t end = reply->find("\r\n", start);
    const std::string_view line = std::string_view(*reply).substr(start, end - start);
    start = end + 2;
    Pop3ListEntry entry;
    const std::size_t blank = line.find(' ');
    // "1 1200" gives number "1" and size 1200; a line without a blank sets only the size.
    if (blank == std::string_view::npos) {
      entry.size = LeadingNumber(line);
    } else {
      entry.number = platform::Trim(line.substr(0, blank));
      entry.size = LeadingNumber(platform::Trim(line.substr(blank + 1)));
    }
    entries.push_back(std::move(entry));
  }
  if (subjects) {
    for (Pop3ListEntry& entry : entries) {
      const std::string header = GetMessageHeader(entry.number);
      std::string subject;
      // The subject is the text after the first "Subject:" up to its line end, leading blank
      // included: "Subject: Hi" gives " Hi".
      const std::size_t at = header.find("Subject:");
      if (at != std::string::npos) {
        const std::size_t from = at + 8;
        const std::size_t to = header.find("\r\n", from);
        subject = header.substr(from, to == std::string::npos ? std::string::npos : to - from);
      }
      entry.subject = std::move(subject);
    }
  }
  return entries;
}

std::string TPOP3::GetMessageHeader(std::string_view n) {
  if (!oSocket->SendString("TOP " + std::string(n) + " 0\r\n")) return "";
  return ReadMultiLine().value_or("");
}

std::string TPOP3::GetMessageText(std::string_view n) {
  if (!oSocket->SendString("RETR " + std::string(n) + "\r\n")) return "";
  return ReadMultiLine().value_or("");
}

bool TPOP3::DeleteMessage(std::string_view n) {
  // The reply is read so that the stream stays in step with the next command, but it is not
  // judged.
  if (oSocket->SendString("DELE " + std::string(n) + "\r\n")) {
    ReadProtocolLine(*oSocket, kMaxReplyLineBytes);
  }
  return true;
}

}  // namespace mail
