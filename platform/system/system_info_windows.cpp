// Windows system queries. The program's path is the module path that Windows reports for the
// running program; drives are the C runtime's drive numbers (1 = A); the network counts as
// present when Windows names a provider for the Microsoft Network, LAN Manager or NetWare, asked
// in this order, as the network client of old Windows installations registers them.
// Switching drives keeps the current folder of each drive.
#include <windows.h>
#include <direct.h>
#include <winnetwk.h>

#include <cstdio>
#include <string>

#include "platform/system/running_program.h"
#include "platform/system/system_info.h"

namespace platform {
namespace {

// The product name by version number, as Windows names its releases.
std::string ProductName(const OSVERSIONINFOEXA& v) {
  const bool workstation = v.wProductType == VER_NT_WORKSTATION;
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) {
    if (v.dwMinorVersion == 0) return "Windows 95";
    if (v.dwMinorVersion == 10) return "Windows 98";
    return "Windows Me";
  }
  const DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
  if (major == 10) return workstation ? (v.dwBuildNumber >= 22000 ? "Windows 11" : "Windows 10")
                                      : "Windows Server";
  if (major == 6 && minor == 3) return workstation ? "Windows 8.1" : "Windows Server 2012 R2";
  if (major == 6 && minor == 2) return workstation ? "Windows 8" : "Windows Server 2012";
  if (major == 6 && minor == 1) return workstation ? "Windows 7" : "Windows Server 2008 R2";
  if (major == 6 && minor == 0) return workstation ? "Windows Vista" : "Windows Server 2008";
  if (major == 5 && minor == 2) return "Windows Server 2003";
  if (major == 5 && minor == 1) return "Windows XP";
  if (major == 5 && minor == 0) return "Windows 2000";
  return "Windows NT";
}

std::string EditionName(const OSVERSIONINFOEXA& v) {
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) return std::string();
  if (v.wProductType != VER_NT_WORKSTATION) {
    if (v.wSuiteMask & VER_SUITE_DATACENTER) return "Datacenter";
    if (v.wSuiteMask & VER_SUITE_ENTERPRISE) return "Enterprise";
    return "Standard";
  }
  return (v.wSuiteMask & VER_SUITE_PERSONAL) ? "Home" : "Professional";
}

// The version query. GetVersionExA answers a program without a compatibility manifest with
// Windows 8 (6.2) on every later Windows; the kernel's own query gives the true numbers in the
// same record, so it is asked first.
bool TrueVersion(OSVERSIONINFOEXA* v) {
  *v = OSVERSIONINFOEXA{};
  v->dwOSVersionInfoSize = sizeof *v;
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOEXW*);
  if (HMODULE ntdll = ::GetModuleHandleA("ntdll.dll")) {
    auto call = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOEXW w{};
    w.dwOSVersionInfoSize = sizeof w;
    if (call != nullptr && call(&w) == 0) {
      v->dwMajorVersion = w.dwMajorVersion;
      v->dwMinorVersion = w.dwMinorVersion;
      v->dwBuildNumber = w.dwBuildNumber;
      v->dwPlatformId = w.dwPlatformId;
      v->wServicePackMajor = w.wServicePackMajor;
      v->wServicePackMinor = w.wServicePackMinor;
      v->wSuiteMask = w.wSuiteMask;
      v->wProductType = w.wProductType;
      ::WideCharToMultiByte(CP_ACP, 0, w.szCSDVersion, -1, v->szCSDVersion,
                            sizeof v->szCSDVersion, nullptr, nullptr);
      v->szCSDVersion[sizeof v->szCSDVersion - 1] = '\0';
      return true;
    }
  }
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  return ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(v)) != 0;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
}

}  // namespace

std::string RunningProgramPath() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buffer, n);
}

std::string CurrentDrive() {
  const int drive = ::_getdrive();
  if (drive < 1 || drive > 26) return std::string();
  return std::string(1, static_cast<char>('A' + drive - 1));
}

bool ChangeDrive(std::string_view letter) {
  if (letter.empty()) return false;
  char c = letter.front();
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z') return false;
  // Each drive keeps its own current folder, as under DOS: Windows remembers it in the hidden
  // variable "=X:", which a switch back to the drive reads. Only command shells set it, so the
  // folder of the drive being left is noted here.
  char folder[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryA(sizeof folder, folder);
  if (n >= 2 && n < sizeof folder && folder[1] == ':') {
    const char variable[4] = {'=', static_cast<char>(folder[0] & ~0x20), ':', '\0'};
    ::SetEnvironmentVariableA(variable, folder);
  }
  return ::_chdrive(c - 'A' + 1) == 0;
}

std::string ComputerName() {
  char buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof buffer;
  if (!::GetComputerNameA(buffer, &size)) return std::string();
  return std::string(buffer, size).substr(0, 15);
}

std::string OperatingSystemText() {
  OSVERSIONINFOEXA v{};
  if (!TrueVersion(&v)) return "Windows";
  std::string text = ProductName(v);
  const std::string edition = EditionName(v);
  if (!edition.empty()) text += " " + edition;
  char version[64];
  std::snprintf(version, sizeof version, " %lu.%02lu.%04lu",
                static_cast<unsigned long>(v.dwMajorVersion),
                static_cast<unsigned long>(v.dwMinorVersion),
                static_cast<unsigned long>(v.dwBuildNumber & 0xFFFF));
  text += version;
  std::string servicePack(v.szCSDVersion);
  const std::size_t start = servicePack.find_first_not_of(' ');
  if (start != std::string::npos) text += ' ' + servicePack.substr(start);
  return text;
}

bool NetworkPresent() {
  for (DWORD type : {static_cast<DWORD>(WNNC_NET_MSNET), static_cast<DWORD>(WNNC_NET_LANMAN),
                     static_cast<DWORD>(WNNC_NET_NETWARE)}) {
    char name[256] = {};
    DWORD size = sizeof name;
    if (::WNetGetProviderNameA(type, name, &size) == NO_ERROR) return true;
  }
  return false;
}

}  // namespace platform
