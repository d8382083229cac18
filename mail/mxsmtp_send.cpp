// MXSMTP's message: the envelope, the RFC 5322 header and the MIME body with the attachments.
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "mail/encodings.h"
#include "mail/mail_limits.h"
#include "mail/mime_text.h"
#include "mail/mxprg.h"
#include "mail/mxsmtp.h"
#include "platform/files/files.h"
#include "platform/text/codepage850.h"
#include "platform/text/text.h"

namespace mail {
namespace {

constexpr std::string_view kBoundary = "NextPart";
constexpr std::string_view kMailer = "X-Mailer: VUNOMAIL v1.1 <mailer@zel.invalid>";

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

struct AttachmentKind {
  std::string_view suffix;
  std::string_view contentType;
};

// By the last three characters of the name as added, upper-cased, tested in this order.
constexpr AttachmentKind kKinds[] = {
    {"PDF", "application/x-pdf;"}, {"DOC", "application/x-msword;"},
    {"ZIP", "application/x-zip-compressed;"}, {"BMP", "image/x-MS-bmp;"},
    {"GIF", "image/GIF;"}, {"JPG", "image/JPG;"}, {"TXT", "text/plain;"},
};

// Text parts carry the file's bytes (quoted-printable); every other kind is base64.
bool IsTextKind(std::string_view contentType) { return contentType == "text/plain;"; }

// The bytes from the file's current position to its end; nothing when a read fails.
std::optional<std::string> ReadToEnd(platform::File& file) {
  std::string bytes;
  char block[65536];
  for (;;) {
    const long long n = file.Read(block, sizeof block);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

std::string_view ContentTypeOf(std::string_view name) {
  const std::string upper = platform::Upper(name.size() < 3 ? name : name.substr(name.size() - 3));
  for (const AttachmentKind& kind : kKinds) {
    if (upper == kind.suffix) return kind.contentType;
  }
  return "unknown format;";
}

void AddLine(std::string* text, std::string_view line) {
  *text += line;
  *text += "\r\n";
}

// Appends an attachment's content with room for what follows it, so that a large archive is
// copied into the message once.
void AppendContent(std::string* text, const std::string& content) {
  text->reserve(text->size() + content.size() + 1024);
  *text += content;
}

// The text part's header lines and content: the body as it is when it is ASCII, else its UTF-8
// form in quoted-printable so that a company name with umlauts reads right.
void AddBodyPart(std::string* text, const std::string& body) {
  if (IsAsciiText(body)) {
    AddLine(text, "Content-Type: text/plain; charset=us-ascii");
    AddLine(text, "Content-Transfer-Encoding: 7bit");
    AddLine(text, "");
    *text += body;
  } else {
    AddLine(text, "Content-Type: text/plain; charset=utf-8");
    AddLine(text, "Content-Transfer-Encoding: quoted-printable");
    AddLine(text, "");
    *text += QuotedPrintable(platform::Cp850ToUtf8(body));
  }
  *text += "\r\n";
}

}  // namespace

std::string MXSMTP::DateLine(const platform::LocalTime& now) const {
  const int offset = now.utcOffsetMinutes < 0 ? -now.utcOffsetMinutes : now.utcOffsetMinutes;
  return "Date: " + platform::EnglishDayAbbreviation(now.date.DayOfWeek()) + ", " +
         std::to_string(now.date.Day()) + " " + platform::EnglishMonthAbbreviation(now.date.Month()) +
         " " + std::to_string(now.date.Year()) + " " + platform::TimeText(now) + " " +
         (now.utcOffsetMinutes < 0 ? "-" : "+") + TwoDigits(offset / 60) + TwoDigits(offset % 60);
}

std::string MXSMTP::Date2Str() { return DateLine(platform::Now()); }

std::string MXSMTP::File2Str(std::string_view file, bool encode) {
  return AttachmentContent(file, encode).value_or(std::string());
}

std::optional<std::string> MXSMTP::AttachmentContent(std::string_view file, bool encode) {
  const std::string temporary = EXEPATH() + "\\__tmp.$$$";
  std::optional<std::string> content;
  if (!encode) {
    content = platform::ReadWholeFile(file);
  } else {
    // A file of that name left by an earlier run, or put there by someone else, must never pass
    // for this file's form: it goes first, the form is written only into a file that this call
    // creates, and it is read back through the same handle.
    platform::DeleteFile(temporary);
    platform::File in;
    platform::File out;
    if (in.Open(file, platform::OpenMode::kRead) &&
        out.Open(temporary, platform::OpenMode::kCreateNew) && EncodeBase64Lines(in, out) &&
        out.Seek(0) == 0) {
      content = ReadToEnd(out);
    }
  }
  if (platform::FileExists(temporary, platform::PathBase::kCurrentFolder)) {
    platform::DeleteFile(temporary);
  }
  return content;
}

std::vector<std::optional<std::string>> MXSMTP::AttachmentContents() {
  std::vector<std::optional<std::string>> contents;
  contents.reserve(aAttach.size());
  for (const std::string& file : aAttach) {
    contents.push_back(AttachmentContent(file, !IsTextKind(ContentTypeOf(file))));
  }
  return contents;
}

std::string MXSMTP::MessageText() {
  std::vector<std::string> contents;
  for (std::optional<std::string>& content : AttachmentContents()) {
    contents.push_back(std::move(content).value_or(std::string()));
  }
  return MessageText(contents);
}

std::string MXSMTP::MessageText(const std::vector<std::string>& contents) {
  const platform::LocalTime now = platform::Now();
  std::string text;
  AddLine(&text, DateLine(now));
  if (cFrom.compare(0, cEmail.size(), cEmail) == 0) {
    AddLine(&text, "From: " + cEmail);
    AddLine(&text, "Reply-To: " + cEmail);
  } else {
    // An encoded word must be followed by white space (RFC 2047 section 5), so an encoded name
    // stands one blank apart from its address; a plain or quoted name keeps its place against it.
    const std::string name = DisplayName(cFrom) + (IsAsciiText(cFrom) ? "" : " ");
    AddLine(&text, "From: " + name + cEmail);
    AddLine(&text, "Reply-To: " + name + cEmail);
  }
  std::string to = "To: ";
  for (std::size_t i = 0; i < aTo.size(); ++i) {
    if (i > 0) to += ",\r\n\t";
    to += aTo[i].second;
  }
  AddLine(&text, to);
  AddLine(&text, "Subject: " + HeaderText(cSubject.value_or("")));
  AddLine(&text, "X-Priority: 3");
  AddLine(&text, "X-MSMail-Priority: Normal");
  AddLine(&text, kMailer);
  const std::string stamp = std::to_string(now.date.Year()) + TwoDigits(now.date.Month()) +
                            TwoDigits(now.date.Day()) + TwoDigits(now.hour) +
                            TwoDigits(now.minute) + TwoDigits(now.second);
  AddLine(&text, "Message-ID: <" + stamp + "@" + CRCTXT(text) + ">");
  AddLine(&text, "Mime-Version: 1.0");
  if (aAttach.empty()) {
    AddBodyPart(&text, cData);
    return text;
  }
  AddLine(&text, "Content-Type: multipart/mixed;");
  AddLine(&text, "\tboundary=\"" + std::string(kBoundary) + "\"");
  AddLine(&text, "");
  AddLine(&text, "This is a multi-part message in MIME format.");
  AddLine(&text, "");
  AddLine(&text, "--" + std::string(kBoundary));
  AddBodyPart(&text, cData);
  for (std::size_t part = 0; part < aAttach.size(); ++part) {
    const std::string& file = aAttach[part];
    const bool anotherPartFollows = part + 1 < aAttach.size();
    const std::string shown = FILENAME(file);
    const std::string_view type = ContentTypeOf(file);
    text += "\r\n";
    AddLine(&text, "--" + std::string(kBoundary));
    AddLine(&text, "Content-Type: " + std::string(type));
    AddLine(&text, "\tname=\"" + shown + "\"");
    if (IsTextKind(type)) {
      // Quoted-printable, so that the receiver gets the file's bytes exactly: trailing blanks,
      // code-page-850 letters and an "=" followed by hex digits included.
      AddLine(&text, "Content-Transfer-Encoding: quoted-printable");
      AddLine(&text, "Content-Disposition: inline;");
      AddLine(&text, "\tfilename=\"" + shown + "\"");
      AddLine(&text, "");
      AppendContent(&text, QuotedPrintable(contents[part]));
      // Of the two line ends before the next part's boundary only the second belongs to the
      // boundary (RFC 2046 section 5.1.1); the first would end the file with one line end more
      // than it has. A closing "=" makes it a soft line break. Before the closing boundary
      // there is one line end only, and it is the boundary's.
      if (anotherPartFollows) text += "=";
    } else {
      AddLine(&text, "Content-Transfer-Encoding: base64");
      AddLine(&text, "Content-Disposition: attachment;");
      AddLine(&text, "\tfilename=\"" + shown + "\"");
      AddLine(&text, "Content-Transfer-Encoding: base64");
      AddLine(&text, "");
      AppendContent(&text, contents[part]);
    }
    text += "\r\n";
  }
  AddLine(&text, "--" + std::string(kBoundary) + "--");
  return text;
}

bool MXSMTP::Send() {
  if (aTo.empty() || !cSubject) return false;
  Trace(MXSMTP::lDebug, "SEND MAIL FROM:" + cEmail);
  if (!SendLine("MAIL FROM:" + cEmail) || !RetOk(2)) return false;
  for (const MailPair& to : aTo) {
    Trace(MXSMTP::lDebug, "SEND RCPT TO:" + to.second);
    if (!SendLine("RCPT TO:" + to.second) || !RetOk(2)) return false;
  }
  for (const MailPair& bc : aBc) {
    Trace(MXSMTP::lDebug, "SEND RCPT BCC:" + bc.second);
    if (!SendLine("RCPT TO:" + bc.second) || !RetOk(2)) return false;
  }
  // Every attachment is read before DATA: a message that would go out with a part missing, or
  // with something else in its place, is not sent at all.
  std::vector<std::string> contents;
  contents.reserve(aAttach.size());
  for (std::optional<std::string>& content : AttachmentContents()) {
    if (!content) return false;
    contents.push_back(std::move(*content));
  }
  Trace(MXSMTP::lDebug, "SEND DATA");
  if (!SendLine("DATA") || !RetOk(3)) return false;
  std::string data = DotStuffed(MessageText(contents));
  data += ".\r\n";
  if (!oSocket->SendString(data)) return false;
  const int receiveTimeout = oSocket->nReceiveTimeout;
  oSocket->SetReceiveTimeout(kDataEndReplyTimeoutMs);
  const bool accepted = RetOk(2);
  oSocket->SetReceiveTimeout(receiveTimeout);
  return accepted;
}

}  // namespace mail
