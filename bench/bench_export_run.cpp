// The whole export (pass, files, archive) on generated data roots of three sizes: wall time and
// peak memory of the program's work beside a plain sequential read of the same input files.
// Goals: under 100 times the read, under 64 MiB, cost growing linearly with the positions.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/run_context.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "tests/support/scripted_console.h"
#include "tools/merchandise_data.h"

namespace {

// A generated data root: documents dated in July and August 2004, the export period August.
struct DataRootSize {
  long headers;
  long positions;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Peak resident memory since the last reset, in KiB (Linux).
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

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

struct Figures {
  DataRootSize size;
  double floor, exportTime, passTime;
  long peakKiB;
  long articles;
};

// `keep`: the generated data root stays for the next run, which uses it again.
Figures Measure(const DataRootSize& size, bool keep) {
  const std::string native =
      (std::filesystem::temp_directory_path() / ("zel-bench-" + std::to_string(size.positions))).string();
  const std::string system = platform::SystemPath(native);
  if (!keep || !std::filesystem::exists(native + "/wawi/INDEX/LA1001.NTX")) {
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
  run.DBIS = *platform::Date::FromYmd(2004, 8, 31);
  platform::SetDefaultFolder(run.CDIR);

  Figures f{size, SequentialRead(system + "\\wawi"), 0, 0, 0, 0};
  ResetPeak();
  const auto start = Clock::now();
  const bool ran = zel::ExtractIntoWorkTable() == zel::PassOutcome::kRan;
  f.passTime = Seconds(start);
  if (ran) zel::ZELLOG();
  f.articles = zel::CountAndCloseWorkTable();
  f.exportTime = Seconds(start);
  f.peakKiB = PeakKiB();
  platform::DbCloseAll();
  if (!keep) std::filesystem::remove_all(native);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetConsole(std::make_unique<platform::ScriptedConsole>());
  // "small": a tenth of each size; "keep": the data roots stay and are used again.
  long scale = 1;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "small") scale = 10;
    if (std::string(argv[i]) == "keep") keep = true;
  }
  const std::vector<DataRootSize> sizes = {{50000 / scale, 400000 / scale},
                                          {100000 / scale, 800000 / scale},
                                          {200000 / scale, 1600000 / scale}};
  std::printf("%9s %10s %9s %8s %9s %8s %8s %8s %9s %12s\n", "headers", "positions", "articles",
              "read s", "export s", "pass s", "files s", "x read", "peak MiB", "us/position");
  std::vector<Figures> all;
  for (const auto& size : sizes) {
    const Figures f = Measure(size, keep);
    all.push_back(f);
    std::printf("%9ld %10ld %9ld %8.3f %9.3f %8.3f %8.3f %8.1f %9.1f %12.2f\n", f.size.headers,
                f.size.positions, f.articles, f.floor, f.exportTime, f.passTime,
                f.exportTime - f.passTime, f.exportTime / f.floor,
                static_cast<double>(f.peakKiB) / 1024.0,
                f.exportTime * 1e6 / static_cast<double>(f.size.positions));
    std::fflush(stdout);
  }
  std::printf("growth: positions x%.1f -> time x%.2f, positions x%.1f -> time x%.2f\n",
              static_cast<double>(all[1].size.positions) / static_cast<double>(all[0].size.positions),
              all[1].exportTime / all[0].exportTime,
              static_cast<double>(all[2].size.positions) / static_cast<double>(all[1].size.positions),
              all[2].exportTime / all[1].exportTime);
  return 0;
}
