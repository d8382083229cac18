#pragma once
// The SMTP client of the mail library: the session (connect with the optional POP-before-SMTP
// step, the login of the LoginType, QUIT), the members that collect sender, recipients, subject,
// body and attachments, and Send, which names the envelope and transmits the MIME message.
//
// Most members are class-wide: one value shared by every instance, which New and ClearData reset
// for all of them; only cReturn, cUser, cCode and cSmtp belong to the instance.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/tsocket.h"
#include "platform/dates/date.h"

namespace mail {

// A recipient or the sender: the display name after SetIso and the address in angle brackets.
using MailPair = std::pair<std::string, std::string>;

class MXSMTP {
 public:
  MXSMTP() = default;
  MXSMTP(const MXSMTP&) = delete;
  MXSMTP& operator=(const MXSMTP&) = delete;

  // Puts a fresh socket with ten-second send and receive limits into oSocket (the one before is
  // dropped, not closed) and clears the data. Returns the instance.
  MXSMTP& New();
  // Remembers the server in cSmtp; for LoginType 0 with both cUser and cCode set, logs in to the
  // server's POP3 port 110 first (its outcome shows only in the trace). Then connects, reads the
  // greeting, sends HELO (LoginType 0) or EHLO with the server name and reads the answer. True
  // exactly when all of these succeeded; a failure does not close the connection.
  bool Connect(std::string_view server = "", int port = 25);
  // Logs in as the LoginType says: nothing for 0, AUTH PLAIN for 1, AUTH LOGIN for 2, HELP for 3;
  // false for any other type. True at once when cUser and cCode are both empty. The trace shows
  // the mask in place of the credentials.
  bool Login();
  // Names the envelope (MAIL FROM, RCPT TO for each recipient and blind copy), reads every
  // attachment, and composes and transmits the message after DATA. True when every step was
  // sent and accepted; false at the first failure, false before DATA when an attachment cannot
  // be read or encoded, and false without a word sent when there is no recipient or no subject.
  // The reply to the end of the data is read under the ten minutes of kDataEndReplyTimeoutMs,
  // every other one under the socket's own limit.
  bool Send();
  // Reads one reply (RFC 5321 section 4.2: up to the line whose fourth character is not "-") and
  // keeps its first line in cReturn. True only when every line carries a code of the class
  // expected at this step: 2 (2xx) for most, 3 where the server is to ask for more (354 after
  // DATA, 334 during AUTH LOGIN). A reply that does not come within the receive limit, one cut
  // off by the end of the connection, a line over 1,000 bytes or a reply over 100 lines is false.
  // With the trace on, the first line is traced as "<-" and the line.
  bool RetOk(int expectedClass = 2);
  // Sends QUIT and reads its answer when the line went out; closes the socket in every case.
  // Always true.
  bool Close();
  // Empties the per-instance texts and the class-wide data but oSocket and cSubject; the trace
  // off, LoginType 0.
  void ClearData();
  // Sender: the display name through SetIso, the address in the address form.
  void SetFrom(std::string_view name, std::string_view address);
  // The text with the code-page-850 umlauts and sharp s spelt out (Ae, ae, Oe, oe, Ue, ue, ss).
  static std::string SetIso(std::string_view text);
  void SetSubject(std::string_view text);
  void SetData(std::string_view text);
  // Stores the LoginType and returns it.
  int SetType(int n = 0);
  // Stores the trace switch and returns it.
  bool SetDebug(bool flag = false);
  void AddTo(std::string_view name, std::string_view address);
  void AddCc(std::string_view name, std::string_view address);
  void AddBc(std::string_view name, std::string_view address);
  void AddAttach(std::string_view file);
  // "Date: Wed, 5 May 2004 09:03:07 +0200" for the current local time, without a line end.
  std::string Date2Str();
  // The file's bytes, or with `encode` its base64 lines (76 characters, each ending CR LF), made
  // through the temporary file "__tmp.$$$" in the program's folder. Empty when the file cannot be
  // read or encoded. The temporary file is deleted on every call, also one left from an earlier
  // run.
  std::string File2Str(std::string_view file, bool encode);
  // As File2Str, but nothing when the file cannot be read or its base64 form cannot be made:
  // the temporary file must be one that this call created (a file of that name is deleted
  // first; when it cannot be, the form cannot be made) and every byte must be read and written.
  std::optional<std::string> AttachmentContent(std::string_view file, bool encode);
  // The message text as Send transmits it before the transparency rule and the end line, for the
  // current local time, with the attachment files read now (one that cannot be read gives an
  // empty part).
  std::string MessageText();

  // "<", the address lower-cased and trimmed, ">".
  static std::string AddressForm(std::string_view address);

  static inline std::unique_ptr<TSocket> oSocket;
  static inline std::string cFrom;
  static inline std::string cEmail;
  static inline std::optional<std::string> cSubject;
  static inline std::vector<MailPair> aTo;
  static inline std::vector<MailPair> aCc;
  static inline std::vector<MailPair> aBc;
  static inline std::string cData;
  static inline std::vector<std::string> aAttach;
  static inline bool lDebug = false;
  static inline int nLogin = 0;

  std::string cReturn;
  std::string cUser;
  std::string cCode;
  std::string cSmtp;

 private:
  // Sends one command line (CR LF added); false when there is no socket or the send failed.
  bool SendLine(std::string_view line);
  std::string DateLine(const platform::LocalTime& now) const;
  // The content of each attachment in the order added, each as AttachmentContent gives it for
  // the attachment's kind.
  std::vector<std::optional<std::string>> AttachmentContents();
  // The message text with these contents of the attachments, one for each in the order added.
  std::string MessageText(const std::vector<std::string>& contents);
};

}  // namespace mail
