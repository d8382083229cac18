#pragma once
// Queries about the machine and the running program.
#include <string>
#include <string_view>

namespace platform {

// The program's full path as the system names it ("\" between folders, case as reported). On a
// platform without drives the path begins with "\". It is taken once, at the first call (the
// start of MAIN), and stays the same for the whole run, even when the program file is replaced
// or removed meanwhile.
std::string ProgramPath();
// Makes ProgramPath() report another path (tests that place the program's files elsewhere).
void SetProgramPath(std::string_view systemPath);
// The program's folder: ProgramPath() up to its last "\", without it ("C:" for the root of drive
// C); empty when the path has none.
std::string ProgramFolder();

// The letter of the current drive; empty where the platform has no drives.
std::string CurrentDrive();
// Switches to the drive; false when there is no such drive (the current one stays).
bool ChangeDrive(std::string_view letter);

// The computer's network name, at most 15 characters; empty when it cannot be read.
std::string ComputerName();
// The operating system's name and version: product and edition, one blank, "major.mm.bbbb"
// (minor with at least two digits, build with at least four), and a service-pack text when any.
std::string OperatingSystemText();
// True when the machine is on a network.
bool NetworkPresent();

}  // namespace platform
