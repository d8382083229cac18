#pragma once
// Bounds of the mail clients' dialogue with a server. A server that is broken or hostile can make
// a client wait only so long and hold only so much.
#include <cstddef>

namespace mail {

// Each send and each one-byte read on a mail client's socket, in milliseconds.
inline constexpr int kMailSocketTimeoutMs = 10000;
// One reply or status line without its CR LF (RFC 5321 allows 512 with it).
inline constexpr std::size_t kMaxReplyLineBytes = 1000;
// The lines of one SMTP reply.
inline constexpr std::size_t kMaxReplyLines = 100;
// A POP3 multi-line reply (a whole message with RETR).
inline constexpr std::size_t kMaxPop3MultiLineBytes = 64u * 1024u * 1024u;

}  // namespace mail
