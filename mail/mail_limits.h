#pragma once
// Bounds of the mail clients' dialogue with a server. A server that is broken or hostile can make
// a client wait only so long and hold only so much.
#include <cstddef>

namespace mail {

// Each send and each one-byte read on a mail client's socket, in milliseconds.
inline constexpr int kMailSocketTimeoutMs = 10000;
// Each one-byte read of the reply to the end of a message's data: the ten minutes of RFC 5321
// section 4.5.3.2.6, since the server may still be taking megabytes of the message that the
// connection's buffers held when the last send returned.
inline constexpr int kDataEndReplyTimeoutMs = 10 * 60 * 1000;
// One reply or status line without its CR LF (RFC 5321 allows 512 with it).
inline constexpr std::size_t kMaxReplyLineBytes = 1000;
// The lines of one SMTP reply.
inline constexpr std::size_t kMaxReplyLines = 100;
// A POP3 multi-line reply (a whole message with RETR).
inline constexpr std::size_t kMaxPop3MultiLineBytes = 64u * 1024u * 1024u;

}  // namespace mail
