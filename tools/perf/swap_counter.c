// Preloaded into the game by the scripts in tools/perf: counts the frames presented
// (SDL_GL_SwapWindow calls) without touching the game. It prints the wall-clock time of the
// first present on stderr (nanoseconds since the epoch, for a script that noted when it started
// the process) and keeps the count of frames presented so far in $SWAP_COUNTER_FILE.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = 0;
  static unsigned long long presented = 0;
  static int fd = -2;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (presented++ == 0) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    fprintf(stderr, "swap-counter: first frame presented at %lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
  }
  if (fd == -2) {
    const char* path = getenv("SWAP_COUNTER_FILE");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }
  if (fd >= 0) {
    char line[32];
    int n = snprintf(line, sizeof line, "%20llu\n", presented);
    pwrite(fd, line, (size_t)n, 0);
  }
}
