/*
 * Reports the end of the run, frame timings and data saves to hooks on the page's Module object,
 * skipping hooks the page has not set.
 */
#include "engine/platform/web.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Engine::Web {

#ifdef __EMSCRIPTEN__

void Exit(int status) {
  EM_ASM({
    var status = $0;
    var done = function() { if (Module.onBaylineExit) Module.onBaylineExit(status); };
    if (Module.baylinePersist) Module.baylinePersist(done); else done();
  }, status);
}

// paced counts intervals, not frames: three frames 16 ms apart give frames 3, paced 2 and pacedMs
// 32, because the first has no earlier one.
void FrameTook(double ms) {
  EM_ASM({
    var s = Module.baylineStats || (Module.baylineStats = {frames: 0, workMs: 0, paced: 0, pacedMs: 0});
    var now = performance.now();
    s.frames++;
    s.workMs += $0;
    // Display frame to display frame, leaving out pauses (a hidden tab, a paused loop).
    if (s.last !== undefined && now - s.last < 500) {
      s.paced++;
      s.pacedMs += now - s.last;
    }
    s.last = now;
  }, ms);
}

void PersistData() {
  EM_ASM({ if (Module.baylinePersist) Module.baylinePersist(); });
}

#else

void Exit(int) {}
void FrameTook(double) {}
void PersistData() {}

#endif

}  // namespace Engine::Web
