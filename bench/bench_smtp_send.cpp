// The export mail with a 5 MB archive attached, sent over loopback: wall time of the whole
// dialogue and the process's peak memory, beside the time that a reply reader which waits for
// the receive limit after every reply would need.
//
// Start a receiving server first, for instance:
//   /usr/bin/python3 -m aiosmtpd -n -c aiosmtpd.handlers.Sink -l 127.0.0.1:2525
// then run: bench_smtp_send [host] [port] [megabytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "mail/mail_limits.h"
#include "mail/mxsmtp.h"
#include "mail/tsocket.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"

namespace {

// The peak resident set of this process in KiB (Linux), 0 when unknown.
long PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string host = argc > 1 ? argv[1] : "127.0.0.1";
  const int port = argc > 2 ? std::atoi(argv[2]) : 2525;
  const long megabytes = argc > 3 ? std::atol(argv[3]) : 5;

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zel-bench-smtp-" + std::to_string(port));
  std::filesystem::create_directories(folder);
  const std::filesystem::path archive = folder / "20240505.zip";
  {
    std::mt19937 random(42);
    std::string bytes(static_cast<std::size_t>(megabytes) * 1024 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::ofstream(archive, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
  }
  platform::SetProgramPath(platform::SystemPath((folder / "ZEL.EXE").string()));
  mail::STARTSOCKET();

  const std::string text =
      "Sehr geehrte Damen und Herren,\r\n\r\nanbei die Daten vom 01.05.24 bis 31.05.24.\r\n\r\n"
      "Mit freundlichen Gruessen\r\n\r\nFirma\r\n\r\n";
  const auto start = std::chrono::steady_clock::now();
  mail::MXSMTP smtp;
  smtp.New();
  smtp.SetType(0);
  bool ok = smtp.Connect(host, port);
  if (ok) {
    smtp.Login();
    smtp.SetFrom("Firma GmbH", "daten@firma.example");
    smtp.SetSubject("Zel-Marktinformationen");
    smtp.SetData(text);
    smtp.AddTo("", "eingang@zel.example");
    smtp.AddBc("", "kopie@firma.example");
    smtp.AddAttach(platform::SystemPath(archive.string()));
    ok = smtp.Send();
    smtp.Close();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The client's own share: composing the same message once more, without the network.
  const auto composeStart = std::chrono::steady_clock::now();
  const std::size_t messageBytes = smtp.MessageText().size();
  const double composeSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - composeStart).count();
  mail::CLEANUPSOCKET();
  std::filesystem::remove_all(folder);

  // Greeting, HELO, MAIL FROM, two RCPT TO, DATA and the end of the data each waited for the
  // limit after their last line; only the answer to QUIT ends with the server's close.
  const int waitingReplies = 7;
  std::printf("sent: %s\n", ok ? "yes" : "NO");
  std::printf("archive: %ld MiB\n", megabytes);
  std::printf("dialogue wall time: %.3f s\n", seconds);
  std::printf("message: %zu bytes, composed alone in %.3f s\n", messageBytes, composeSeconds);
  std::printf("peak memory: %ld KiB\n", PeakMemoryKib());
  std::printf("a reply reader waiting for the limit would need at least %d s\n",
              waitingReplies * mail::kMailSocketTimeoutMs / 1000);
  return ok ? 0 : 1;
}
