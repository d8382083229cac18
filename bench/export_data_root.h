/*
 * Writes a fixed, repeatable data root for the benchmarks. DbfStream writes one dBASE III table
 * record by record, Sequence supplies the deterministic random numbers, and WriteDataRoot fills
 * LA1000 and LL1000 first, then AS1000 and AP1000, and finally has the table engine build the NTX
 * indexes over the finished tables. Each table's contents reach its file only when its DbfStream
 * is destroyed, so the tables are written inside scopes that close before indexing starts.
 */
#pragma once
// A generated data root of the merchandise-management system for the export benchmarks:
// AS1000 (headers), AP1000 (positions, in document order), LL1000 (one supplier per article
// for most articles), LA1000 (articles and stock), written straight in the dBASE III form, and
// the four NTX indexes built by the table engine.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tables/table_engine.h"

namespace bench {

// articles must be at least 1, because each position picks its article by Next(articles), which is
// a modulo by that count.
struct DataRootSize {
  long headers;
  long positions;
  long articles;
};

// The record count goes into the header when the stream is constructed, so the caller must call
// Add exactly that many times.
class DbfStream {
 public:
  struct Field {
    const char* name;
    char type;
    int width;
    int decimals;
  };
  // The header holds 32 bytes, then 32 per field, then the terminator 0x0D; with four fields that
  // is 32 + 128 + 1 = 161. The record length is one flag byte plus the field widths; for AS1000
  // that is 1 + 10 + 1 + 8 + 3 = 23.
  DbfStream(const std::string& nativePath, std::vector<Field> fields, long records)
      : out_(nativePath, std::ios::binary | std::ios::trunc), fields_(std::move(fields)) {
    unsigned length = 1;
    for (const Field& f : fields_) length += static_cast<unsigned>(f.width);
    std::string h;
    h.push_back('\x03');
    h += std::string("\x68\x08\x0d", 3);
    Put(h, static_cast<std::uint32_t>(records), 4);
    Put(h, static_cast<std::uint32_t>(32 + 32 * fields_.size() + 1), 2);
    Put(h, length, 2);
    h += std::string(20, '\0');
    for (const Field& f : fields_) {
      std::string name = f.name;
      name.resize(11, '\0');
      h += name;
      h.push_back(f.type);
      h += std::string(4, '\0');
      h.push_back(static_cast<char>(f.width));
      h.push_back(static_cast<char>(f.decimals));
      h += std::string(14, '\0');
    }
    h.push_back('\x0d');
    out_ << h;
  }
  // Flushes the remaining records and ends the file with the 0x1A mark.
  ~DbfStream() {
    buffer_.push_back('\x1a');
    out_ << buffer_;
  }
  // One record: a text per field, C left-aligned, N and D as given (N right-aligned).
  void Add(const std::vector<std::string>& values) {
    // Each record starts with a blank deletion flag.
    buffer_.push_back(' ');
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const auto width = static_cast<std::size_t>(fields_[i].width);
      // Values wider than the field are cut. Numbers are padded in front and everything else
      // behind, so "42" in an N field of width 8 becomes six spaces followed by 42.
      const std::string v = values[i].substr(0, width);
      if (fields_[i].type == 'N') buffer_.append(width - v.size(), ' ');
      buffer_ += v;
      if (fields_[i].type != 'N') buffer_.append(width - v.size(), ' ');
    }
    // Writes in batches of just over 1 MiB, so memory stays bounded at any table size.
    if (buffer_.size() > (1 << 20)) {
      out_ << buffer_;
      buffer_.clear();
    }
  }

 private:
  // Stores the value little-endian: 161 in two bytes becomes 0xA1, 0x00.
  static void Put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::ofstream out_;
  std::vector<Field> fields_;
  std::string buffer_;
};

// A fixed pseudo-random sequence, so every run measures the same data.
class Sequence {
 public:
  std::uint32_t Next(std::uint32_t bound) {
    // A 64-bit linear congruential step. The result uses the state's upper bits reduced modulo
    // bound, so bound must not be zero.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state_ >> 33) % bound);
  }

 private:
  std::uint64_t state_ = 42;
};

// Places the decimal point into integer units: (5, 2) is padded to "005" and gives "0.05"; (-1234,
// 2) gives "-12.34".
inline std::string Fixed(long long units, int decimals) {
  std::string sign = units < 0 ? "-" : "";
  if (units < 0) units = -units;
  std::string digits = std::to_string(units);
  if (decimals == 0) return sign + digits;
  while (static_cast<int>(digits.size()) <= decimals) digits.insert(0, 1, '0');
  return sign + digits.substr(0, digits.size() - decimals) + "." + digits.substr(digits.size() - decimals);
}

// Id 7 gives "ART-100007".
inline std::string ArticleNumber(long id) { return "ART-" + std::to_string(100000 + id); }

// Writes the tables under `native` + "/daten" and the indexes under `native` + "/index"
// (`system` is the same folder as the system names it). All headers are dated in August 2004.
inline void WriteDataRoot(const std::string& native, const std::string& system,
                          const DataRootSize& size) {
  std::filesystem::create_directories(native + "/daten");
  std::filesystem::create_directories(native + "/index");
  Sequence random;
  {
    DbfStream la(native + "/daten/la1000.dbf",
                 {{"LA04", 'N', 8, 0}, {"LA05", 'C', 20, 0}, {"LA16", 'N', 10, 0}}, size.articles);
    DbfStream ll(native + "/daten/ll1000.dbf",
                 {{"LL04", 'N', 8, 0}, {"LL07", 'C', 6, 0}, {"LL08", 'C', 30, 0}},
                 size.articles - size.articles / 10);
    // Every tenth article gets no supplier row, which is why LL1000 declares articles -
    // articles/10 records; 25 articles skip 10 and 20 and leave 23. LA16 ranges from -20 to 179.
    for (long a = 1; a <= size.articles; ++a) {
      la.Add({std::to_string(a), ArticleNumber(a), std::to_string(static_cast<long>(random.Next(200)) - 20)});
      if (a % 10 != 0) {
        const long supplier = 1 + static_cast<long>(random.Next(400));
        ll.Add({std::to_string(a), "K" + std::to_string(supplier), "LIEFERANT " + std::to_string(supplier)});
      }
    }
  }
  {
    // Each header gets the remaining positions divided by the remaining headers, moved by -1, 0 or
    // +1 when above one, and the last header takes the rest. The counts therefore add up to
    // exactly size.positions, the count AP1000 declares.
    std::vector<int> counts(static_cast<std::size_t>(size.headers), 0);
    long left = size.positions;
    for (long h = 0; h < size.headers; ++h) {
      const long remaining = size.headers - h;
      long n = h + 1 == size.headers ? left : left / remaining;
      if (h + 1 < size.headers && n > 1) n += static_cast<long>(random.Next(3)) - 1;
      counts[static_cast<std::size_t>(h)] = static_cast<int>(n);
      left -= n;
    }
    DbfStream as(native + "/daten/as1000.dbf",
                 {{"AS04", 'N', 10, 0}, {"AS10", 'C', 1, 0}, {"AS13", 'D', 8, 0}, {"AS35", 'C', 3, 0}},
                 size.headers);
    DbfStream ap(native + "/daten/ap1000.dbf",
                 {{"AP04", 'C', 10, 0}, {"AP06", 'C', 3, 0}, {"AP07", 'N', 8, 0}, {"AP08", 'C', 20, 0},
                  {"AP09", 'C', 30, 0}, {"AP10", 'C', 30, 0}, {"AP12", 'N', 5, 0}, {"AP13", 'N', 10, 2},
                  {"AP18", 'N', 12, 2}, {"AP21", 'C', 10, 0}},
                 size.positions);
    for (long h = 0; h < size.headers; ++h) {
      // Kinds 0-14 give type R, 15-17 give G and 18-19 give A; odd kinds also set AS35 to "R".
      const std::uint32_t kind = random.Next(20);
      const char* type = kind < 15 ? "R" : (kind < 18 ? "G" : "A");
      char date[9];
      std::snprintf(date, sizeof date, "200408%02u", 1 + random.Next(31));
      as.Add({std::to_string(h + 1), type, date, kind % 2 ? "R" : ""});
      char key[32];
      // Header 12 gives "0000012-00", ten characters, which fills AP04 exactly.
      std::snprintf(key, sizeof key, "%07ld-00", h + 1);
      for (int p = 0; p < counts[static_cast<std::size_t>(h)]; ++p) {
        const long article = 1 + static_cast<long>(random.Next(static_cast<std::uint32_t>(size.articles)));
        // About one position in a hundred is a "#T" line with article 0.
        const bool byNumber = random.Next(100) == 0;
        const long factor = random.Next(4) == 0 ? 1 + static_cast<long>(random.Next(6)) : 1;
        ap.Add({key, byNumber ? "#T" : "", byNumber ? "0" : std::to_string(article),
                ArticleNumber(article), "ARTIKELTEXT " + std::to_string(article), "FARBE GROESSE",
                std::to_string(factor), Fixed(1 + random.Next(2000), 2),
                Fixed(static_cast<long long>(random.Next(100000)), 2),
                std::to_string(100 + article % 97) + " GRUPPE"});
      }
    }
  }
  // Runs after both scopes have closed, so every table is complete on disk before its index is
  // built; LA1000 gets two indexes.
  auto index = [&](const char* table, const char* file, const char* key) {
    platform::DbUseArea(system + "\\daten\\" + table);
    platform::DbCreateIndex(system + "\\index\\" + file, key);
    platform::DbCloseArea();
  };
  index("ap1000.dbf", "ap1001.ntx", "AP04");
  index("ll1000.dbf", "ll1001.ntx", "LL04");
  index("la1000.dbf", "la1004.ntx", "LA04");
  index("la1000.dbf", "la1001.ntx", "LOWER(LA05)");
}

}  // namespace bench
