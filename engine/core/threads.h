#pragma once
// Whether work may go to background threads.
//
// The browser build runs on one thread (threads there need cross-origin isolation, which a
// plain page host does not give). File writes and reads, audio decoding and texture loads then
// run inside the call that asks for them; their results still reach the game through the frame
// loop, as they do from a worker, so callers see the same order of events either way.
#include <thread>
#include <utility>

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

}  // namespace Engine
