/*
 * Passes each query and action straight to the platform layer and shapes the answer. Texts are cut
 * to fixed lengths by Limited, and boolean platform results become 1 or 0 where the interface
 * wants a number. Failures surface only as those shaped results: an empty text, 0 or false.
 */
#include "mail/windows_routines.h"

#include "platform/sockets/sockets.h"
#include "platform/system/system_actions.h"
#include "platform/system/system_info.h"

namespace mail {
namespace {

// Keeps at most `most` characters and returns shorter texts unchanged; a folder path of 300
// characters comes back as its first 259.
std::string Limited(std::string text, std::size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

}  // namespace

bool dll_available(std::string_view file) { return platform::LibraryLoadable(file); }

int font_add(std::string_view file) { return platform::AddFontResourceFile(file); }

int font_remove(std::string_view file) { return platform::RemoveFontResourceFile(file) ? 1 : 0; }

std::string host_ip_text(std::string_view host) {
  const std::vector<platform::IPv4Address> found = platform::LookupHostIPv4(host);
  // An unresolvable name gives an empty text; otherwise only the first address found is used.
  if (found.empty()) return std::string();
  return platform::DottedText(found.front());
}

bool sleep_seconds(long long n) {
  platform::PauseSeconds(n);
  // The result is false whatever the pause did.
  return false;
}

void shell_open(std::optional<std::string_view> verb, std::string_view file,
                std::optional<std::string_view> parameters, std::optional<std::string_view> folder,
                int show) {
  platform::ShellOpen(verb, file, parameters, folder, show);
}

void system_message(std::string_view text, std::string_view caption) {
  platform::SystemMessageBox(text, caption);
}

std::string windows_folder() { return Limited(platform::WindowsFolder(), 259); }

std::string system_folder() { return Limited(platform::SystemFolder(), 259); }

std::string temp_folder() { return Limited(platform::TempFolder(), 259); }

std::string computer_name() { return Limited(platform::ComputerName(), 254); }

std::string user_name() { return Limited(platform::UserName(), 254); }

int disk_free_flag(std::string_view root) { return platform::FreeSpaceQuerySucceeds(root) ? 1 : 0; }

std::string locale_text(int item) { return Limited(platform::LocaleText(item), 98); }

// A failed version query yields the bare word "Windows".
std::string os_version_text() { return platform::WindowsVersionText().value_or("Windows"); }

}  // namespace mail
