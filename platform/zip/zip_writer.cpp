/*
 * Builds a ZIP archive of whole files in a temporary file beside the target and moves it into
 * place only when it is complete. WriteZipArchive checks the level and opens the temporary file,
 * then hands it to WriteEntries. For each path, WriteEntries writes a local header with zero CRC
 * and sizes, streams the file through DeflateInto, and rewrites that header at its recorded offset
 * with the real values. After the last entry it appends a central directory built from the
 * collected Entry records, then the end record. Success renames the temporary file over the
 * target; a failure after the open deletes it.
 */
#include "platform/zip/zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "platform/files/files.h"

namespace platform {
namespace {

// Size of both the read buffer and the deflate output buffer in DeflateInto.
constexpr std::size_t kChunk = 64 * 1024;
// Largest value a 32-bit size, count or offset field of the plain format can hold; anything larger
// makes the write fail instead of being truncated.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kVersion = 20;  // 2.0: deflate, no ZIP64
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint32_t kDosArchiveAttribute = 0x20;

// Everything an entry needs for both its local header and its central directory record.
// headerOffset is the byte position of its local header, which the central record points back to.
struct Entry {
  std::string name;
  std::uint16_t flags = 0;
  std::uint16_t dosTime = 0, dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0, size = 0;
  std::uint64_t headerOffset = 0;
};

// Little-endian, low byte first, as every ZIP field is stored.
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Writes only the low 32 bits of v, low byte first. Callers reject values above kMax32 before they
// get here.
void Put32(std::string& out, std::uint64_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Cuts after the last backslash or colon, so "C:\DATA\A.TXT" gives "A.TXT" and "C:A.TXT" gives
// "A.TXT". A forward slash is not a cut, and a path with neither mark is kept whole.
std::string BareName(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// MS-DOS stamps count years from 1980 and seconds in steps of two; earlier times are shown as
// the first day the format knows.
void SetDosStamp(const std::optional<FileTime>& t, Entry& e) {
  if (!t || t->year < 1980) {
    e.dosDate = (1 << 5) | 1;
    e.dosTime = 0;
    return;
  }
  // The year field has 7 bits (0 to 127 past 1980), so later years clamp to 2107. Worked example:
  // 2004-08-13 10:15:31 packs the date as (24 << 9) | (8 << 5) | 13 and the time as (10 << 11) |
  // (15 << 5) | 15; the odd second is lost.
  const int year = t->year > 2107 ? 2107 : t->year;
  e.dosDate = static_cast<std::uint16_t>(((year - 1980) << 9) | (t->month << 5) | t->day);
  e.dosTime = static_cast<std::uint16_t>((t->hour << 11) | (t->minute << 5) | (t->second / 2));
}

// Bits 1-2 of the general purpose flag tell readers which deflate option was used.
std::uint16_t DeflateOptionFlags(int level) {
  // Levels 8 and 9 set bit 1 (maximum), 1 sets both bits (super fast), 2 sets bit 2 (fast). Every
  // other level, 0 included, leaves them clear (normal).
  if (level >= 8) return 0x0002;
  if (level == 1) return 0x0006;
  if (level == 2) return 0x0004;
  return 0;
}

// Always 30 bytes plus the name, with no extra field. That fixed length lets the rewrite at the
// entry's offset cover exactly the placeholder.
std::string LocalHeader(const Entry& e) {
  std::string h;
  Put32(h, 0x04034b50);
  Put16(h, kVersion);
  Put16(h, e.flags);
  Put16(h, kMethodDeflate);
  Put16(h, e.dosTime);
  Put16(h, e.dosDate);
  Put32(h, e.crc);
  Put32(h, e.compressedSize);
  Put32(h, e.size);
  Put16(h, static_cast<std::uint32_t>(e.name.size()));
  Put16(h, 0);
  h += e.name;
  return h;
}

// Always 46 bytes plus the name. It repeats the local header's values and adds the external
// attributes and the local header's offset.
std::string CentralHeader(const Entry& e) {
  std::string h;
  Put32(h, 0x02014b50);
  Put16(h, kVersion);  // made by: MS-DOS attributes (upper byte 0), version 2.0
  Put16(h, kVersion);
  Put16(h, e.flags);
  Put16(h, kMethodDeflate);
  Put16(h, e.dosTime);
  Put16(h, e.dosDate);
  Put32(h, e.crc);
  Put32(h, e.compressedSize);
  Put32(h, e.size);
  Put16(h, static_cast<std::uint32_t>(e.name.size()));
  Put16(h, 0);  // extra field
  Put16(h, 0);  // comment
  Put16(h, 0);  // disk number
  Put16(h, 0);  // internal attributes
  Put32(h, kDosArchiveAttribute);
  Put32(h, e.headerOffset);
  h += e.name;
  return h;
}

// Streams the whole input through a raw deflate stream into `out`; fills in the entry's CRC and
// sizes. Returns false on a read or write failure.
bool DeflateInto(File& in, File& out, int level, Entry& e) {
  z_stream zs{};
  // Negative window bits give raw deflate with no zlib header or trailer, which is the form a ZIP
  // entry holds; the CRC is computed separately below.
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::vector<unsigned char> input(kChunk), output(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  bool ok = true;
  int status = Z_OK;
  // A read of 0 bytes is taken as the end of the input and turns the next deflate call into
  // Z_FINISH. The loop then ends once deflate reports Z_STREAM_END.
  while (ok && status != Z_STREAM_END) {
    const long long n = in.Read(input.data(), input.size());
    if (n < 0) {
      ok = false;
      break;
    }
    e.size += static_cast<std::uint64_t>(n);
    crc = crc32(crc, input.data(), static_cast<uInt>(n));
    zs.next_in = input.data();
    zs.avail_in = static_cast<uInt>(n);
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    // Drains deflate in chunk-sized pieces. A call that fills the whole output buffer may have
    // more to give, so the loop repeats until some output space is left over.
    do {
      zs.next_out = output.data();
      zs.avail_out = static_cast<uInt>(output.size());
      status = deflate(&zs, flush);
      if (status == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      const std::size_t produced = output.size() - zs.avail_out;
      if (produced > 0 && !out.Write(output.data(), produced)) {
        ok = false;
        break;
      }
      e.compressedSize += produced;
    } while (zs.avail_out == 0);
  }
  // Runs on every path after a successful init, failed reads and writes included, so zlib's state
  // is always released.
  deflateEnd(&zs);
  e.crc = static_cast<std::uint32_t>(crc);
  // Sizes are counted in 64 bits, so a file over 4 GiB is caught here instead of wrapping in its
  // 32-bit header fields.
  return ok && e.size <= kMax32 && e.compressedSize <= kMax32;
}

// offset is the position where the next local header starts: the sum of each earlier header and
// its compressed data. Worked example: one entry "A.TXT" with 100 compressed bytes takes 30 + 5 +
// 100, so the next header starts at 135.
bool WriteEntries(File& out, const std::vector<std::string>& filePaths, int level) {
  std::vector<Entry> entries;
  std::uint64_t offset = 0;
  for (const std::string& path : filePaths) {
    File in;
    if (!in.Open(path, OpenMode::kRead)) return false;
    Entry e;
    e.name = BareName(path);
    e.flags = DeflateOptionFlags(level);
    SetDosStamp(FileModified(path), e);
    e.headerOffset = offset;
    // The name length field is 16 bits and the header offset field 32 bits.
    if (offset > kMax32 || e.name.size() > 0xFFFF) return false;
    // The header goes out first with zero CRC and sizes; they are filled in once the data is
    // through, so no data descriptor is needed.
    const std::string placeholder = LocalHeader(e);
    if (!out.Write(placeholder)) return false;
    if (!DeflateInto(in, out, level, e)) return false;
    const std::string header = LocalHeader(e);
    // The final header has the same length as the placeholder because the name is unchanged, so
    // the rewrite touches none of the deflated data behind it.
    if (!out.WriteAt(offset, header.data(), header.size())) return false;
    offset += header.size() + e.compressedSize;
    entries.push_back(std::move(e));
  }
  // The end record counts entries in 16-bit fields. The final offset is also where the directory
  // starts.
  if (entries.size() > 0xFFFF || offset > kMax32) return false;
  std::string directory;
  for (const Entry& e : entries) directory += CentralHeader(e);
  if (directory.size() > kMax32) return false;
  std::string end;
  // The end record is 22 bytes: signature, two disk numbers of 0, the entry count for this disk
  // and in total, the directory's size and start offset, and a comment length of 0.
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<std::uint32_t>(entries.size()));
  Put16(end, static_cast<std::uint32_t>(entries.size()));
  Put32(end, directory.size());
  Put32(end, offset);
  Put16(end, 0);
  return out.Write(directory + end);
}

}  // namespace

bool WriteZipArchive(std::string_view archivePath, const std::vector<std::string>& filePaths,
                     int level) {
  // A level outside zlib's 0-9 is refused before any file is created.
  if (level < 0 || level > 9) return false;
  const std::string temporary = std::string(archivePath) + ".$$$";
  bool ok;
  {
    File out;
    if (!out.Open(temporary, OpenMode::kCreate)) return false;
    ok = WriteEntries(out, filePaths, level);
  }
  // The target is replaced only after every entry and the directory were written.
  if (ok) ok = ReplaceFile(temporary, archivePath);
  if (!ok) DeleteFile(temporary);
  return ok;
}

}  // namespace platform
