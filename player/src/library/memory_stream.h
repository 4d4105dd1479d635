// A song's bytes in memory as a stream the loader reads through its usual hooks.
#ifndef YOLKA_LIBRARY_MEMORY_STREAM_H
#define YOLKA_LIBRARY_MEMORY_STREAM_H

#include <cstddef>
#include <cstdint>

#include "file_stream.h"

namespace yolka {

struct MemoryFile {
    const uint8_t* data;
    int32_t size;  // the loader addresses files with 32-bit offsets: longer ones end here
    int32_t position;
};

// A stream over `file`, which must outlive it. Nothing to close.
FileStream memory_stream(MemoryFile& file);

}  // namespace yolka

#endif
