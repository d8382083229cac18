// The table engine on the export's access pattern, beside the floor of a plain sequential read
// of the same files in the same run:
//   bench_table_walk [--root <folder>] [--documents N] [--positions N] [--keep] [--reuse]
// (--reuse walks a data root left by an earlier --keep run instead of generating it)
// A generated data root (200,000 document headers and 1.6 million positions unless told) is
// walked as the export pass walks it: AS1000 in record order, one AP1001 seek per header and a
// forward walk over its positions, one LL1001 and one LA1004 seek per article met for the first
// time. Prints wall times, seeks per second, the ratio to the floor and the walk's peak memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "tools/merchandise_data.h"

namespace {

using WallClock = std::chrono::steady_clock;

double Seconds(WallClock::time_point from) { return std::chrono::duration<double>(WallClock::now() - from).count(); }

// Peak resident memory of the process in KiB (Linux), and a reset of it so that the walk is
// measured on its own.
long PeakKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Reads every file once from start to end in 1 MiB pieces; the bytes read.
unsigned long long ReadAll(const std::vector<std::string>& files) {
  std::vector<char> buffer(1 << 20);
  unsigned long long total = 0, checksum = 0;
  for (const std::string& f : files) {
    platform::File file;
    if (!file.Open(f, platform::OpenMode::kRead)) continue;
    long long n;
    while ((n = file.Read(buffer.data(), buffer.size())) > 0) {
      total += static_cast<unsigned long long>(n);
      checksum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(n - 1)]);
    }
  }
  return total + (checksum & 0);
}

}  // namespace

int main(int argc, char** argv) {
  zeltools::MerchandiseDataOptions options;
  options.documents = 200000;
  options.positions = 1600000;
  options.seed = 42;
  bool keep = false;
  bool reuse = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (arg == "--reuse") {
      reuse = keep = true;
    } else if (i + 1 < argc && arg == "--root") {
      options.root = argv[++i];
    } else if (i + 1 < argc && arg == "--documents") {
      options.documents = std::atol(argv[++i]);
    } else if (i + 1 < argc && arg == "--positions") {
      options.positions = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: bench_table_walk [--root <folder>] [--documents N] [--positions N] [--keep] [--reuse]\n");
      return 2;
    }
  }
  const bool temporary = options.root.empty();
  if (temporary) {
    std::random_device device;
    options.root = (std::filesystem::temp_directory_path() / ("zel-bench-" + std::to_string(device()))).string();
  }
  platform::SetRuntimeErrorHandler([](const platform::RuntimeError& e) {
    std::fprintf(stderr, "error: %s %s %s\n", e.description.c_str(), e.filename.c_str(), e.operation.c_str());
    return platform::ErrorChoice::kDefault;
  });

  auto start = WallClock::now();
  std::string error;
  if (!(reuse && std::filesystem::exists(options.root)) && !zeltools::WriteMerchandiseData(options, &error)) {
    std::fprintf(stderr, "cannot generate the data root: %s\n", error.c_str());
    return 1;
  }
  std::printf("data root     %s: %ld headers, %ld positions, generated in %.2f s\n", options.root.c_str(),
              options.documents, options.positions, Seconds(start));

  const std::string root = platform::SystemPath(std::filesystem::absolute(options.root).string());
  const std::vector<std::string> files = {root + "\\DATEN\\AS1000.DBF", root + "\\DATEN\\AP1000.DBF",
                                          root + "\\DATEN\\LL1000.DBF", root + "\\DATEN\\LA1000.DBF",
                                          root + "\\INDEX\\AP1001.NTX", root + "\\INDEX\\LL1001.NTX",
                                          root + "\\INDEX\\LA1004.NTX"};
  ReadAll(files);  // both runs start from the page cache

  start = WallClock::now();
  const unsigned long long bytes = ReadAll(files);
  const double floor = Seconds(start);

  ResetPeak();
  start = WallClock::now();
  using namespace platform;
  DbUseArea(files[0]);
  DbUseArea(files[1]);
  DbSetIndex(files[4]);
  DbUseArea(files[2]);
  DbSetIndex(files[5]);
  DbUseArea(files[3]);
  DbSetIndex(files[6]);
  DbSelectArea("AS1000");
  const int as04 = FieldPos("AS04"), as10 = FieldPos("AS10"), as13 = FieldPos("AS13");
  DbSelectArea("AP1000");
  const int ap04 = FieldPos("AP04"), ap07 = FieldPos("AP07"), ap13 = FieldPos("AP13"), ap18 = FieldPos("AP18");
  DbSelectArea("LL1000");
  const int ll08 = FieldPos("LL08");
  DbSelectArea("LA1000");
  const int la16 = FieldPos("LA16");
  // Articles met so far, by identifier (the generator's identifiers are small and dense).
  std::vector<bool> seen;
  long articles = 0;
  long headers = 0, positions = 0, seeks = 0, found = 0;
  Decimal sum;
  DbSelectArea("AS1000");
  for (DbGoTop(); !Eof(); DbSkip()) {
    ++headers;
    const std::string key = FieldGetNumber(as04).ToFixed(7, 0) + "-00";
    std::string csuch = key;
    for (char& c : csuch) {
      if (c == ' ') c = '0';
    }
    (void)FieldGetText(as10);
    (void)FieldGetDate(as13);
    DbSelectArea("AP1000");
    ++seeks;
    if (DbSeek(std::string_view(csuch))) {
      for (; !Eof() && FieldGetText(ap04) == csuch; DbSkip()) {
        ++positions;
        const Decimal id = FieldGetNumber(ap07);
        sum += FieldGetNumber(ap13) + FieldGetNumber(ap18);
        const long long n = id.ToInteger();
        if (n <= 0) continue;
        if (static_cast<std::size_t>(n) >= seen.size()) seen.resize(static_cast<std::size_t>(n) * 2 + 1024);
        if (seen[static_cast<std::size_t>(n)]) continue;
        seen[static_cast<std::size_t>(n)] = true;
        ++articles;
        DbSelectArea("LL1000");
        ++seeks;
        if (DbSeek(id)) {
          ++found;
          (void)FieldGetText(ll08);
        }
        DbSelectArea("LA1000");
        ++seeks;
        if (DbSeek(id)) {
          ++found;
          sum += FieldGetNumber(la16);
        }
        DbSelectArea("AP1000");
      }
    }
    DbSelectArea("AS1000");
  }
  DbCloseAll();
  const double walk = Seconds(start);
  const long peak = PeakKib();

  // What the Clipper lock protocol costs by itself: per seek, the index lock taken, the header's
  // update counter read, the lock released, as many times as the walk sought.
  start = WallClock::now();
  {
    platform::File index;
    index.Open(files[4], platform::OpenMode::kReadWrite);
    unsigned char header[24];
    for (long i = 0; i < seeks; ++i) {
      index.Lock(1000000000ULL, 1, false, true);
      index.ReadAt(0, header, sizeof header);
      index.Unlock(1000000000ULL, 1);
    }
  }
  const double protocol = Seconds(start);

  std::printf("floor         %.3f s: plain sequential read of %.1f MiB (tables and indexes)\n", floor,
              static_cast<double>(bytes) / (1024.0 * 1024.0));
  std::printf("walk          %.3f s: %ld headers, %ld positions, %ld articles, %ld seeks (%ld hits)\n", walk,
              headers, positions, articles, seeks, found);
  std::printf("seeks/s       %.0f\n", static_cast<double>(seeks) / walk);
  std::printf("ratio         %.1f x the floor (goal: under 20)\n", walk / floor);
  std::printf("lock protocol %.3f s by itself (%.1f x the floor); the walk without it: %.1f x the floor\n", protocol,
              protocol / floor, (walk - protocol) / floor);
  std::printf("peak memory   %.1f MiB during the walk (goal: under 64)\n", static_cast<double>(peak) / 1024.0);
  std::printf("checksum      %s\n", sum.ToText().c_str());
  if (temporary && !keep) std::filesystem::remove_all(options.root);
  return 0;
}
