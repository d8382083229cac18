// POSIX: a MAP_SHARED view, which Linux and the BSDs keep coherent with write() and pwrite() of
// every process. Touching a page past the file's end raises SIGBUS; a file that another program
// truncates under the view would end the process there. While a copy runs, the handler puts a
// page of zeros in place of the page that faulted and returns, so the copy runs to its end; the
// copy then maps the file's pages back and fails. No jump leaves the copy, so a copy costs no
// saved context, only the note of the view it reads. Signals outside a copy's view go on to the
// handler found before.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/files/mapped_region.h"
#include "platform/text/short_copy.h"

namespace platform {
namespace {

// The copy in progress on this thread, if any: the view it reads and the pages of it that
// faulted (put in place by zeros).
struct CopyInProgress {
  const unsigned char* volatile from = nullptr;
  const unsigned char* volatile to = nullptr;
  unsigned char* volatile firstFaulted = nullptr;
  unsigned char* volatile lastFaulted = nullptr;
};
thread_local CopyInProgress g_copy;
struct sigaction g_previousBus {};
bool g_installed = false;
std::uintptr_t g_pageSize = 4096;

extern "C" void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto* address = static_cast<const unsigned char*>(info->si_addr);
  if (g_copy.from != nullptr && address >= g_copy.from && address < g_copy.to) {
    auto* page = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(address) & ~(g_pageSize - 1));
    // mmap is a plain system call; a fixed anonymous mapping replaces the page and nothing else.
    if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      if (g_copy.firstFaulted == nullptr || page < g_copy.firstFaulted) g_copy.firstFaulted = page;
      if (g_copy.lastFaulted == nullptr || page > g_copy.lastFaulted) g_copy.lastFaulted = page;
      return;  // the faulting read runs again, on zeros
    }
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
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize > 0) g_pageSize = static_cast<std::uintptr_t>(pageSize);
  struct sigaction mine {};
  mine.sa_sigaction = OnBusError;
  sigemptyset(&mine.sa_mask);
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
  handle_ = file.handle_;
  return true;
}

void MappedRegion::Unmap() {
  if (base_ != nullptr) ::munmap(const_cast<unsigned char*>(base_), length_);
  base_ = nullptr;
  length_ = 0;
  handle_ = -1;
}


bool MappedRegion::CopyOut(std::uint64_t offset, void* buffer, std::size_t size) const {
  if (base_ == nullptr || offset > length_ || size > length_ - offset) return false;
  g_copy.from = base_;
  g_copy.to = base_ + length_;
  // The barriers keep the compiler from moving the reads of the view out of the guarded span, and
  // from taking the faulted pages as known before it.
  asm volatile("" ::: "memory");
  // A header's few bytes and a short record are moved inline; longer ranges go to memcpy.
  CopyShort(buffer, base_ + offset, size);
  asm volatile("" ::: "memory");
  g_copy.from = nullptr;
  if (g_copy.firstFaulted == nullptr) return true;
  // The file's pages go back in place of the zeros: what is left of the file, or what another
  // program writes there later, shows again. Where that fails the view is given up.
  unsigned char* first = g_copy.firstFaulted;
  const std::size_t span = static_cast<std::size_t>(g_copy.lastFaulted - first) + g_pageSize;
  g_copy.firstFaulted = nullptr;
  g_copy.lastFaulted = nullptr;
  if (::mmap(first, span, PROT_READ, MAP_SHARED | MAP_FIXED, handle_, static_cast<off_t>(first - base_)) == MAP_FAILED) {
    ::munmap(const_cast<unsigned char*>(base_), length_);
    base_ = nullptr;
    length_ = 0;
  }
  return false;
}

}  // namespace platform
