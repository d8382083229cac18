/*
 * SMTP client that holds a message's sender, recipients, text and attachments and talks to the
 * server over one socket. New creates the socket with its timeouts and clears the fields, and the
 * Set and Add methods fill them. Connect, Login and Close then run the dialogue in that order.
 * Each command goes out through SendLine, and RetOk checks its reply and keeps the reply's first
 * line in cReturn. lDebug switches tracing on, and nLogin chooses the greeting and the login
 * method.
 */
#include "mail/mxsmtp.h"

#include "mail/credential_mask.h"
#include "mail/encodings.h"
#include "mail/mail_limits.h"
#include "mail/mxprg.h"
#include "mail/protocol_line.h"
#include "mail/tpop3.h"
#include "platform/text/text.h"

namespace mail {
namespace {

// True when the line begins with three digits, the reply code.
bool HasReplyCode(std::string_view line) {
  if (line.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

}  // namespace

MXSMTP& MXSMTP::New() {
  oSocket = std::make_unique<TSocket>();
  oSocket->SetReceiveTimeout(kMailSocketTimeoutMs);
  oSocket->SetSendTimeout(kMailSocketTimeoutMs);
  ClearData();
  return *this;
}

void MXSMTP::ClearData() {
  cReturn.clear();
  cSmtp.clear();
  cUser.clear();
  cCode.clear();
  cFrom.clear();
  cEmail.clear();
  aTo.clear();
  aCc.clear();
  aBc.clear();
  cData.clear();
  aAttach.clear();
  lDebug = false;
  nLogin = 0;
}

// Each byte listed in the table becomes its two letters, so the result grows by one byte per
// replacement; all other bytes pass unchanged.
std::string MXSMTP::SetIso(std::string_view text) {
  static constexpr std::pair<char, std::string_view> kSpelt[] = {
      {'\x8E', "Ae"}, {'\x84', "ae"}, {'\x99', "Oe"}, {'\x94', "oe"},
      {'\x9A', "Ue"}, {'\x81', "ue"}, {'\xE1', "ss"},
  };
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    bool replaced = false;
    for (const auto& [byte, spelt] : kSpelt) {
      if (c == byte) {
        out += spelt;
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(c);
  }
  return out;
}

std::string MXSMTP::AddressForm(std::string_view address) {
  return '<' + platform::Trim(platform::Lower(address)) + '>';
}

void MXSMTP::SetFrom(std::string_view name, std::string_view address) {
  cFrom = SetIso(name);
  cEmail = AddressForm(address);
}

void MXSMTP::SetSubject(std::string_view text) { cSubject = std::string(text); }
void MXSMTP::SetData(std::string_view text) { cData = std::string(text); }

int MXSMTP::SetType(int n) {
  nLogin = n;
  return nLogin;
}

bool MXSMTP::SetDebug(bool flag) {
  lDebug = flag;
  return lDebug;
}

void MXSMTP::AddTo(std::string_view name, std::string_view address) {
  aTo.emplace_back(SetIso(name), AddressForm(address));
}
void MXSMTP::AddCc(std::string_view name, std::string_view address) {
  aCc.emplace_back(SetIso(name), AddressForm(address));
}
void MXSMTP::AddBc(std::string_view name, std::string_view address) {
  aBc.emplace_back(SetIso(name), AddressForm(address));
}
void MXSMTP::AddAttach(std::string_view file) { aAttach.emplace_back(file); }

bool MXSMTP::SendLine(std::string_view line) {
  // Without a socket nothing is sent, and the send counts as failed.
  if (!oSocket) return false;
  std::string text(line);
  text += "\r\n";
  return oSocket->SendString(text);
}

bool MXSMTP::RetOk(int expectedClass) {
  cReturn.clear();
  const char expected = static_cast<char>('0' + expectedClass);
  bool broken = oSocket == nullptr;
  bool refused = false;
  for (std::size_t count = 1; !broken; ++count) {
    const ProtocolLine line = ReadProtocolLine(*oSocket, kMaxReplyLineBytes);
    if (count == 1) cReturn = line.text;
    // A line cut off (the connection ended, the limit expired) or without a code leaves no way
    // to find the reply's end; the reply fails there.
    if (line.end != LineEnd::kLineFeed || !HasReplyCode(line.text) || count > kMaxReplyLines) {
      broken = true;
      break;
    }
    // A refused reply is still read to its last line, so that nothing of it stays waiting.
    if (line.text[0] != expected) refused = true;
    // A line that is only the code, or has anything but "-" after it, is the last one: "250-SIZE"
    // continues the reply, "250 OK" ends it.
    if (line.text.size() == 3 || line.text[3] != '-') break;
  }
  if (lDebug && !cReturn.empty()) LOGBUCH("<-" + cReturn);
  return !broken && !refused;
}

bool MXSMTP::Connect(std::string_view server, int port) {
  cSmtp = std::string(server);
  // With type 0 and both credentials set, a POP3 session logs in and closes before the SMTP
  // connection; the connection goes ahead whatever that session returns.
  if (nLogin == 0 && !platform::IsEmptyText(cUser) && !platform::IsEmptyText(cCode)) {
    TPOP3 OPOP3;
    OPOP3.New(lDebug);
    OPOP3.Connect(cSmtp);
    OPOP3.Login(cUser, cCode);
    OPOP3.Close();
  }
  Trace(MXSMTP::lDebug, "SEND CONNECT " + cSmtp);
  if (!oSocket || !oSocket->Connect(cSmtp, port)) return false;
  if (!RetOk()) return false;
  // Type 0 greets with HELO, every other type with EHLO, both naming the server.
  const std::string greeting = (nLogin == 0 ? "HELO " : "EHLO ") + cSmtp;
  Trace(MXSMTP::lDebug, "SEND " + greeting);
  if (!SendLine(greeting)) return false;
  return RetOk();
}

bool MXSMTP::Login() {
  // With neither a user nor a password there is nothing to send, whatever the type.
  if (platform::IsEmptyText(cUser) && platform::IsEmptyText(cCode)) return true;
  const std::string mask(kCredentialMask);
  switch (nLogin) {
    case 0:
      return true;
    case 1: {
      const std::string message = MY_AUTH(cUser, cCode);
      const std::string b64 = MY_BASE64(message, static_cast<long long>(message.size()));
      // The trace shows the mask and never the base64 text, which carries the password.
      Trace(MXSMTP::lDebug, "SEND AUTH PLAIN " + mask);
      return SendLine("AUTH PLAIN " + b64) && RetOk(2);
    }
    case 2: {
      const std::string u = MY_BASE64(cUser, static_cast<long long>(cUser.size()));
      const std::string p = MY_BASE64(cCode, static_cast<long long>(cCode.size()));
      Trace(MXSMTP::lDebug, "SEND AUTH LOGIN ");
      // AUTH LOGIN takes the user and then the password, each after a 3xx reply, and must end with
      // a 2xx reply.
      if (!SendLine("AUTH LOGIN ") || !RetOk(3)) return false;
      Trace(MXSMTP::lDebug, "SEND " + u);
      if (!SendLine(u) || !RetOk(3)) return false;
      Trace(MXSMTP::lDebug, "SEND " + mask);
      return SendLine(p) && RetOk(2);
    }
    case 3:
      Trace(MXSMTP::lDebug, "SEND HELP");
      return SendLine("HELP") && RetOk(2);
    default:
      return false;
  }
}

bool MXSMTP::Close() {
  Trace(MXSMTP::lDebug, "SEND QUIT");
  // The reply to QUIT is read only when QUIT was sent, and its result is ignored: Close returns
  // true in every case.
  if (SendLine("QUIT")) RetOk();
  if (oSocket) oSocket->Close();
  return true;
}

}  // namespace mail
