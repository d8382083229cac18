#include "mail/tsocket.h"

#include "platform/sockets.h"

namespace mail {

void STARTSOCKET() {}
void CLEANUPSOCKET() {}
void SOCKETINIT() {}
void SOCKETEXIT() {}
bool SocketLibraryStarted() { return false; }
bool SOCKETCONNECT(std::string& handle, std::string_view, int) { handle = kNoSocketText; return false; }
bool SOCKETBIND(std::string& handle, std::string_view, int) { handle = kNoSocketText; return false; }
bool SOCKETLISTEN(const std::string&, int, std::string& accepted) { accepted = kNoSocketText; return false; }
bool SOCKETSEND(const std::string&, std::string_view, int) { return false; }
int SOCKETRECEIVE(const std::string&, std::string&, int) { return 0; }
bool SOCKETCLOSE(std::string& handle) { handle = kNoSocketText; return false; }
std::string SOCKETLOCALNAME() { return {}; }
std::vector<std::string> SOCKETLOCALADDRESS() { return {}; }
std::string HandleText(std::uint32_t) { return kNoSocketText; }
std::uint32_t HandleFromText(std::string_view) { return 0xFFFFFFFFu; }

bool TSocket::Connect(std::string_view, int) { return false; }
bool TSocket::Close() { return false; }
bool TSocket::SendString(std::string_view) { return false; }
std::string TSocket::ReceiveString() { return {}; }
std::string TSocket::ReceiveLine() { return {}; }
std::string TSocket::ReceiveChar() { return {}; }
std::string TSocket::GetLocalName() { return {}; }
std::vector<std::string> TSocket::GetLocalAddress() { return {}; }
bool TSocket::Bind(std::string_view, int) { return false; }
std::unique_ptr<TSocket> TSocket::Listen(int) { return nullptr; }
void TSocket::PrintDebugMessage(std::string_view) {}

}  // namespace mail
