#include "mail/protocol_line.h"

namespace mail {

ProtocolLine ReadProtocolLine(TSocket& socket, std::size_t maxBytes) {
  ProtocolLine line;
  for (;;) {
    const std::string byte = socket.ReceiveChar();
    if (byte.empty()) {
      line.end = LineEnd::kNothingMore;
      return line;
    }
    if (byte[0] == '\n') {
      if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
      line.end = LineEnd::kLineFeed;
      return line;
    }
    // A CR may still be the one before the LF, which is not part of the line; it counts against
    // the bound only when more follows.
    if (line.text.size() >= maxBytes && !(line.text.size() == maxBytes && byte[0] == '\r')) {
      if (line.text.size() > maxBytes) line.text.resize(maxBytes);
      line.end = LineEnd::kTooLong;
      return line;
    }
    line.text += byte;
  }
}

}  // namespace mail
