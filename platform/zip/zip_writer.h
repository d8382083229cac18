#pragma once
// The ZIP archive writer (PKWARE's APPNOTE format, deflate on zlib): packs whole files into a new
// archive, each entry under the file's bare name, without folders or drive letters.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes the archive `archivePath` holding one deflated entry per file of `filePaths`, in list
// order, each named by the part of its path after the last "\" exactly as spelled there, with the
// file's last modification as its time stamp. `level` is zlib's compression level (0-9).
//
// The archive is built under a temporary name beside it and takes the archive's name only when
// complete: an existing archive of that name is replaced, never extended, and a failed call
// leaves any older archive as it was and no partial file behind. Returns true on success, false
// when a file cannot be read, the archive cannot be written, or a file is too large for the
// plain (non-ZIP64) format.
bool WriteZipArchive(std::string_view archivePath, const std::vector<std::string>& filePaths,
                     int level);

}  // namespace platform
