// mailprobe: drives the mail library's POP3 and SMTP clients from the command line and prints
// what they return, so that the clients can be tried against real and scripted servers.
//
//   mailprobe [--program PATH] smtp [--host H] [--port N] [--type N] [--user U] [--code C]
//             [--debug] [--timeout-ms N] [--from NAME ADDR] [--to NAME ADDR] [--cc NAME ADDR]
//             [--bc NAME ADDR] [--subject TEXT] [--data-file FILE] [--attach FILE]...
//             STEP...        (connect, login, send, close, message)
//   mailprobe [--program PATH] pop3 [--host H] [--port N] [--debug] [--timeout-ms N]
//             OP...          (connect, login USER PASS, list, list-subjects, header N, text N,
//                             dele N, close)
//
// --program names the program file whose folder holds the trace (the program log) and the
// temporary file. Each step prints "name result" on a line of its own (result 1 or 0); texts
// follow as "name length", a line end, the bytes and a line end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mxsmtp.h"
#include "mail/tpop3.h"
#include "mail/tsocket.h"
#include "platform/files/files.h"
#include "platform/system/system_info.h"

namespace {

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

void PrintResult(std::string_view step, bool ok) {
  PrintLine(std::string(step) + (ok ? " 1" : " 0"));
}

void PrintText(std::string_view step, const std::string& text) {
  PrintLine(std::string(step) + " " + std::to_string(text.size()));
  PrintLine(text);
}

// Native paths from the command line become the system's paths; other names stay as given.
std::string SystemName(const std::string& name) {
  return !name.empty() && name[0] == '/' ? platform::SystemPath(name) : name;
}

int Usage() {
  std::fputs("usage: mailprobe [--program PATH] smtp|pop3 [options] steps...\n", stderr);
  return 2;
}

int RunSmtp(const std::vector<std::string>& args) {
  mail::MXSMTP smtp;
  smtp.New();
  std::string host = "127.0.0.1";
  int port = 25;
  std::size_t i = 0;
  auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& option = args[i];
    if (option == "--host") {
      host = next();
    } else if (option == "--port") {
      port = std::atoi(next().c_str());
    } else if (option == "--type") {
      smtp.SetType(std::atoi(next().c_str()));
    } else if (option == "--user") {
      smtp.cUser = next();
    } else if (option == "--code") {
      smtp.cCode = next();
    } else if (option == "--debug") {
      smtp.SetDebug(true);
    } else if (option == "--timeout-ms") {
      const int ms = std::atoi(next().c_str());
      mail::MXSMTP::oSocket->SetReceiveTimeout(ms);
      mail::MXSMTP::oSocket->SetSendTimeout(ms);
    } else if (option == "--from" || option == "--to" || option == "--cc" || option == "--bc") {
      const std::string name = next();
      const std::string address = next();
      if (option == "--from") smtp.SetFrom(name, address);
      if (option == "--to") smtp.AddTo(name, address);
      if (option == "--cc") smtp.AddCc(name, address);
      if (option == "--bc") smtp.AddBc(name, address);
    } else if (option == "--subject") {
      smtp.SetSubject(next());
    } else if (option == "--data-file") {
      smtp.SetData(platform::ReadWholeFile(SystemName(next())).value_or(""));
    } else if (option == "--attach") {
      smtp.AddAttach(SystemName(next()));
    } else {
      return Usage();
    }
  }
  for (; i < args.size(); ++i) {
    const std::string& step = args[i];
    if (step == "connect") {
      PrintResult(step, smtp.Connect(host, port));
    } else if (step == "login") {
      PrintResult(step, smtp.Login());
    } else if (step == "send") {
      PrintResult(step, smtp.Send());
    } else if (step == "close") {
      PrintResult(step, smtp.Close());
    } else if (step == "message") {
      PrintText(step, smtp.MessageText());
      continue;
    } else {
      return Usage();
    }
    PrintText("return", smtp.cReturn);
  }
  return 0;
}

int RunPop3(const std::vector<std::string>& args) {
  mail::TPOP3 pop3;
  std::string host = "127.0.0.1";
  int port = 110;
  bool debug = false;
  int timeoutMs = -1;
  std::size_t i = 0;
  auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    const std::string& option = args[i];
    if (option == "--host") {
      host = next();
    } else if (option == "--port") {
      port = std::atoi(next().c_str());
    } else if (option == "--debug") {
      debug = true;
    } else if (option == "--timeout-ms") {
      timeoutMs = std::atoi(next().c_str());
    } else {
      return Usage();
    }
  }
  pop3.New(debug);
  if (timeoutMs >= 0) {
    pop3.oSocket->SetReceiveTimeout(timeoutMs);
    pop3.oSocket->SetSendTimeout(timeoutMs);
  }
  for (; i < args.size(); ++i) {
    const std::string& op = args[i];
    if (op == "connect") {
      PrintResult(op, pop3.Connect(host, port));
    } else if (op == "login") {
      const std::string user = next();
      const std::string password = next();
      PrintResult(op, pop3.Login(user, password));
    } else if (op == "list" || op == "list-subjects") {
      const auto entries = pop3.List(op == "list-subjects");
      PrintLine(op + " " + std::to_string(entries.size()));
      for (const auto& entry : entries) {
        std::string line = entry.number + "\t" + std::to_string(entry.size);
        if (entry.subject) line += "\t" + *entry.subject;
        PrintLine(line);
      }
    } else if (op == "header") {
      PrintText(op, pop3.GetMessageHeader(next()));
    } else if (op == "text") {
      PrintText(op, pop3.GetMessageText(next()));
    } else if (op == "dele") {
      PrintResult(op, pop3.DeleteMessage(next()));
    } else if (op == "close") {
      PrintResult(op, pop3.Close());
    } else {
      return Usage();
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--program") {
    platform::SetProgramPath(platform::SystemPath(args[1]));
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty() || (args[0] != "smtp" && args[0] != "pop3")) return Usage();
  const std::string mode = args[0];
  args.erase(args.begin());
  mail::STARTSOCKET();
  const int rc = mode == "smtp" ? RunSmtp(args) : RunPop3(args);
  std::fflush(stdout);
  mail::CLEANUPSOCKET();
  return rc;
}
