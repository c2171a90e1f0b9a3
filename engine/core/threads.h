#pragma once
// Whether work may go to background threads, and work split over a few of them.
//
// The browser build runs on one thread (threads there need cross-origin isolation, which a
// plain page host does not give). File writes and reads, audio decoding and texture loads then
// run inside the call that asks for them; their results still reach the game through the frame
// loop, as they do from a worker, so callers see the same order of events either way.
#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace Engine {

#if defined(__EMSCRIPTEN__) || defined(BAYLINE_ONE_THREAD)
inline constexpr bool kBackgroundThreads = false;
#else
inline constexpr bool kBackgroundThreads = true;
#endif

/// Runs `work` on a detached thread of its own or, in a one-thread build, now.
template <class F>
void RunDetached(F&& work) {
  if constexpr (kBackgroundThreads)
    std::thread(std::forward<F>(work)).detach();
  else
    work();
}

/// Calls `work(begin, end)` on slices of [0, count) that cover it once, spread over up to
/// `maxThreads` threads (this one included) and returns when every slice is done. For pure work
/// on disjoint outputs, such as the rows of a picture; a one-thread build runs it in one slice.
template <class F>
void ForEachSlice(int count, F&& work, int maxThreads = 8) {
  int threads = 1;
  if constexpr (kBackgroundThreads)
    threads = std::clamp(std::min(int(std::thread::hardware_concurrency()), maxThreads), 1, std::max(count, 1));
  if (threads <= 1) {
    work(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(size_t(threads - 1));
  auto slice = [&](int i) { return int(int64_t(count) * i / threads); };
  for (int i = 1; i < threads; ++i) helpers.emplace_back([&, i] { work(slice(i), slice(i + 1)); });
  work(0, slice(1));
  for (auto& t : helpers) t.join();
}

}  // namespace Engine
