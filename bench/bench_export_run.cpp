// The whole export (pass, files, archive) on generated data roots of three sizes, beside a plain
// sequential read of the same input files (the floor):
//   bench_export_run [small] [large] [keep]
// "small": a tenth of each size; "large": the largest size only; "keep": the data roots stay in
// the temporary folder (TMPDIR) and a later run uses them again.
//
// The headers are dated in July and August; the period is the first half of August, so that about
// a fifth of the headers and of their positions count. Per size it prints:
// - wall time of the export, and its user and system CPU (getrusage);
// - zlib's share: the user CPU of deflating the three written files at level 9 on their own (the
//   best of three), and the program's own CPU: user CPU less that share;
// - the user CPU that the system calls themselves cost, where the machine charges a part of each
//   call to user time (virtual machines do): a calibration of the same run times index lock,
//   header read and release on one of the files, and the export's calls are charged at that
//   rate; what is left is the program's own CPU outside zlib and the system calls, per counted
//   position;
// - the file layer's system calls per counted position, by kind, and the table engine's seeks;
// - peak anonymous memory of the process: RssAnon (resident minus file-backed pages, from
//   /proc/self/statm) sampled at every screen update of the pass (every 256 headers) and after
//   each step, so the mapped table files do not count; beside it VmHWM, the peak of all resident
//   pages, mapped files included.
// A counted position is one that adds to the work table: one append or one row lock there.
// Goals: own CPU at most 1 us per counted position, peak anonymous memory under 16 MiB.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/run_context.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "tools/merchandise_data.h"

namespace {

// A generated data root: documents dated in July and August 2004.
struct DataRootSize {
  long headers;
  long positions;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Cpu {
  double user = 0, system = 0;
};
Cpu CpuNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) * 1e-6,
          static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) * 1e-6};
}

// Resident anonymous memory now, in KiB: resident pages less file-backed and shared ones.
long AnonKiB() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[256];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  long size = 0, resident = 0, shared = 0;
  if (std::sscanf(text, "%ld %ld %ld", &size, &resident, &shared) != 3) return -1;
  return (resident - shared) * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident memory since the last reset, in KiB, mapped files included.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The console of the benchmark: shows nothing, ends the benchmark when the program waits for a
// key (an error box), and samples the anonymous memory whenever the pass brings the screen up to
// date.
class SamplingConsole : public platform::Console {
 public:
  void Sample() { peakAnonKiB_ = std::max(peakAnonKiB_, AnonKiB()); }
  void ResetSamples() { peakAnonKiB_ = AnonKiB(); }
  long PeakAnonKiB() const { return peakAnonKiB_; }

 protected:
  void Present() override { Sample(); }
  int ReadEvent() override {
    std::fprintf(stderr, "bench_export_run: the export waits for a key; the screen shows:\n");
    for (int row = 0; row < platform::kScreenRows; ++row) std::fprintf(stderr, "%s\n", RowText(row).c_str());
    std::exit(3);
  }

 private:
  long peakAnonKiB_ = 0;
};

// The input files read start to end in 64 KiB blocks, the best of three rounds.
double SequentialRead(const std::string& system) {
  const char* files[] = {"daten\\as1000.dbf", "daten\\ap1000.dbf", "daten\\ll1000.dbf",
                         "daten\\la1000.dbf", "index\\ap1001.ntx", "index\\ll1001.ntx",
                         "index\\la1004.ntx", "index\\la1001.ntx"};
  std::vector<char> buffer(64 * 1024);
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    for (const char* f : files) {
      platform::File file;
      if (!file.Open(system + "\\" + f, platform::OpenMode::kRead)) continue;
      while (file.Read(buffer.data(), buffer.size()) > 0) {
      }
    }
    best = std::min(best, Seconds(start));
  }
  return best;
}

// User CPU of deflating the files as the archive writer does (raw deflate at level 9, CRC-32,
// 64 KiB pieces), in memory; the best of three rounds.
double DeflateSeconds(const std::vector<std::string>& contents) {
  double best = 1e9;
  std::vector<unsigned char> output(64 * 1024);
  for (int round = 0; round < 3; ++round) {
    const Cpu before = CpuNow();
    for (const std::string& content : contents) {
      z_stream zs{};
      deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      uLong crc = crc32(0L, Z_NULL, 0);
      std::size_t at = 0;
      int status = Z_OK;
      while (status != Z_STREAM_END) {
        const std::size_t n = std::min<std::size_t>(64 * 1024, content.size() - at);
        const auto* in = reinterpret_cast<const unsigned char*>(content.data() + at);
        crc = crc32(crc, in, static_cast<uInt>(n));
        zs.next_in = const_cast<unsigned char*>(in);
        zs.avail_in = static_cast<uInt>(n);
        at += n;
        const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
          zs.next_out = output.data();
          zs.avail_out = static_cast<uInt>(output.size());
          status = deflate(&zs, flush);
        } while (zs.avail_out == 0);
      }
      deflateEnd(&zs);
      (void)crc;
    }
    best = std::min(best, CpuNow().user - before.user);
  }
  return best;
}

// User CPU per system call of the file layer on this machine: the lock protocol's own calls (the
// index lock taken, the header's first bytes read, the lock released), the best of three rounds.
double UserSecondsPerCall(const std::string& indexFile) {
  platform::File file;
  if (!file.Open(indexFile, platform::OpenMode::kReadWrite)) return 0;
  constexpr long kRounds = 50000;
  unsigned char header[24];
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const long long before = platform::FileCalls().Total();
    const Cpu start = CpuNow();
    for (long i = 0; i < kRounds; ++i) {
      file.Lock(1000000000ULL, 1, false, true);
      file.ReadAt(0, header, sizeof header);
      file.Unlock(1000000000ULL, 1);
    }
    const double user = CpuNow().user - start.user;
    best = std::min(best, user / static_cast<double>(platform::FileCalls().Total() - before));
  }
  return best;
}

platform::FileSystemCalls Difference(const platform::FileSystemCalls& a, const platform::FileSystemCalls& b) {
  platform::FileSystemCalls d;
  d.opens = a.opens - b.opens;
  d.reads = a.reads - b.reads;
  d.writes = a.writes - b.writes;
  d.locks = a.locks - b.locks;
  d.sizes = a.sizes - b.sizes;
  d.lookups = a.lookups - b.lookups;
  d.listings = a.listings - b.listings;
  d.positions = a.positions - b.positions;
  return d;
}

struct Figures {
  DataRootSize size;
  double floor = 0, wall = 0, passWall = 0, user = 0, system = 0, deflate = 0, userPerCall = 0;
  long documents = 0, counted = 0, articles = 0;
  long long seeks = 0;
  platform::FileSystemCalls calls;
  long peakAnonKiB = 0, peakResidentKiB = 0;
};

// `keep`: the generated data root stays for the next run, which uses it again.
Figures Measure(const DataRootSize& size, bool keep, SamplingConsole& console) {
  const std::string native =
      (std::filesystem::temp_directory_path() / ("zel-bench-" + std::to_string(size.positions))).string();
  const std::string system = platform::SystemPath(native);
  // The last file the generator writes; the file layer gives new files lower-case names. (Not
  // looked up through the file layer, whose remembered names would spare the export a look-up.)
  const std::string lastWritten = native + "/wawi/INDEX/";
  if (!keep || !(std::filesystem::exists(lastWritten + "la1001.ntx") || std::filesystem::exists(lastWritten + "LA1001.NTX"))) {
    std::filesystem::remove_all(native);
    std::filesystem::create_directories(native + "/prog");
    zeltools::MerchandiseDataOptions options;
    options.root = native + "/wawi";
    options.documents = size.headers;
    options.positions = size.positions;
    options.lastDay = *platform::Date::FromYmd(2004, 8, 31);
    std::string error;
    if (!zeltools::WriteMerchandiseData(options, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    platform::DbCloseAll();
  }

  zel::RunContext& run = zel::Run();
  run = zel::RunContext{};
  run.CDIR = system + "\\prog";
  run.CPATH1 = system + "\\WAWI";
  run.CFIRMA = "BENCH";
  run.DVON = *platform::Date::FromYmd(2004, 8, 1);
  run.DBIS = *platform::Date::FromYmd(2004, 8, 14);
  platform::SetDefaultFolder(run.CDIR);

  Figures f;
  f.size = size;
  f.floor = SequentialRead(system + "\\wawi");
  // What the generator left behind is given back, so that the figures are the export's own.
  malloc_trim(0);
  ResetPeak();
  console.ResetSamples();
  const platform::FileSystemCalls callsBefore = platform::FileCalls();
  const platform::TableEngineCounts enginesBefore = platform::EngineCounts();
  const Cpu cpuBefore = CpuNow();
  const auto start = Clock::now();
  const bool ran = zel::ExtractIntoWorkTable() == zel::PassOutcome::kRan;
  f.passWall = Seconds(start);
  console.Sample();
  if (ran) zel::ZELLOG();
  console.Sample();
  f.articles = zel::CountAndCloseWorkTable();
  f.wall = Seconds(start);
  const Cpu cpuAfter = CpuNow();
  const platform::TableEngineCounts& engine = platform::EngineCounts();
  f.calls = Difference(platform::FileCalls(), callsBefore);
  f.counted = static_cast<long>(engine.appends - enginesBefore.appends + engine.recordLocks - enginesBefore.recordLocks);
  f.seeks = engine.seeks - enginesBefore.seeks;
  f.documents = run.NZAHL;
  f.user = cpuAfter.user - cpuBefore.user;
  f.system = cpuAfter.system - cpuBefore.system;
  console.Sample();
  f.peakAnonKiB = console.PeakAnonKiB();
  f.peakResidentKiB = PeakResidentKiB();

  std::vector<std::string> written;
  for (const char* name : {"zel_wg.txt", "zel_um.txt", "zel_info.txt"}) {
    std::ifstream in(native + "/prog/" + name, std::ios::binary);
    written.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  f.deflate = DeflateSeconds(written);
  f.userPerCall = UserSecondsPerCall(system + "\\wawi\\index\\ll1001.ntx");
  platform::DbCloseAll();
  if (!keep) std::filesystem::remove_all(native);
  return f;
}

double Per(double value, long count) { return count > 0 ? value / static_cast<double>(count) : 0; }
double Per(long long value, long count) { return Per(static_cast<double>(value), count); }

}  // namespace

int main(int argc, char** argv) {
  auto owned = std::make_unique<SamplingConsole>();
  SamplingConsole& console = *owned;
  platform::SetConsole(std::move(owned));
  long scale = 1;
  bool keep = false, largeOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "small") scale = 10;
    if (arg == "keep") keep = true;
    if (arg == "large") largeOnly = true;
  }
  std::vector<DataRootSize> sizes = {{50000 / scale, 400000 / scale},
                                     {100000 / scale, 800000 / scale},
                                     {200000 / scale, 1600000 / scale}};
  if (largeOnly) sizes.erase(sizes.begin(), sizes.end() - 1);
  std::vector<Figures> all;
  for (const auto& size : sizes) {
    all.push_back(Measure(size, keep, console));
    const Figures& f = all.back();
    std::printf("measured %ld headers: %.3f s\n", f.size.headers, f.wall);
    std::fflush(stdout);
  }

  std::printf("\nTimes in s: the floor (plain read), the export, zlib's share and the user CPU of its\n"
              "system calls; own = user less both; /c = per counted position\n");
  std::printf("%8s %9s %9s %8s %8s | %6s | %7s %7s %7s %7s %7s | %7s %7s %6s %7s %8s\n", "headers",
              "positions", "documents", "counted", "articles", "read", "wall", "pass", "user", "system",
              "cpu", "deflate", "calls", "us/call", "own", "own us/c");
  for (const Figures& f : all) {
    const double callsUser = f.userPerCall * static_cast<double>(f.calls.Total());
    const double own = f.user - f.deflate - callsUser;
    std::printf("%8ld %9ld %9ld %8ld %8ld | %6.3f | %7.3f %7.3f %7.3f %7.3f %7.3f | %7.3f %7.3f %6.3f %7.3f %8.2f\n",
                f.size.headers, f.size.positions, f.documents, f.counted, f.articles, f.floor, f.wall,
                f.passWall, f.user, f.system, f.user + f.system, f.deflate, callsUser, f.userPerCall * 1e6,
                own, Per(own * 1e6, f.counted));
  }
  std::printf("\nSystem calls of the file layer per counted position, seeks, and memory\n");
  std::printf("%8s | %7s %6s %6s %6s %6s %6s | %7s %7s %8s %8s | %8s %9s | %9s %9s\n", "headers",
              "calls/c", "locks", "reads", "writes", "sizes", "other", "opens", "lookups", "listings",
              "calls", "seeks/c", "sys us/c", "anon MiB", "VmHWM MiB");
  for (const Figures& f : all) {
    const platform::FileSystemCalls& c = f.calls;
    std::printf("%8ld | %7.2f %6.2f %6.2f %6.2f %6.2f %6.2f | %7lld %7lld %8lld %8lld | %8.2f %9.2f | %9.1f %9.1f\n",
                f.size.headers, Per(c.Total(), f.counted), Per(c.locks, f.counted), Per(c.reads, f.counted),
                Per(c.writes, f.counted), Per(c.sizes, f.counted),
                Per(c.opens + c.lookups + c.listings + c.positions, f.counted), c.opens, c.lookups, c.listings,
                c.Total(), Per(f.seeks, f.counted), Per(f.system * 1e6, f.counted),
                static_cast<double>(f.peakAnonKiB) / 1024.0, static_cast<double>(f.peakResidentKiB) / 1024.0);
  }
  if (all.size() == 3) {
    std::printf("\ngrowth: positions x%.1f -> cpu x%.2f, positions x%.1f -> cpu x%.2f\n",
                static_cast<double>(all[1].size.positions) / static_cast<double>(all[0].size.positions),
                (all[1].user + all[1].system) / (all[0].user + all[0].system),
                static_cast<double>(all[2].size.positions) / static_cast<double>(all[1].size.positions),
                (all[2].user + all[2].system) / (all[1].user + all[1].system));
  }
  return 0;
}
