// The SMTP client's members, setters and message text, without a server.
#include "mail/mxsmtp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mail/encodings.h"
#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"
#include "tests/support/temp_folder.h"

namespace mail {
namespace {

using testing_support::TempFolder;

// Fills LocalTime field by field. The offset is in minutes, so 120 appears as +0200.
platform::LocalTime Moment(int y, int mo, int d, int h, int mi, int s, int offset) {
  platform::LocalTime t;
  t.date = *platform::Date::FromYmd(y, mo, d);
  t.hour = h;
  t.minute = mi;
  t.second = s;
  t.utcOffsetMinutes = offset;
  return t;
}

class MxsmtpTest : public ::testing::Test {
 protected:
  // Fixes the clock at 5 May 2004 09:03:07 +0200. New runs before every test because lists such as
  // aTo and aBc are class-wide and would otherwise carry over between tests.
  void SetUp() override {
    platform::SetProgramPath(folder_.System() + "\\ZEL.EXE");
    platform::SetClock(std::make_unique<platform::FixedClock>(Moment(2004, 5, 5, 9, 3, 7, 120)));
    smtp_.New();
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    platform::SetProgramPath("");
  }
  // Joins with a backslash, the separator the path routines split on.
  std::string Path(const std::string& name) const { return folder_.System() + "\\" + name; }

  TempFolder folder_;
  MXSMTP smtp_;
};

TEST(SetIso, SpellsOutUmlautsAndSharpS) {
  // "\x65" is the letter e, written as an escape so it is not read as part of the preceding hex
  // escape. Bytes outside the mapping, like "\x82", pass through unchanged.
  EXPECT_EQ(MXSMTP::SetIso("\x8E\x84\x99\x94\x9A\x81\xE1"), "AeaeOeoeUeuess");
  EXPECT_EQ(MXSMTP::SetIso("Stra\xE1\x65 Gr\xE1\x65 caf\x82"), "Strasse Grsse caf\x82");
}

TEST_F(MxsmtpTest, AddressFormLowersAndTrimsButKeepsTrailingTabs) {
  // The same recipient added twice is stored twice. Leading blanks go, letters are lowered and
  // angle brackets are added, but the trailing tab stays inside the brackets.
  smtp_.AddTo("M\x81ller", "  Eingang@ZEL.Example\t");
  smtp_.AddTo("M\x81ller", "  Eingang@ZEL.Example\t");
  ASSERT_EQ(MXSMTP::aTo.size(), 2u);
  EXPECT_EQ(MXSMTP::aTo[0], (MailPair{"Mueller", "<eingang@zel.example\t>"}));
  // An empty sender is stored as the empty address "<>".
  smtp_.SetFrom("", "");
  EXPECT_EQ(MXSMTP::cEmail, "<>");
}

TEST_F(MxsmtpTest, SettersWithoutArgumentsStoreDefaults) {
  // A setter returns the value it stores. Called without an argument, it stores 0 or false.
  smtp_.SetType(2);
  EXPECT_EQ(smtp_.SetType(), 0);
  smtp_.SetDebug(true);
  EXPECT_FALSE(smtp_.SetDebug());
}

TEST_F(MxsmtpTest, ClassWideMembersAreSharedAndTheSubjectOutlivesNew) {
  smtp_.SetSubject("Zel-Marktinformationen");
  smtp_.AddBc("", "kopie@x.example");
  // cUser belongs to the instance, while cSubject and aBc are shared by every MXSMTP. New clears
  // aBc but leaves cSubject.
  smtp_.cUser = "konto";
  MXSMTP other;
  other.New();
  EXPECT_EQ(MXSMTP::cSubject, "Zel-Marktinformationen");
  EXPECT_TRUE(MXSMTP::aBc.empty());
  // The account belongs to each instance: the other's New leaves this one's alone.
  EXPECT_EQ(smtp_.cUser, "konto");
  EXPECT_TRUE(other.cUser.empty());
}

TEST_F(MxsmtpTest, DateLineUsesEnglishNamesAndTheOffset) {
  // English day and month names are used, and the offset comes from the clock: 120 gives +0200 and
  // -210 gives -0330.
  EXPECT_EQ(smtp_.Date2Str(), "Date: Wed, 5 May 2004 09:03:07 +0200");
  platform::SetClock(
      std::make_unique<platform::FixedClock>(Moment(2024, 12, 31, 23, 0, 9, -210)));
  EXPECT_EQ(smtp_.Date2Str(), "Date: Tue, 31 Dec 2024 23:00:09 -0330");
}

TEST_F(MxsmtpTest, MessageWithoutAttachmentsIsOneTextPart) {
  smtp_.SetFrom("Firma GmbH", "Daten@Firma.example");
  smtp_.AddTo("", "a@b.example");
  smtp_.AddTo("", "c@d.example");
  smtp_.SetSubject("Betreff");
  smtp_.SetData("Zeile\r\n");
  // Several To addresses are joined by a comma, CR LF and a tab. Senders are lowered like
  // recipients.
  const std::string head =
      "Date: Wed, 5 May 2004 09:03:07 +0200\r\n"
      "From: Firma GmbH<daten@firma.example>\r\n"
      "Reply-To: Firma GmbH<daten@firma.example>\r\n"
      "To: <a@b.example>,\r\n\t<c@d.example>\r\n"
      "Subject: Betreff\r\n"
      "X-Priority: 3\r\n"
      "X-MSMail-Priority: Normal\r\n"
      "X-Mailer: VUNOMAIL v1.1 <mailer@zel.invalid>\r\n";
  // The Message-ID is the clock as YYYYMMDDhhmmss, then "@" and CRCTXT of all header lines above
  // it. Any change to those lines changes the ID, and the body gets one extra CR LF.
  EXPECT_EQ(smtp_.MessageText(), head + "Message-ID: <20040505090307@" + CRCTXT(head) + ">\r\n" +
                                     "Mime-Version: 1.0\r\n"
                                     "Content-Type: text/plain; charset=us-ascii\r\n"
                                     "Content-Transfer-Encoding: 7bit\r\n"
                                     "\r\n"
                                     "Zeile\r\n\r\n");
}

TEST_F(MxsmtpTest, DisplayNameThatIsTheAddressShowsItOnce) {
  // A display name that contains the bracketed address yields only that address. The rest of the
  // name is dropped.
  smtp_.SetFrom("<daten@firma.example> extra", "daten@firma.example");
  smtp_.AddTo("", "a@b.example");
  const std::string text = smtp_.MessageText();
  EXPECT_NE(text.find("\r\nFrom: <daten@firma.example>\r\nReply-To: <daten@firma.example>\r\n"),
            std::string::npos);
}

// The label becomes the test's name through the lambda in the instantiation.
struct SenderCase {
  const char* label;
  std::string name, mailbox;
};

class SenderLines : public MxsmtpTest, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderLines, FromAndReplyToNameTheSenderAlike) {
  smtp_.SetFrom(GetParam().name, "Daten@Firma.example");
  smtp_.AddTo("", "a@b.example");
  const std::string text = smtp_.MessageText();
  EXPECT_NE(text.find("\r\nFrom: " + GetParam().mailbox + "\r\nReply-To: " + GetParam().mailbox +
                      "\r\n"),
            std::string::npos)
      << text;
}

// Only an encoded word is followed by a blank before the address. Plain and quoted names touch the
// bracket directly, and an empty name leaves the bare address.
INSTANTIATE_TEST_SUITE_P(
    Table, SenderLines,
    ::testing::Values(
        SenderCase{"Plain", "Firma GmbH", "Firma GmbH<daten@firma.example>"},
        SenderCase{"UmlautsSpeltOut", "M\x81ller", "Mueller<daten@firma.example>"},
        SenderCase{"Quoted", "Meier, Schulz", "\"Meier, Schulz\"<daten@firma.example>"},
        // An encoded word stands apart from the address.
        SenderCase{"Encoded", "Caf\x82 Zentral",
                   "=?utf-8?B?Q2Fmw6kgWmVudHJhbA==?= <daten@firma.example>"},
        SenderCase{"Empty", "", "<daten@firma.example>"}),
    [](const auto& param) { return std::string(param.param.label); });

// A file name and the Content-Type line its attachment part must show.
struct KindCase {
  std::string name, contentType;
};

class AttachmentKinds : public MxsmtpTest, public ::testing::WithParamInterface<KindCase> {};

// None of these files exist, yet the part header is still written.
TEST_P(AttachmentKinds, ByTheLastThreeCharactersUpperCased) {
  smtp_.AddTo("", "a@b.example");
  smtp_.AddAttach(Path(GetParam().name));
  const std::string text = smtp_.MessageText();
  EXPECT_NE(text.find("\r\n--NextPart\r\nContent-Type: " + GetParam().contentType + "\r\n\tname=\"" +
                      GetParam().name + "\"\r\n"),
            std::string::npos)
      << text;
}

// The kind comes from the last three characters uppercased. "Doc" gives DOC, while "jpeg" ends in
// PEG and is unknown. "notiztxt" ends in TXT without a dot, and "ab" is too short to match.
INSTANTIATE_TEST_SUITE_P(
    Table, AttachmentKinds,
    ::testing::Values(KindCase{"a.pdf", "application/x-pdf;"},
                      KindCase{"a.Doc", "application/x-msword;"},
                      KindCase{"20040505.zip", "application/x-zip-compressed;"},
                      KindCase{"a.bmp", "image/x-MS-bmp;"}, KindCase{"a.gif", "image/GIF;"},
                      KindCase{"a.jpg", "image/JPG;"}, KindCase{"a.jpeg", "unknown format;"},
                      KindCase{"ZEL_UM.Txt", "text/plain;"}, KindCase{"notiztxt", "text/plain;"},
                      KindCase{"ab", "unknown format;"}));

TEST_F(MxsmtpTest, AttachmentPartsAndTheirSpacing) {
  // The zip goes as a base64 attachment and the text file as an inline quoted-printable part. Each
  // later part starts after an extra CR LF, and "--NextPart--" closes the message.
  folder_.Write("leer.zip", "");
  folder_.Write("info.txt", "A\r\n");
  smtp_.AddTo("", "a@b.example");
  smtp_.SetData("Text\r\n");
  smtp_.AddAttach(Path("leer.zip"));
  smtp_.AddAttach(Path("info.txt"));
  const std::string text = smtp_.MessageText();
  const std::string tail =
      "Content-Type: multipart/mixed;\r\n\tboundary=\"NextPart\"\r\n\r\n"
      "This is a multi-part message in MIME format.\r\n\r\n"
      "--NextPart\r\nContent-Type: text/plain; charset=us-ascii\r\n"
      "Content-Transfer-Encoding: 7bit\r\n\r\nText\r\n\r\n"
      "\r\n--NextPart\r\nContent-Type: application/x-zip-compressed;\r\n\tname=\"leer.zip\"\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
      "\tfilename=\"leer.zip\"\r\nContent-Transfer-Encoding: base64\r\n\r\n\r\n"
      "\r\n--NextPart\r\nContent-Type: text/plain;\r\n\tname=\"info.txt\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\nContent-Disposition: inline;\r\n"
      "\tfilename=\"info.txt\"\r\n\r\nA\r\n\r\n"
      "--NextPart--\r\n";
  // Guards the substr below against a text shorter than the expected tail.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(MxsmtpTest, TextPartBeforeAnotherPartEndsInASoftLineBreak) {
  // A text part that is not the last gets a soft line break "=" before the next part. If it
  // already ends with CR LF, the "=" follows on its own line. The last part instead gets a plain
  // CR LF before the closing boundary.
  folder_.Write("a.txt", "A");
  folder_.Write("b.txt", "B\r\n");
  folder_.Write("c.txt", "C");
  smtp_.AddTo("", "a@b.example");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) smtp_.AddAttach(Path(name));
  const std::string text = smtp_.MessageText();
  // Returns the bytes between the blank line after a part's filename header and the next boundary
  // marker.
  const auto content = [&](const std::string& name) {
    const std::string head = "\tfilename=\"" + name + "\"\r\n\r\n";
    const std::size_t start = text.find(head) + head.size();
    return text.substr(start, text.find("--NextPart", start) - start);
  };
  EXPECT_EQ(content("a.txt"), "A=\r\n\r\n");
  EXPECT_EQ(content("b.txt"), "B\r\n=\r\n\r\n");
  EXPECT_EQ(content("c.txt"), "C\r\n");
}

TEST_F(MxsmtpTest, FileContentPlainAndInBase64Lines) {
  // Worked numbers: 57 bytes make one 76-character line plus CR LF, 78 in all. With 58 bytes, a
  // second line "YQ==" follows from offset 78.
  folder_.Write("57.bin", std::string(57, 'a'));
  folder_.Write("58.bin", std::string(58, 'a'));
  const std::string line(76, 'Y');
  const std::string encoded57 = smtp_.File2Str(Path("57.bin"), true);
  EXPECT_EQ(encoded57.size(), 78u);
  EXPECT_EQ(encoded57.substr(76), "\r\n");
  const std::string encoded58 = smtp_.File2Str(Path("58.bin"), true);
  EXPECT_EQ(encoded58.substr(78), "YQ==\r\n");
  EXPECT_EQ(smtp_.File2Str(Path("58.bin"), false), std::string(58, 'a'));
  // A missing file gives an empty text in both forms, and no temporary file is left behind.
  EXPECT_EQ(smtp_.File2Str(Path("fehlt.zip"), true), "");
  EXPECT_EQ(smtp_.File2Str(Path("fehlt.txt"), false), "");
  EXPECT_FALSE(folder_.Exists("__tmp.$$$"));
}

TEST_F(MxsmtpTest, LeftOverTemporaryFileGoesWithTheNextCall) {
  // A stale temporary file from an earlier run is removed by the next call.
  folder_.Write("__tmp.$$$", "left from an interrupted run");
  folder_.Write("a.txt", "x");
  EXPECT_EQ(smtp_.File2Str(Path("a.txt"), false), "x");
  EXPECT_FALSE(folder_.Exists("__tmp.$$$"));
}

TEST_F(MxsmtpTest, LeftOverTemporaryFileNeverPassesForTheFilesForm) {
  // The stale content never appears: the result is only the base64 of the attachment's own three
  // bytes.
  folder_.Write("__tmp.$$$", "STALE\r\n");
  folder_.Write("a.zip", "abc");
  EXPECT_EQ(smtp_.AttachmentContent(Path("a.zip"), true), "YWJj\r\n");
  EXPECT_FALSE(folder_.Exists("__tmp.$$$"));
}

TEST_F(MxsmtpTest, ContentThatCannotBeMadeIsNothing) {
  folder_.Write("a.zip", "abc");
  folder_.Write("a.txt", "x");
  // AttachmentContent answers nullopt when the file is missing, which sets it apart from the empty
  // text of an empty file.
  EXPECT_EQ(smtp_.AttachmentContent(Path("fehlt.zip"), true), std::nullopt);
  EXPECT_EQ(smtp_.AttachmentContent(Path("fehlt.txt"), false), std::nullopt);
  // An empty file is read all the same.
  folder_.Write("leer.zip", "");
  EXPECT_EQ(smtp_.AttachmentContent(Path("leer.zip"), true), "");
  EXPECT_EQ(smtp_.AttachmentContent(Path("leer.zip"), false), "");
  // A folder in the temporary file's place: no base64 form can be made, while the bytes of a
  // text file need no temporary file.
  ASSERT_TRUE(platform::MakeFolder(Path("__tmp.$$$")));
  EXPECT_EQ(smtp_.AttachmentContent(Path("a.zip"), true), std::nullopt);
  EXPECT_EQ(smtp_.File2Str(Path("a.zip"), true), "");
  EXPECT_EQ(smtp_.AttachmentContent(Path("a.txt"), false), "x");
}

TEST_F(MxsmtpTest, SessionWithoutConnectionFailsQuietly) {
  // cUser and cCode feed Login. oSocket is class-wide, and after Close its handle reads
  // kNoSocketText.
  smtp_.cUser = "u";
  smtp_.cCode = "p";
  smtp_.SetType(7);
  EXPECT_FALSE(smtp_.Login());  // unknown type: nothing sent
  smtp_.SetType(1);
  EXPECT_FALSE(smtp_.Login());  // the send fails on a socket that never connected
  EXPECT_FALSE(smtp_.Send());   // no recipient
  EXPECT_TRUE(smtp_.Close());
  EXPECT_EQ(MXSMTP::oSocket->m_hSocket, kNoSocketText);
  smtp_.cUser.clear();
  // Blanks and tabs alone count as an empty password, so Login has nothing to send and reports
  // true.
  smtp_.cCode = " \t";
  EXPECT_TRUE(smtp_.Login());  // both empty: nothing to do
}

}  // namespace
}  // namespace mail
