#pragma once
// <coroutine>, where the standard library has it only under std::experimental.
//
// The browser build's libc++ (LLVM 13, in Debian's emscripten) ships the coroutine support
// library as <experimental/coroutine>. Clang finds the traits in std or in std::experimental, so
// naming the experimental ones in std gives the routines one spelling everywhere.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
