#pragma once
// Counts the heap allocations of a benchmark executable through the global operator new.
// Include it in exactly one file of the executable (each bench/*.cpp is one).
//
// Allocations are counted per thread: the main thread's are the game's own (logic, physics,
// drawing code); the GL driver's rasteriser threads and its C allocations (malloc) are not
// counted. LLVM inside the driver allocates with operator new on the main thread only while it
// compiles a shader variant, which the benchmarks' warm-up frames get out of the way.
//
// To find where a figure's allocations come from, run the benchmark with BENCH_ALLOC_TRACE=1:
// each allocation counted inside a Trace scope prints its stack to stderr (raw addresses;
// `addr2line -fiCe build/release/bench_x` names them).
#include <execinfo.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace BenchAlloc {
inline thread_local long allocations = 0;
inline thread_local bool tracing = false;
/// Allocations made by this thread so far.
inline long Count() { return allocations; }

/// Prints the stacks of this thread's allocations while it lives, when BENCH_ALLOC_TRACE is set.
struct Trace {
  Trace() { tracing = std::getenv("BENCH_ALLOC_TRACE") != nullptr; }
  ~Trace() { tracing = false; }
};

inline void Counted() {
  ++allocations;
  if (!tracing) return;
  tracing = false;  // backtrace may allocate the first time
  void* frames[24];
  const int n = backtrace(frames, 24);
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  (void)!write(STDERR_FILENO, "--\n", 3);
  tracing = true;
}
}  // namespace BenchAlloc

void* operator new(std::size_t n) {
  BenchAlloc::Counted();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  BenchAlloc::Counted();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
