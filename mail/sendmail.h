#pragma once
// Mail dispatch: the export mailed to the market-research firm, through the program's own SMTP
// client or, for login type 4, prepared in Outlook through automation.
#include <string>
#include <string_view>

#include "platform/dates/date.h"
#include "platform/text/decimal.h"

namespace mail {

// Sends (or, for login type 4, prepares) the export mail for the period; true when the message
// was sent, or prepared and displayed. `archive` is the full path of the archive that the export
// wrote, empty when it wrote none: the SMTP road then attaches the three text files instead, the
// Outlook message goes without attachment.
bool SENDMAIL(const platform::Date& from, const platform::Date& to, const std::string& archive);

// The login type number at the start of a TYPE setting: white space skipped, an optional sign,
// digits, an optional point with further digits; 0 when the text does not begin with a number.
platform::Decimal LoginTypeNumber(std::string_view setting);

// The eight-line message text of the export mail, each line ending with CR LF.
std::string MailText(const platform::Date& from, const platform::Date& to, std::string_view company);

// The installation defaults: the file beside the program with the extension "DEF", in the
// settings file's form, section EMAIL, keys SMTP, USER, CODE, FROM, MAIL. A missing file or key is
// an empty default.
std::string InstallationDefault(std::string_view key);

}  // namespace mail
