// POSIX forms of the Windows queries and actions. Libraries load with dlopen; the shell's open is
// xdg-open started directly (no command interpreter); the temporary folder is TMPDIR or /tmp;
// free space is statvfs; locale texts come from the user's locale through nl_langinfo. There
// are no Windows or system folders, no font resources, no system-modal box and no Windows
// version: those calls give their failure results.
#include <dlfcn.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/files/files.h"
#include "platform/system/system_actions.h"
#include "platform/text/codepage850.h"
#include "platform/text/text.h"

extern char** environ;

namespace platform {
namespace {

std::string Limited(std::string text, std::size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

// nl_langinfo items for the Windows locale-information codes that have one.
struct LocaleItem {
  int windowsCode;
  nl_item posixItem;
};

std::vector<LocaleItem> LocaleItems() {
  std::vector<LocaleItem> items = {
      {0x0E, RADIXCHAR},  // LOCALE_SDECIMAL
      {0x0F, THOUSEP},    // LOCALE_STHOUSAND
      {0x28, AM_STR},     // LOCALE_S1159
      {0x29, PM_STR},     // LOCALE_S2359
  };
  // LOCALE_SDAYNAME1..7 and LOCALE_SABBREVDAYNAME1..7 run Monday to Sunday.
  const nl_item days[7] = {DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7, DAY_1};
  const nl_item shortDays[7] = {ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7, ABDAY_1};
  for (int i = 0; i < 7; ++i) {
    items.push_back({0x2A + i, days[i]});
    items.push_back({0x31 + i, shortDays[i]});
  }
  const nl_item months[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                              MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  const nl_item shortMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                   ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  for (int i = 0; i < 12; ++i) {
    items.push_back({0x38 + i, months[i]});
    items.push_back({0x44 + i, shortMonths[i]});
  }
  return items;
}

}  // namespace

int WindowsPlatformId() { return -1; }

std::optional<std::string> WindowsVersionText() { return std::nullopt; }

bool LibraryLoadable(std::string_view file) {
  const std::string name(file);
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  // A name with a folder is a file of the system's; a bare name goes to the loader's search.
  const bool hasFolder = name.find('\\') != std::string::npos || name.find('/') != std::string::npos;
  const std::string path = hasFolder ? NativePath(name) : name;
  void* library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return false;
  ::dlclose(library);
  return true;
}

int AddFontResourceFile(std::string_view) { return 0; }

bool RemoveFontResourceFile(std::string_view) { return false; }

void PauseSeconds(long long seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

void ShellOpen(std::optional<std::string_view> verb, std::string_view file,
               std::optional<std::string_view>, std::optional<std::string_view> folder, int) {
  // The desktop opener knows one action, the open; other verbs have no form here.
  if (verb && !verb->empty() && Lower(*verb) != "open") return;
  if (file.empty() || file.find('\0') != std::string_view::npos) return;
  std::string target = NativePath(file);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  std::string workFolder;
  if (folder && !folder->empty()) workFolder = NativePath(*folder);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
  if (!workFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
#endif
  std::string program = "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t child = 0;
  const int rc = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;
  // The opener is not waited for, as the shell's open returns at once; a thread collects it so
  // that no finished child lingers.
  std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
}

bool SystemMessageBox(std::string_view, std::string_view) { return false; }

std::string WindowsFolder() { return std::string(); }

std::string SystemFolder() { return std::string(); }

std::string TempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = (env != nullptr && *env != '\0') ? env : "/tmp";
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  std::string system = SystemPath(folder);
  if (system.empty() || system.back() != '\\') system += '\\';
  return Limited(system, 259);
}

std::string UserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0') {
    return Limited(found->pw_name, 254);
  }
  const char* env = std::getenv("USER");
  if (env == nullptr || *env == '\0') env = std::getenv("LOGNAME");
  return env == nullptr ? std::string() : Limited(env, 254);
}

int DriveType(std::optional<std::string_view> root) {
  // Without drives every existing folder stands on one fixed file tree.
  const std::string native = root ? NativePath(*root) : std::string("/");
  struct stat st;
  if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 1;
  return 3;
}

bool FreeSpaceQuerySucceeds(std::string_view root) {
  struct statvfs info;
  return ::statvfs(NativePath(root).c_str(), &info) == 0;
}

std::string LocaleText(int item) {
  nl_item posixItem = 0;
  bool known = false;
  for (const LocaleItem& entry : LocaleItems()) {
    if (entry.windowsCode == item) {
      posixItem = entry.posixItem;
      known = true;
      break;
    }
  }
  if (!known) return std::string();
  locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) user = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return std::string();
  std::string text = ::nl_langinfo_l(posixItem, user);
  const std::string codeset = ::nl_langinfo_l(CODESET, user);
  ::freelocale(user);
  if (codeset == "UTF-8") text = Utf8ToCp850(text);
  return Limited(text, 98);
}

}  // namespace platform
