/*
 * Replaces the global operator new and delete so that bytes are counted as they come and go, and
 * writes the totals to a log. Allocations pass through Counted and frees through Release, which
 * share two atomic totals that any thread may change. Heap() takes a snapshot of them, and HeapLog
 * prints one as a JSON line about once a second, plus a last one when it is destroyed.
 */
#include "app/heap_usage.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

#include "engine/core.h"

namespace {

std::atomic<size_t> g_inUse{0};
std::atomic<size_t> g_peak{0};

// Counts the block's usable size, not the size asked for, because Release can only ask malloc for
// the former and the two must cancel out.
void* Counted(void* p) {
  if (!p) return p;
  const size_t now = g_inUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak: with now 900 and peak 800, another thread storing 950 ends the
  // loop and 950 stands.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  // The size must be read before free, while the block is still valid.
  g_inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The second field of statm is resident pages: 2500 pages of 4096 bytes give 10240000. An
// unreadable file gives 0.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

// Every form that pairs with the deletes below allocates with malloc, so none of them frees a
// block another allocator made (sanitizers bring their own forms).
void* operator new(std::size_t n) {
  // malloc(0) may return null, which would look like a failure, so zero bytes become one.
  if (void* p = Counted(std::malloc(n ? n : 1))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace Bayline::App {

HeapFigures Heap() {
  HeapFigures f;
  f.inUse = g_inUse.load(std::memory_order_relaxed);
  f.peak = g_peak.load(std::memory_order_relaxed);
#ifndef __EMSCRIPTEN__
  const struct mallinfo2 m = mallinfo2();
  f.malloc = m.uordblks + m.hblkhd;
#endif
  return f;
}

// Restarts from the bytes held now, not from 0, since those blocks still count.
void ResetHeapPeak() { g_peak.store(g_inUse.load(std::memory_order_relaxed), std::memory_order_relaxed); }

bool HeapLog::Open(const std::string& path) {
  // No path means no log: file_ stays null, and Frame and the destructor then do nothing.
  if (path.empty()) return true;
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    Engine::Log::Error("--heap-log: cannot write " + path);
    return false;
  }
  start_ = Seconds();
  return true;
}

void HeapLog::Frame() {
  if (!file_) return;
  ++frames_;
  const double now = Seconds() - start_;
  // last_ starts at -1, so the first frame writes a line at once.
  if (last_ >= 0 && now - last_ < 1.0) return;
  last_ = now;
  Write();
}

void HeapLog::Write() {
  const HeapFigures h = Heap();
  std::fprintf(file_, "{\"t\":%.2f,\"frames\":%ld,\"ours\":%zu,\"ours_peak\":%zu,\"malloc\":%zu,\"rss\":%zu}\n",
               Seconds() - start_, frames_, h.inUse, h.peak, h.malloc, ResidentBytes());
  std::fflush(file_);
}

HeapLog::~HeapLog() {
  if (!file_) return;
  Write();
  std::fclose(file_);
}

}  // namespace Bayline::App
