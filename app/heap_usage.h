#pragma once
// The game's own heap, counted apart from the GL driver's. The executable replaces the global
// operator new and delete and keeps the bytes they hold: the game's objects, meshes, pictures,
// sounds and strings all come from there, while Mesa (its rasteriser, its copies of textures
// and buffers) allocates with malloc and is not counted. The one outside user of operator new
// is LLVM inside the driver while it compiles a shader; what it keeps afterwards is counted as
// ours, so the figure errs on the high side.
#include <cstddef>
#include <string>

namespace Bayline::App {

struct HeapFigures {
  size_t inUse = 0;   // bytes held through operator new now
  size_t peak = 0;    // most held at once since the last ResetPeak
  size_t malloc = 0;  // bytes malloc has handed out in all, ours and the driver's (mallinfo2)
};

HeapFigures Heap();
void ResetHeapPeak();

/// Appends one JSON line of figures a second to a file (--heap-log): {"t": seconds,
/// "frames": n, "ours": bytes, "ours_peak": bytes, "malloc": bytes, "rss": bytes}.
class HeapLog {
 public:
  /// False (and an error logged) when the file cannot be written.
  bool Open(const std::string& path);
  /// Call once a frame; writes a line when a second has passed since the last.
  void Frame();
  ~HeapLog();

 private:
  void Write();
  std::FILE* file_ = nullptr;
  double start_ = 0, last_ = -1;
  long frames_ = 0;
};

}  // namespace Bayline::App
