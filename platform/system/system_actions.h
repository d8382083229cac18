#pragma once
// Queries and actions of the Windows installation that a few library routines offer: loading a
// library, font resources, the shell's open, a system-modal message box, a pause, the Windows,
// system and temporary folders, the user's name, drive types and free space, locale texts and
// the version. Each gives its nearest form on the platform; where the platform has no such thing
// the call gives the failure result its comment names.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Windows platform identifier of the version query (0 Win32s, 1 Windows 95/98/Me, 2 NT);
// -1 when the operating system is not Windows.
int WindowsPlatformId();
// "Windows", family and edition words, " major.mm.bbbb" and a service-pack text; nothing when
// the Windows version query is not available.
std::optional<std::string> WindowsVersionText();

// True iff the library file can be loaded; a library that loads is released again at once.
bool LibraryLoadable(std::string_view file);
// The number of fonts that adding the font file gave; 0 on failure or without font resources.
int AddFontResourceFile(std::string_view file);
// True iff the font resource was removed; false on failure or without font resources.
bool RemoveFontResourceFile(std::string_view file);

// Halts the whole program for the seconds (nothing for 0 or less).
void PauseSeconds(long long seconds);
// Hands the file to the desktop's opener with the verb ("open" when absent), the parameters,
// the working folder and the show-window code; the outcome is not reported. Without a shell in
// between: the texts never pass through a command interpreter.
void ShellOpen(std::optional<std::string_view> verb, std::string_view file,
               std::optional<std::string_view> parameters, std::optional<std::string_view> folder,
               int showCode);
// A system-modal box with one OK button outside the console; returns when it is closed. False
// when the platform has no such box (nothing was shown).
bool SystemMessageBox(std::string_view text, std::string_view caption);

// The Windows folder and the Windows system folder; empty where there are none.
std::string WindowsFolder();
std::string SystemFolder();
// The folder for temporary files as a system path, ending with "\"; empty on failure.
std::string TempFolder();
// The name of the user who runs the program; empty on failure.
std::string UserName();

// The drive-type code of a root folder (0 unknown, 1 no such root, 2 removable, 3 fixed,
// 4 remote, 5 CD-ROM, 6 RAM disk); without a root, of the current folder's.
int DriveType(std::optional<std::string_view> root);
// True iff the free-space query for the root succeeds.
bool FreeSpaceQuerySucceeds(std::string_view root);

// The text of a Windows locale-information item for the user's default locale, in code page
// 850; empty for an item the platform cannot give.
std::string LocaleText(int item);

}  // namespace platform
