#pragma once
// One line of a mail server's reply, read with a bound. TSocket's ReceiveLine gives the same
// empty text for an empty line and for a connection that ended, and it takes a line of any
// length; the protocol clients need to tell these apart and to stop a server that never sends a
// line end.
#include <cstddef>
#include <string>

#include "mail/tsocket.h"

namespace mail {

enum class LineEnd {
  kLineFeed,     // the line ended with LF, as lines do
  kNothingMore,  // the connection ended, the receive limit expired or a read failed first
  kTooLong,      // `maxBytes` bytes came without a line end; the rest of the line is not read
};

struct ProtocolLine {
  std::string text;  // without its LF and without one CR right before it
  LineEnd end = LineEnd::kNothingMore;
};

// Reads the next line from the socket, one byte per read as ReceiveLine does, so that nothing
// after the LF is taken. `maxBytes` bounds the line without its CR LF.
ProtocolLine ReadProtocolLine(TSocket& socket, std::size_t maxBytes);

}  // namespace mail
