#pragma once
// Counts the heap allocations of a benchmark executable through the global operator new.
// Include it in exactly one file of the executable (each bench/*.cpp is one).
//
// Allocations are counted per thread: the main thread's are the game's own (logic, physics,
// drawing code); the GL driver's rasteriser threads and its C allocations (malloc) are not
// counted. LLVM inside the driver allocates with operator new on the main thread only while it
// compiles a shader variant, which the benchmarks' warm-up frames get out of the way.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace BenchAlloc {
inline thread_local long allocations = 0;
/// Allocations made by this thread so far.
inline long Count() { return allocations; }
}  // namespace BenchAlloc

void* operator new(std::size_t n) {
  ++BenchAlloc::allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++BenchAlloc::allocations;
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
