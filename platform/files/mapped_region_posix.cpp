// POSIX: a MAP_SHARED view, which Linux and the BSDs keep coherent with write() and pwrite() of
// every process. Touching a page past the file's end raises SIGBUS; a file that another program
// truncates under the view would end the process there, so each copy runs under a guard that
// turns that signal into a failed copy. Signals outside a copy go on to the handler found before.
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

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

bool MappedRegion::CopyOut(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (base_ == nullptr || offset > length_ || size > length_ - offset) return false;
  sigjmp_buf guard;
  // No signal mask saved: the handler runs unblocked, so nothing is left to restore.
  if (sigsetjmp(guard, 0) != 0) return false;
  g_copyGuard = &guard;
  // The barriers keep the compiler from moving the reads of the view out of the guarded span; a
  // copy cut short by the jump leaves nothing behind but the bytes of the caller's buffer.
  asm volatile("" ::: "memory");
  std::memcpy(buffer, base_ + offset, size);
  asm volatile("" ::: "memory");
  g_copyGuard = nullptr;
  return true;
}

}  // namespace platform
