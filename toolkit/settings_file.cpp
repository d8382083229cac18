// The settings file: INIDAT's read and rewrite.
//
// A line ends at LF (a CR before it is dropped) and is taken without leading and trailing blanks
// and tabs. A key matches every line that begins with it; the one character after the key is the
// separator, whatever it is. Section and key names are compared as stored.
//
// A rewrite never loses the file: nothing is written when the file cannot be read, and the new
// text goes to a fresh file in the same folder, with the old file's owner, group and access
// rights, that replaces the old one in one step. Only where that replace is impossible (or the
// fresh file cannot take the old one's owner) is the old file written in place.
//
// A rewrite leaves alone a file that the running user may not write: the fresh file would be the
// user's own and free of the rights that keep the old one from being written. A linked settings
// file is rewritten where the link leads, so that the link keeps naming it.
#include "toolkit/settings_file.h"

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/system_path.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"

namespace kvt {
namespace {

std::string TrimLine(std::string_view line) {
  std::size_t begin = 0, end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
  return std::string(line.substr(begin, end - begin));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(TrimLine(line));
    pos = end + 1;
  }
  return lines;
}

// Tracks whether the walk stands inside the wanted section.
class SectionWalk {
 public:
  explicit SectionWalk(std::string_view section) : opener_('[' + std::string(section) + ']') {}
  // Takes the next line; true when it is inside the section and begins with `key`.
  bool Matches(const std::string& line, std::string_view key) {
    if (platform::StartsWith(line, opener_)) {
      inside_ = true;
    } else if (!line.empty() && line[0] == '[') {
      inside_ = false;
    }
    return inside_ && platform::StartsWith(line, key);
  }

 private:
  std::string opener_;
  bool inside_ = false;
};

bool WriteReplacing(std::string_view file, const std::string& text) {
  const std::string temp = std::string(file) + ".~in";
  const auto rights = platform::FilePermissions(file);
  platform::File out;
  if (!out.Open(temp, platform::OpenMode::kCreateNew, platform::PathBase::kCurrentFolder, rights)) {
    // A stale file of an interrupted rewrite: take its place.
    platform::DeleteFile(temp);
    if (!out.Open(temp, platform::OpenMode::kCreateNew, platform::PathBase::kCurrentFolder, rights)) {
      return false;
    }
  }
  const bool written = out.TakeOwnerOf(file) && out.Write(text) && out.Sync();
  out.Close();
  if (written && platform::ReplaceFile(temp, file)) return true;
  platform::DeleteFile(temp);
  return false;
}

void WriteInPlace(std::string_view file, const std::string& text) {
  platform::File out;
  if (!out.Open(file, platform::OpenMode::kReadWrite)) return;
  if (out.Write(text)) out.Truncate(text.size());
}

}  // namespace

std::string ProgramFileWithExtension(std::string_view extension) {
  return platform::WithoutExtension(platform::ProgramPath()) + "." + std::string(extension);
}

std::string ReadSettingsKey(std::string_view file, std::string_view section, std::string_view key) {
  auto text = platform::ReadWholeFile(file);
  if (!text) return std::string();
  SectionWalk walk(section);
  for (const std::string& line : SplitLines(*text)) {
    if (walk.Matches(line, key)) {
      return line.size() > key.size() + 1 ? line.substr(key.size() + 1) : std::string();
    }
  }
  return std::string();
}

void RewriteSettingsKey(std::string_view settingsFile, std::string_view section,
                        std::string_view key, std::string_view value) {
  const std::string file = platform::LinkedFile(settingsFile);
  {
    platform::File writable;
    if (!writable.Open(file, platform::OpenMode::kReadWrite)) return;
  }  // closed again: an open handle would stand in the way of the replace on Windows
  auto text = platform::ReadWholeFile(file);
  if (!text) return;
  SectionWalk walk(section);
  std::string out;
  for (const std::string& line : SplitLines(*text)) {
    if (walk.Matches(line, key)) {
      out += std::string(key) + "=" + std::string(value);
    } else {
      out += line;
    }
    out += "\r\n";
  }
  if (!WriteReplacing(file, out)) WriteInPlace(file, out);
}

std::string INIDAT(std::string_view section, std::string_view key) {
  return ReadSettingsKey(ProgramFileWithExtension("INI"), section, key);
}

std::string INIDAT(std::string_view section, std::string_view key, std::string_view value) {
  RewriteSettingsKey(ProgramFileWithExtension("INI"), section, key, value);
  return std::string();
}

}  // namespace kvt
