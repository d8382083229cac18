/*
 * Mails the export for a period. Settings come from section EMAIL of the settings file, plus the
 * company from FIRMA NAME, and blank ones are filled from the installation defaults. The TYPE
 * setting picks the road. Type 4 fills an Outlook message through automation, then saves and
 * displays it. Every other type goes through MXSMTP: New, Connect, Login, then sender, subject,
 * body, recipients and attachments, Send, and finally Close.
 */
#include "mail/sendmail.h"

#include <vector>

#include "mail/mxsmtp.h"
#include "platform/automation/automation.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"
#include "toolkit/program_log.h"
#include "toolkit/settings_file.h"

namespace mail {
namespace {

// Type numbers as ClientLoginType returns them: 0 greets with HELO and takes no installation
// defaults for server and credentials, 3 skips the login step in SmtpRoad, and 4 chooses
// OutlookRoad.
constexpr int kTypeHelo = 0, kTypeEhlo = 3, kTypeOutlook = 4;
// Login types other than 0 to 4 (fractions included) take the SMTP road with EHLO and have no
// login step; the client is told so by a type number outside 0 to 4.
constexpr int kTypeOther = -1;

const char kSubject[] = "Zel-Marktinformationen";

struct MailSettings {
  std::string server, account, password, sender, recipient, blindCopy, company, trace;
  int loginType = kTypeHelo;
};

// Only an exact whole number from 0 to 4 keeps its value: "2" gives 2, while "2.5" and "7" give
// kTypeOther.
int ClientLoginType(const platform::Decimal& number) {
  for (int n = 0; n <= 4; ++n) {
    if (number == platform::Decimal(n)) return n;
  }
  return kTypeOther;
}

void TakeDefault(std::string& setting, std::string_view key) {
  if (platform::IsEmptyText(setting)) setting = InstallationDefault(key);
}

MailSettings ReadSettings() {
  MailSettings s;
  s.server = kvt::INIDAT("EMAIL", "SMTP");
  s.account = kvt::INIDAT("EMAIL", "USER");
  s.password = kvt::INIDAT("EMAIL", "CODE");
  s.sender = kvt::INIDAT("EMAIL", "FROM");
  s.recipient = kvt::INIDAT("EMAIL", "MAIL");
  s.blindCopy = kvt::INIDAT("EMAIL", "COPY");
  s.company = kvt::INIDAT("FIRMA", "NAME");
  s.trace = platform::Upper(kvt::INIDAT("EMAIL", "TEST"));
  s.loginType = ClientLoginType(LoginTypeNumber(kvt::INIDAT("EMAIL", "TYPE")));
  // Server, account and password fall back to the defaults for every type but 0, kTypeOther and 4
  // included; sender and recipient fall back for every type.
  if (s.loginType != kTypeHelo) {
    TakeDefault(s.server, "SMTP");
    TakeDefault(s.account, "USER");
    TakeDefault(s.password, "CODE");
  }
  TakeDefault(s.sender, "FROM");
  TakeDefault(s.recipient, "MAIL");
  return s;
}

// The archive that the export wrote, as long as it is still in the folder.
bool ArchiveThere(const std::string& archive) {
  return !archive.empty() && platform::FileExists(archive, platform::PathBase::kCurrentFolder);
}

// Nothing here sends the message: true means it was saved and put on screen.
bool OutlookRoad(const MailSettings& s, const std::string& text, const std::string& archive) {
  platform::Automation& automation = platform::TheAutomation();
  // Only obtaining the application is guarded; every later call that fails is a runtime error.
  platform::AutomationObjectPtr application = automation.GetActiveObject("Outlook.Application");
  // A running instance is taken first; a new one is created only when there is none.
  if (!application) application = automation.CreateObject("Outlook.Application");
  if (!application) {
    platform::TheConsole().Alert("ERROR! Outlook not avialable.");
    return false;
  }
  platform::AutomationObjectPtr nameSpace =
      platform::ObjectOf(platform::CallMember(*application, "GetNameSpace", {std::string("Mapi")}),
                         "GetNameSpace");
  platform::CallMember(*nameSpace, "Logon");
  platform::AutomationObjectPtr item = platform::ObjectOf(
      platform::CallMember(*application, "CreateItem", {0LL}), "CreateItem");
  platform::PutProperty(*item, "To", s.recipient);
  platform::PutProperty(*item, "Subject", std::string(kSubject));
  platform::PutProperty(*item, "Body", text);
  // Without the archive this message has no attachment; the text files that the SMTP road falls
  // back to are not added here.
  if (ArchiveThere(archive)) {
    platform::AutomationObjectPtr attachments =
        platform::ObjectOf(platform::GetProperty(*item, "Attachments"), "Attachments");
    platform::CallMember(*attachments, "Add", {archive, 1LL});
  }
  platform::CallMember(*item, "Save");
  platform::CallMember(*item, "Display");
  item.reset();
  nameSpace.reset();
  application.reset();
  return true;
}

bool SmtpRoad(const MailSettings& s, const std::string& text, const std::string& folder,
              const std::string& archive) {
  MXSMTP client;
  client.New();
  // The TEST setting was upper-cased in ReadSettings, so "test" or "Tests" also switch the trace
  // on; any other value leaves it off as New's ClearData set it.
  if (platform::StartsWith(s.trace, "TEST")) client.SetDebug(true);
  client.SetType(s.loginType);
  client.cUser = platform::Trim(s.account);
  client.cCode = platform::Trim(s.password);
  if (!client.Connect(platform::Trim(s.server))) {
    kvt::PRGLOG("SMTP CONNECT ERROR");
    return false;
  }
  bool sent = false;
  // Type 3 skips Login; for the other types Login decides, and when it fails nothing is sent but
  // Close below still runs.
  if (s.loginType != kTypeEhlo && !client.Login()) {
    kvt::PRGLOG("SMTP LOGIN ERROR");
  } else {
    client.SetFrom(s.company, s.sender);
    client.SetSubject(kSubject);
    client.SetData(text);
    // The recipient setting serves as display name and address alike, and so does the blind-copy
    // setting below.
    client.AddTo(s.recipient, s.recipient);
    kvt::PRGLOG("MAIL TO " + s.recipient);
    if (!platform::IsEmptyText(s.blindCopy)) {
      client.AddBc(s.blindCopy, s.blindCopy);
      kvt::PRGLOG("MAIL BCC " + s.blindCopy);
    }
    // The archive alone when it exists; otherwise each of the three text files found in the
    // program folder, in this order. With none found, the mail carries only its body.
    if (ArchiveThere(archive)) {
      client.AddAttach(archive);
    } else {
      for (const char* name : {"zel_info.txt", "zel_wg.txt", "zel_um.txt"}) {
        const std::string path = folder + "\\" + name;
        if (platform::FileExists(path, platform::PathBase::kCurrentFolder)) client.AddAttach(path);
      }
    }
    sent = client.Send();
    if (!sent) kvt::PRGLOG("SMTP SEND ERROR");
  }
  client.Close();
  return sent;
}

}  // namespace

// Only the leading number is taken: " +2.5x" gives 2.5, and "3." gives 3 since a point counts only
// before a digit. Reading stops after 30 integer or 18 fraction digits and the rest is ignored.
// Text that Parse rejects gives the default Decimal.
platform::Decimal LoginTypeNumber(std::string_view setting) {
  std::size_t i = 0;
  while (i < setting.size() &&
         (setting[i] == ' ' || setting[i] == '\t' || setting[i] == '\r' || setting[i] == '\n')) {
    ++i;
  }
  std::string number;
  if (i < setting.size() && (setting[i] == '-' || setting[i] == '+')) number.push_back(setting[i++]);
  std::size_t digits = 0;
  while (i < setting.size() && setting[i] >= '0' && setting[i] <= '9' && digits < 30) {
    number.push_back(setting[i++]);
    ++digits;
  }
  if (digits == 0) return platform::Decimal();
  if (i + 1 < setting.size() && setting[i] == '.' && setting[i + 1] >= '0' && setting[i + 1] <= '9') {
    number.push_back(setting[i++]);
    std::size_t fraction = 0;
    while (i < setting.size() && setting[i] >= '0' && setting[i] <= '9' && fraction < 18) {
      number.push_back(setting[i++]);
      ++fraction;
    }
  }
  return platform::Decimal::Parse(number).value_or(platform::Decimal());
}

std::string MailText(const platform::Date& from, const platform::Date& to, std::string_view company) {
  return " \r\n"
         "anbei erhalten Sie als Anlage die Daten fuer den\r\n"
         "den Zeitraum " + from.ToText() + " bis " + to.ToText() + ".\r\n"
         "Ihre Anlagen sind im TXT-Format erstellt worden.\r\n"
         " \r\n"
         " \r\n"
         "MfG\r\n" +
         std::string(company) + "\r\n";
}

std::string InstallationDefault(std::string_view key) {
  return kvt::ReadSettingsKey(kvt::ProgramFileWithExtension("DEF"), "EMAIL", key);
}

bool SENDMAIL(const platform::Date& from, const platform::Date& to, const std::string& archive) {
  const MailSettings settings = ReadSettings();
  const std::string text = MailText(from, to, settings.company);
  // Only the SMTP road uses the folder, for the text files it attaches when the archive is
  // missing.
  const std::string folder = platform::ProgramFolder();
  if (settings.loginType == kTypeOutlook) return OutlookRoad(settings, text, archive);
  return SmtpRoad(settings, text, folder, archive);
}

}  // namespace mail
