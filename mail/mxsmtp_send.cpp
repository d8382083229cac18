// MXSMTP's message: the envelope, the RFC 5322 header and the MIME body with the attachments.
#include <cstdio>

#include "mail/encodings.h"
#include "mail/mime_text.h"
#include "mail/mxprg.h"
#include "mail/mxsmtp.h"
#include "platform/codepage850.h"
#include "platform/files.h"
#include "platform/text.h"

namespace mail {
namespace {

constexpr std::string_view kBoundary = "NextPart";
constexpr std::string_view kMailer = "X-Mailer: VUNOMAIL v1.1 <mailer@zel.invalid>";

void Trace(std::string_view text) {
  if (MXSMTP::lDebug) LOGBUCH(text);
}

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
  const std::string temporary = EXEPATH() + "\\__tmp.$$$";
  std::string source(file);
  bool readable = true;
  if (encode) {
    platform::File probe;
    readable = probe.Open(file, platform::OpenMode::kRead);
    probe.Close();
    if (readable) {
      ENCODE64(file, temporary);
      readable = platform::FileExists(temporary, platform::PathBase::kCurrentFolder);
    }
    source = temporary;
  }
  std::string bytes;
  platform::File in;
  if (readable && in.Open(source, platform::OpenMode::kRead)) {
    const long long size = in.Size();
    if (size > 0) {
      bytes.resize(static_cast<std::size_t>(size));
      const long long got = in.Read(bytes.data(), bytes.size());
      bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    in.Close();
  }
  if (platform::FileExists(temporary, platform::PathBase::kCurrentFolder)) {
    platform::DeleteFile(temporary);
  }
  return bytes;
}

std::string MXSMTP::MessageText() {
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
    if (type == "text/plain;") {
      // Quoted-printable, so that the receiver gets the file's bytes exactly: trailing blanks,
      // code-page-850 letters and an "=" followed by hex digits included.
      AddLine(&text, "Content-Transfer-Encoding: quoted-printable");
      AddLine(&text, "Content-Disposition: inline;");
      AddLine(&text, "\tfilename=\"" + shown + "\"");
      AddLine(&text, "");
      AppendContent(&text, QuotedPrintable(File2Str(file, false)));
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
      AppendContent(&text, File2Str(file, true));
    }
    text += "\r\n";
  }
  AddLine(&text, "--" + std::string(kBoundary) + "--");
  return text;
}

bool MXSMTP::Send() {
  if (aTo.empty() || !cSubject) return false;
  Trace("SEND MAIL FROM:" + cEmail);
  if (!SendLine("MAIL FROM:" + cEmail) || !RetOk(2)) return false;
  for (const MailPair& to : aTo) {
    Trace("SEND RCPT TO:" + to.second);
    if (!SendLine("RCPT TO:" + to.second) || !RetOk(2)) return false;
  }
  for (const MailPair& bc : aBc) {
    Trace("SEND RCPT BCC:" + bc.second);
    if (!SendLine("RCPT TO:" + bc.second) || !RetOk(2)) return false;
  }
  Trace("SEND DATA");
  if (!SendLine("DATA") || !RetOk(3)) return false;
  std::string data = DotStuffed(MessageText());
  data += ".\r\n";
  return oSocket->SendString(data) && RetOk(2);
}

}  // namespace mail
