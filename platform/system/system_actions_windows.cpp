// The Windows queries and actions as the Windows calls themselves: LoadLibraryA, the font
// resources of GDI, ShellExecuteA, MessageBoxA, Sleep, the folder queries, GetUserNameA,
// GetDriveTypeA, GetDiskFreeSpaceA, GetLocaleInfoA and GetVersionExA. Texts go to Windows as
// they are; only the locale texts, which Windows gives in the ANSI code page, are turned into
// code page 850.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/system/system_actions.h"
#include "platform/system/system_info.h"

namespace platform {
namespace {

// A text for an A call: nothing when it holds a zero byte, which would cut it short.
bool ToCall(std::string_view text, std::string* out) {
  if (text.find('\0') != std::string_view::npos) return false;
  out->assign(text);
  return true;
}

std::string Fixed(const char* buffer, UINT length, std::size_t capacity) {
  if (length == 0 || length >= capacity) return std::string();
  return std::string(buffer, length);
}

bool VersionInfo(OSVERSIONINFOEXA* v) {
  *v = OSVERSIONINFOEXA{};
  v->dwOSVersionInfoSize = sizeof *v;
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

int WindowsPlatformId() {
  OSVERSIONINFOEXA v;
  if (!VersionInfo(&v)) return -1;
  return static_cast<int>(v.dwPlatformId);
}

std::optional<std::string> WindowsVersionText() {
  OSVERSIONINFOEXA v;
  if (!VersionInfo(&v)) return std::string("Windows");
  return OperatingSystemText();  // the same words and version form as the start screen's
}

bool LibraryLoadable(std::string_view file) {
  std::string name;
  if (!ToCall(file, &name) || name.empty()) return false;
  HMODULE library = ::LoadLibraryA(name.c_str());
  if (library == nullptr) return false;
  ::FreeLibrary(library);
  return true;
}

int AddFontResourceFile(std::string_view file) {
  std::string name;
  if (!ToCall(file, &name)) return 0;
  return ::AddFontResourceA(name.c_str());
}

bool RemoveFontResourceFile(std::string_view file) {
  std::string name;
  if (!ToCall(file, &name)) return false;
  return ::RemoveFontResourceA(name.c_str()) != 0;
}

void PauseSeconds(long long seconds) {
  // Sleep counts milliseconds in a DWORD; longer pauses go in steps.
  constexpr long long kStep = 3600;
  while (seconds > 0) {
    const long long now = seconds < kStep ? seconds : kStep;
    ::Sleep(static_cast<DWORD>(now * 1000));
    seconds -= now;
  }
}

void ShellOpen(std::optional<std::string_view> verb, std::string_view file,
               std::optional<std::string_view> parameters, std::optional<std::string_view> folder,
               int showCode) {
  std::string verbText, fileText, parameterText, folderText;
  if (!ToCall(file, &fileText)) return;
  if (verb && !ToCall(*verb, &verbText)) return;
  if (parameters && !ToCall(*parameters, &parameterText)) return;
  if (folder && !ToCall(*folder, &folderText)) return;
  // An absent verb is the file's default action, which is "open" for documents and programs.
  ::ShellExecuteA(nullptr, verb ? verbText.c_str() : nullptr, fileText.c_str(),
                  parameters ? parameterText.c_str() : nullptr,
                  folder ? folderText.c_str() : nullptr, showCode);
}

bool SystemMessageBox(std::string_view text, std::string_view caption) {
  std::string textCall, captionCall;
  if (!ToCall(text, &textCall) || !ToCall(caption, &captionCall)) return false;
  ::MessageBoxA(nullptr, textCall.c_str(), captionCall.c_str(), MB_OK | MB_SYSTEMMODAL);
  return true;
}

std::string WindowsFolder() {
  char buffer[260];
  return Fixed(buffer, ::GetWindowsDirectoryA(buffer, sizeof buffer), sizeof buffer);
}

std::string SystemFolder() {
  char buffer[260];
  return Fixed(buffer, ::GetSystemDirectoryA(buffer, sizeof buffer), sizeof buffer);
}

std::string TempFolder() {
  char buffer[260];
  std::string folder = Fixed(buffer, ::GetTempPathA(sizeof buffer, buffer), sizeof buffer);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string UserName() {
  char buffer[255];
  DWORD size = sizeof buffer;
  if (!::GetUserNameA(buffer, &size) || size == 0) return std::string();
  return std::string(buffer, size - 1);  // the count includes the closing zero
}

int DriveType(std::optional<std::string_view> root) {
  std::string text;
  if (root && !ToCall(*root, &text)) return DRIVE_NO_ROOT_DIR;
  return static_cast<int>(::GetDriveTypeA(root ? text.c_str() : nullptr));
}

bool FreeSpaceQuerySucceeds(std::string_view root) {
  std::string text;
  if (!ToCall(root, &text)) return false;
  DWORD sectors = 0, bytes = 0, free = 0, total = 0;
  return ::GetDiskFreeSpaceA(text.c_str(), &sectors, &bytes, &free, &total) != 0;
}

std::string LocaleText(int item) {
  char buffer[99];
  const int n = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, static_cast<LCTYPE>(item), buffer,
                                 sizeof buffer);
  if (n <= 1) return std::string();
  wchar_t wide[99];
  const int w = ::MultiByteToWideChar(CP_ACP, 0, buffer, n - 1, wide, 99);
  if (w <= 0) return std::string();
  char oem[4 * 99];
  const int o = ::WideCharToMultiByte(850, 0, wide, w, oem, sizeof oem, nullptr, nullptr);
  if (o <= 0) return std::string();
  return std::string(oem, static_cast<std::size_t>(o)).substr(0, 98);
}

}  // namespace platform
