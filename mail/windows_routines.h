#pragma once
// The utility module's queries and actions of the Windows installation. Nothing in the system
// calls them; each gives its platform's nearest form, and where there is none, the failure
// result its comment names (an empty text, 0 or false). None reports a failure otherwise.
#include <optional>
#include <string>
#include <string_view>

namespace mail {

// True when the library can be loaded (it is released again at once).
bool dll_available(std::string_view file);
// The number of fonts added; 0 on failure.
int font_add(std::string_view file);
// 1 when the font resource was removed, else 0.
int font_remove(std::string_view file);
// The host's first IPv4 address as "a.b.c.d"; empty when the name cannot be resolved.
std::string host_ip_text(std::string_view host);
// Pauses the whole program for n seconds (none for 0 or less); then false.
bool sleep_seconds(long long n = 0);
// Hands the file to the shell's open with the verb, parameters, working folder and show code;
// the outcome is not reported.
void shell_open(std::optional<std::string_view> verb, std::string_view file,
                std::optional<std::string_view> parameters = std::nullopt,
                std::optional<std::string_view> folder = std::nullopt, int show = 0);
// A system-modal box with one OK button; returns when it is closed (at once where the platform
// has no such box).
void system_message(std::string_view text, std::string_view caption);
// The Windows folder and the system folder, at most 259 characters; empty where there are none.
std::string windows_folder();
// The same operation as windows_folder, under the module's second name for it.
inline std::string windows_directory() { return windows_folder(); }
std::string system_folder();
// The folder for temporary files, ending with "\", at most 259 characters.
std::string temp_folder();
// The computer's name and the user's name, at most 254 characters each.
std::string computer_name();
std::string user_name();
// 1 when the free-space query for the root succeeds, else 0.
int disk_free_flag(std::string_view root);
// The text of a Windows locale-information item for the user's locale, at most 98 characters.
std::string locale_text(int item);
// "Windows", the family and edition words, the version and a service-pack text; "Windows" alone
// when the version query fails.
std::string os_version_text();

}  // namespace mail
