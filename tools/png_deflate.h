// Included by the picture painters before stb_image_write's implementation: PNG data is
// deflated by zlib at its best level instead of stb's own quick compressor. The pixels and
// row filters are stb's; the files come out about a quarter smaller (apt install zlib1g-dev,
// link with -lz). zlib's output depends only on its input, so the files stay the same from
// run to run.
#pragma once
#include <cstdlib>

#include <zlib.h>

inline unsigned char* BestDeflate(unsigned char* data, int size, int* outSize, int /*stb's level*/) {
  uLongf bound = compressBound(static_cast<uLong>(size));
  auto* out = static_cast<unsigned char*>(std::malloc(bound));
  if (!out || compress2(out, &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *outSize = static_cast<int>(bound);
  return out;
}
#define STBIW_ZLIB_COMPRESS BestDeflate
