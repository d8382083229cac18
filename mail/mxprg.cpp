// Program paths, the parts of a path and the general routines of the utility module. Paths are
// split at "\" alone: a slash or a drive's colon is an ordinary character here.
#include "mail/mxprg.h"

#include "mail/encodings.h"
#include "platform/files/files.h"
#include "platform/files/system_path.h"
#include "platform/system/system_actions.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"

namespace mail {

std::string EXENAME() { return platform::Upper(platform::ProgramPath()); }

std::string DATNAME(std::string_view path) { return platform::WithoutExtension(path); }

std::string EXEPATH() { return platform::Upper(platform::ProgramFolder()); }

std::string FILENAME(std::string_view path) { return platform::FileNameOf(path); }

std::string FILEPATH(std::string_view path) { return platform::FolderOf(path); }

bool MAKEPATH(std::string_view path) {
  if (path.find('\\') == std::string_view::npos) return false;
  if (platform::ChangeFolder(path)) return false;
  // Level by level from the front; the drive alone and folders that exist fail harmlessly.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\') {
      if (i > 0) platform::MakeFolder(path.substr(0, i));
    } else if (i + 1 == path.size()) {
      platform::MakeFolder(path);
    }
  }
  return false;
}

std::string NTOS(long long number) { return std::to_string(number); }

std::string NTOS(const platform::Decimal& number) { return number.ToText(); }

bool ISNT() { return OSTYPE() == 2; }

int LWTYPE(std::optional<std::string_view> root) { return platform::DriveType(root); }

bool DISKREADY(std::optional<std::string_view> root) { return LWTYPE(root) != 1; }

namespace {

// The Sunday just before the Monday of week 1 of the year.
platform::Date WeekAnchor(int year) {
  const platform::Date first = *platform::Date::FromYmd(year, 1, 1);
  const int w = first.DayOfWeek() + 1;  // 1 Sunday ... 7 Saturday
  return first.AddDays(w >= 6 ? 8 - w : 1 - w);
}

bool HasWeek53(int year) {
  const int w = platform::Date::FromYmd(year, 1, 1)->DayOfWeek();  // 0 Sunday
  return w == 4 || (w == 3 && platform::IsLeapYear(year));
}

}  // namespace

int KWTON(const platform::Date& date) {
  if (date.IsEmpty()) return 0;
  const int year = date.Year();
  const platform::Date anchor = WeekAnchor(year);
  const platform::Date next = WeekAnchor(year + 1);
  if (date > next) return 1;
  if (date > anchor) return static_cast<int>((date.Serial() - anchor.Serial() + 6) / 7);
  return HasWeek53(year - 1) ? 53 : 52;
}

std::string KWTOC(const platform::Date& date) {
  const int week = KWTON(date);
  return std::string(1, static_cast<char>('0' + week / 10)) + static_cast<char>('0' + week % 10);
}

std::string MYCRYPT(std::string_view text) {
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    const auto key = static_cast<unsigned char>((i + 1) % kMycryptModulus);
    result[i] = static_cast<char>(static_cast<unsigned char>(result[i]) ^ key);
  }
  return result;
}

}  // namespace mail
