/*
 * Loads a file whole at open, then answers reads, seeks and tells from that buffer by moving a
 * position. The handle is a heap MemFile that owns its buffer, and mem_file_close frees both. A
 * file that fails to load has length 0, so its reads return 0.
 */
#include "mem_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The whole file, or nothing: any failure on the way leaves the MemFile empty.
void read_whole_file(MemFile& file, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // A failed ftell gives -1, and the length must fit an int32_t. An empty file also stops here
    // and keeps a null buffer.
    if (length > 0 && length <= INT32_MAX && std::fseek(f, 0, SEEK_SET) == 0) {
        auto* data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length), 1));
        if (data &&
            std::fread(data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length)) {
            // Set only after a complete read, so a short one never leaves a length without its
            // data.
            file.data = data;
            file.length = static_cast<int32_t>(length);
        } else {
            std::free(data);
        }
    }
    std::fclose(f);
}

}  // namespace

void* mem_file_open(const char* path) {
    auto* file = static_cast<MemFile*>(std::calloc(1, sizeof(MemFile)));
    // The zeroes from calloc are already the empty file, which is what a null path or a failed
    // read leaves.
    if (file && path) read_whole_file(*file, path);
    return file;
}

void mem_file_close(void* handle) {
    auto* file = static_cast<MemFile*>(handle);
    if (!file) return;
    std::free(file->data);
    std::free(file);
}

int32_t mem_file_read(void* buffer, int32_t size, void* handle) {
    auto* file = static_cast<MemFile*>(handle);
    if (!file || size <= 0) return 0;
    const int32_t left = file->length - file->position;
    // With length 100 and position 90, a request for 20 copies 10 bytes and returns 10; the next
    // returns 0.
    if (size > left) size = left;
    if (size > 0) std::memcpy(buffer, file->data + file->position, static_cast<size_t>(size));
    file->position += size;
    return size;
}

// Mode 0 counts from the start, 1 from the current position and 2 from the end: -10 in mode 2 on
// 100 bytes gives 90. Another mode leaves the position as it is.
void mem_file_seek(void* handle, int32_t offset, int32_t mode) {
    auto* file = static_cast<MemFile*>(handle);
    if (!file) return;
    // Worked out wide so that no offset can overflow; the position stays inside the file.
    int64_t position = file->position;
    if (mode == 0)
        position = offset;
    else if (mode == 1)
        position += offset;
    else if (mode == 2)
        position = static_cast<int64_t>(file->length) + offset;
    if (position > file->length) position = file->length;
    if (position < 0) position = 0;
    file->position = static_cast<int32_t>(position);
}

int32_t mem_file_tell(void* handle) {
    auto* file = static_cast<MemFile*>(handle);
    return file ? file->position : 0;
}
