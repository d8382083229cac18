// dbftool: reads and writes dBASE III tables through the table engine, for checks against other
// dBASE implementations.
//   dbftool dump <file>            field lines, then one line per record in record order
//   dbftool create <file> <fields> then records from standard input, one per line
//   dbftool lock <file> <recno>    locks the record, says "locked" or "refused", holds the lock
//                                  until a line (or the end) comes on standard input
//   dbftool append <file>          appends a blank record (waiting for the append lock) and
//                                  prints its number
// <fields> is NAME:TYPE:WIDTH:DECIMALS,... Lines are tab-separated: "FIELD" name type width
// decimals; "RECORD" number deleted(0/1) and one value per field. Values: texts without their
// trailing blanks, numbers as exact decimals (a blank number is 0), dates YYYYMMDD or empty,
// logicals as stored. Bytes outside 0x20..0x7E, the tab and "\" are written as \xNN.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/files/files.h"
#include "platform/tables/table_engine.h"
#include "platform/text/text.h"

namespace {

using namespace platform;

std::string Escape(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E || c == '\\') {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!text.empty() && text.back() == by) parts.emplace_back();
  return parts;
}

std::string SystemName(const std::string& native) {
  return SystemPath(std::filesystem::absolute(native).string());
}

int Dump(const std::string& file) {
  if (!DbUseArea(SystemName(file))) return 1;
  const int n = FieldCount();
  for (int i = 1; i <= n; ++i) {
    const FieldSpec f = FieldInfo(i);
    std::printf("FIELD\t%s\t%c\t%d\t%d\n", f.name.c_str(), f.type, f.width, f.decimals);
  }
  for (DbGoTop(); !Eof(); DbSkip()) {
    std::string line = "RECORD\t" + std::to_string(RecNo()) + "\t" + (Deleted() ? "1" : "0");
    for (int i = 1; i <= n; ++i) {
      const FieldSpec f = FieldInfo(i);
      line += "\t";
      if (f.type == 'N') {
        line += FieldGetNumber(i).ToText();
      } else if (f.type == 'D') {
        const Date d = FieldGetDate(i);
        line += d.IsEmpty() ? std::string() : d.ToStoredText();
      } else {
        line += Escape(TrimRight(FieldGetText(i)));
      }
    }
    std::printf("%s\n", line.c_str());
  }
  DbCloseAll();
  return 0;
}

int Create(const std::string& file, const std::string& fieldList) {
  std::vector<FieldSpec> fields;
  for (const std::string& f : Split(fieldList, ',')) {
    const std::vector<std::string> p = Split(f, ':');
    if (p.size() != 4 || p[1].size() != 1) return 2;
    fields.push_back({p[0], p[1][0], std::stoi(p[2]), std::stoi(p[3])});
  }
  const std::string name = SystemName(file);
  if (!DbCreate(name, fields) || !DbUseArea(name)) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> values = Split(line, '\t');
    if (!DbAppend()) return 1;
    for (std::size_t i = 0; i < values.size() && i < fields.size(); ++i) {
      const int pos = static_cast<int>(i) + 1;
      const std::string v = Unescape(values[i]);
      if (v.empty()) continue;
      switch (fields[i].type) {
        case 'N':
          FieldPut(pos, Decimal::Parse(v).value_or(Decimal()));
          break;
        case 'D':
          FieldPut(pos, Date::FromStoredText(v));
          break;
        case 'L':
          FieldPutLogical(pos, v == "T" || v == "t" || v == "Y" || v == "y");
          break;
        default:
          FieldPut(pos, std::string_view(v));
      }
    }
  }
  DbCloseAll();
  return 0;
}

int Lock(const std::string& file, long recno) {
  if (!DbUseArea(SystemName(file))) return 1;
  DbGoto(recno);
  std::printf("%s\n", DbRLock() ? "locked" : "refused");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  DbCloseAll();
  return 0;
}

int Append(const std::string& file) {
  if (!DbUseArea(SystemName(file)) || !DbAppend()) return 1;
  std::printf("%ld\n", RecNo());
  DbCloseAll();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No box in a tool: a failure is reported and the tool gives up.
  SetRuntimeErrorHandler([](const RuntimeError& e) {
    std::fprintf(stderr, "dbftool: %s %s %s\n", e.description.c_str(), e.filename.c_str(), e.operation.c_str());
    return ErrorChoice::kDefault;
  });
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 3 && args[0] == "create") return Create(args[1], args[2]);
  if (args.size() == 3 && args[0] == "lock") return Lock(args[1], std::stol(args[2]));
  if (args.size() == 2 && args[0] == "append") return Append(args[1]);
  std::fprintf(stderr, "usage: dbftool dump|append <file> | create <file> <NAME:T:W:D,...> | lock <file> <recno>\n");
  return 2;
}
