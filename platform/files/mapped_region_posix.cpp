// POSIX: a MAP_SHARED view, which Linux and the BSDs keep coherent with write() and pwrite() of
// every process. Touching a page past the file's end raises SIGBUS; a file that another program
// truncates under the view would end the process there, so each copy runs under a guard that
// turns that signal into a failed copy. Signals outside a copy go on to the handler found before.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "platform/files/mapped_region.h"

namespace platform {
namespace {

// The copy in progress on this thread, if any; its jump target when the copy faults.
thread_local sigjmp_buf* volatile g_copyGuard = nullptr;
struct sigaction g_previousBus {};
bool g_installed = false;

extern "C" void OnBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* guard = g_copyGuard) {
    g_copyGuard = nullptr;
    siglongjmp(*guard, 1);
  }
  // Not a copy of ours: what was there before handles it, or the default action follows.
  if ((g_previousBus.sa_flags & SA_SIGINFO) != 0 && g_previousBus.sa_sigaction != nullptr) {
    g_previousBus.sa_sigaction(signal, info, context);
    return;
  }
  if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN &&
      g_previousBus.sa_handler != nullptr) {
    g_previousBus.sa_handler(signal);
    return;
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Installs the guard's handler unless it is the one in place (a console may have put its own in
// since; that one then runs for faults outside a copy).
void InstallGuard() {
  struct sigaction current {};
  if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnBusError) return;
  struct sigaction mine {};
  mine.sa_sigaction = OnBusError;
  sigemptyset(&mine.sa_mask);
  // Not blocked while it runs: the jump out of the handler leaves the mask as it was.
  mine.sa_flags = SA_SIGINFO | SA_NODEFER;
  if (::sigaction(SIGBUS, &mine, &g_previousBus) == 0) g_installed = true;
}

}  // namespace

MappedRegion::~MappedRegion() { Unmap(); }

bool MappedRegion::Map(const File& file, std::size_t length) {
  Unmap();
  if (file.handle_ < 0 || length == 0) return false;
  InstallGuard();
  if (!g_installed) return false;
  void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.handle_, 0);
  if (view == MAP_FAILED) return false;
  base_ = static_cast<const unsigned char*>(view);
  length_ = length;
  return true;
}

void MappedRegion::Unmap() {
  if (base_ != nullptr) ::munmap(const_cast<unsigned char*>(base_), length_);
  base_ = nullptr;
  length_ = 0;
}

namespace {
template <typename Word>
[[gnu::always_inline]] inline Word Load(const unsigned char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
template <typename Word>
[[gnu::always_inline]] inline void Store(unsigned char* p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

// The copy itself. A header's few bytes are taken as words from both ends of the range, which
// overlap where it is not a whole number of words; longer ranges, such as records, go to memcpy.
[[gnu::always_inline]] inline void Copy(unsigned char* to, const unsigned char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    const auto head = Load<std::uint64_t>(from), tail = Load<std::uint64_t>(from + size - 8);
    Store(to, head);
    Store(to + size - 8, tail);
  } else if (size > 16 && size <= 32) {
    const auto a = Load<std::uint64_t>(from), b = Load<std::uint64_t>(from + 8);
    const auto c = Load<std::uint64_t>(from + size - 16), d = Load<std::uint64_t>(from + size - 8);
    Store(to, a);
    Store(to + 8, b);
    Store(to + size - 16, c);
    Store(to + size - 8, d);
  } else if (size >= 4 && size < 8) {
    const auto head = Load<std::uint32_t>(from), tail = Load<std::uint32_t>(from + size - 4);
    Store(to, head);
    Store(to + size - 4, tail);
  } else {
    std::memcpy(to, from, size);
  }
}
}  // namespace

bool MappedRegion::CopyOut(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (base_ == nullptr || offset > length_ || size > length_ - offset) return false;
  sigjmp_buf guard;
  // No signal mask saved: the handler runs unblocked, so nothing is left to restore.
  if (sigsetjmp(guard, 0) != 0) return false;
  g_copyGuard = &guard;
  // The barriers keep the compiler from moving the reads of the view out of the guarded span; a
  // copy cut short by the jump leaves nothing behind but the bytes of the caller's buffer.
  asm volatile("" ::: "memory");
  Copy(static_cast<unsigned char*>(buffer), base_ + offset, size);
  asm volatile("" ::: "memory");
  g_copyGuard = nullptr;
  return true;
}

}  // namespace platform
