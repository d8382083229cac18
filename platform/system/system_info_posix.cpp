// POSIX system queries. The program's path is the real path of the running executable; there
// are no drives; the network is present when an interface other than loopback is up.
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/files.h"
#include "platform/system/running_program.h"
#include "platform/system/system_info.h"

namespace platform {
namespace {

std::string OsReleaseName() {
  auto content = ReadWholeFile("/etc/os-release");
  if (!content) return "Linux";
  std::string name;
  std::size_t pos = 0;
  while (pos < content->size()) {
    std::size_t end = content->find('\n', pos);
    if (end == std::string::npos) end = content->size();
    std::string line = content->substr(pos, end - pos);
    if (line.rfind("NAME=", 0) == 0) {
      name = line.substr(5);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
      }
      break;
    }
    pos = end + 1;
  }
  return name.empty() ? "Linux" : name;
}

}  // namespace

// /proc/self/exe names the program file as it is at the moment of asking: once the file is
// replaced during a run (an update while the program is open) it reads "zel (deleted)".
std::string RunningProgramPath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return SystemPath(std::string(buffer, static_cast<std::size_t>(n)));
}

std::string CurrentDrive() { return std::string(); }

bool ChangeDrive(std::string_view) { return false; }

std::string ComputerName() {
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  std::string name(buffer);
  return name.substr(0, 15);
}

std::string OperatingSystemText() {
  struct utsname info{};
  if (::uname(&info) != 0) return "Linux";
  int major = 0, minor = 0, build = 0;
  std::sscanf(info.release, "%d.%d.%d", &major, &minor, &build);
  char version[64];
  std::snprintf(version, sizeof version, "%d.%02d.%04d", major, minor, build);
  return OsReleaseName() + " " + info.sysname + " " + version;
}

bool NetworkPresent() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool present = false;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if ((a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK) && a->ifa_addr) {
      present = true;
      break;
    }
  }
  ::freeifaddrs(list);
  return present;
}

}  // namespace platform
