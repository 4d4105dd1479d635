/*
 * Lets a block of memory be read through file callbacks, with the MemoryFile itself as the handle
 * and its position as the shared state.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstring>

namespace yolka {
namespace {

void* no_open(const char*) {
    return nullptr;
}

void no_close(void*) {}

int32_t memory_read(void* buffer, int32_t size, void* handle) {
    auto& file = *static_cast<MemoryFile*>(handle);
    // Short reads happen at the end: with size 10 and position 8, a request for 4 gives 2. A
    // negative request gives 0.
    const int32_t count = std::clamp(file.size - file.position, 0, std::max(size, 0));
    if (count > 0) std::memcpy(buffer, file.data + file.position, static_cast<size_t>(count));
    file.position += count;
    return count;
}

void memory_seek(void* handle, int32_t position, int32_t mode) {
    auto& file = *static_cast<MemoryFile*>(handle);
    // The sum is taken in 64 bits so that it cannot overflow before it is clamped into the file.
    const int64_t base = mode == 1 ? file.position : mode == 2 ? file.size : 0;
    file.position = static_cast<int32_t>(std::clamp<int64_t>(base + position, 0, file.size));
}

int32_t memory_tell(void* handle) {
    return static_cast<MemoryFile*>(handle)->position;
}

const FileCallbacks memory_hooks{no_open, no_close, memory_read, memory_seek, memory_tell};

}  // namespace

FileStream memory_stream(MemoryFile& file) {
    return FileStream{&memory_hooks, &file};
}

}  // namespace yolka
