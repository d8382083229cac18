// ZELLOG: the export files and the dated archive in the program's folder.
#include <string>
#include <vector>

#include "export/export_files.h"
#include "export/run_context.h"
#include "export/work_table.h"
#include "platform/dates/date.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/zip/zip_writer.h"

namespace zel {

namespace {

// Creates the file anew; a file that cannot be created is passed over without a word, and an
// older file of that name stays as it was.
bool CreateExportFile(const std::string& path, platform::File& file) {
  return file.Open(path, platform::OpenMode::kCreate);
}

// True when the file was created and every line written.
bool WriteSalesFile(const std::string& path) {
  platform::File file;
  if (!CreateExportFile(path, file)) return false;
  if (!platform::DbSelectArea(kWorkAlias)) return false;
  platform::DbSetOrder(1);
  platform::DbGoTop();
  // Lines are gathered into blocks; a failed write leaves a short file and ends the walk.
  constexpr std::size_t kBlockSize = 64 * 1024;
  std::string block;
  block.reserve(kBlockSize + 1024);
  while (!platform::Eof()) {
    AppendWorkRowLine(&block);
    if (block.size() >= kBlockSize) {
      if (!file.Write(block)) return false;
      block.clear();
    }
    platform::DbSkip();
  }
  return block.empty() || file.Write(block);
}

long WorkTableCount() {
  if (platform::DbAreaNumber(kWorkAlias) == 0) return 0;
  platform::DbSelectArea(kWorkAlias);
  return platform::RecCount();
}

bool WriteInfoFile(const std::string& path, const RunContext& run) {
  platform::File file;
  if (!CreateExportFile(path, file)) return false;
  return file.Write(ZelInfoText(run.CFIRMA, run.DVON, run.DBIS, run.AKREDITOR.size(),
                                run.AWG.size(), WorkTableCount()));
}

// The groups are sorted only when the file can be created.
bool WriteGroupFile(const std::string& path, std::vector<std::string>& groups) {
  platform::File file;
  if (!CreateExportFile(path, file)) return false;
  SortProductGroups(groups);
  return file.Write(ZelWgText(groups));
}

}  // namespace

ExportWritten ZELLOG() {
  RunContext& run = Run();
  const std::string um = run.CDIR + "\\ZEL_UM.TXT";
  const std::string info = run.CDIR + "\\ZEL_INFO.TXT";
  const std::string wg = run.CDIR + "\\ZEL_WG.TXT";
  ExportWritten written;

  // Each step runs whether or not the one before it could write its file.
  const bool umWritten = WriteSalesFile(um);
  const bool infoWritten = WriteInfoFile(info, run);
  const bool wgWritten = WriteGroupFile(wg, run.AWG);
  written.textFiles = umWritten && infoWritten && wgWritten;

  // The archive only when all three files are there, this run's or an older copy; any failure
  // of the writer is silent, and the mail then carries the three files instead.
  const std::string archive = run.CDIR + "\\" + ArchiveName(platform::Today());
  const std::vector<std::string> files = {wg, um, info};
  for (const std::string& f : files) {
    if (!platform::FileExists(f)) return written;
  }
  if (platform::WriteZipArchive(archive, files, 9)) written.archive = archive;
  return written;
}

}  // namespace zel
