// File hooks that read the whole file into memory at open and serve the player from that copy.
#ifndef YOLKA_VIEWER_MEM_FILE_H
#define YOLKA_VIEWER_MEM_FILE_H

#include <cstdint>

struct MemFile {
    int32_t length;    // 0 when the file could not be opened or read
    int32_t position;  // 0..length
    uint8_t* data;     // length bytes; null when the file could not be opened or read
};

// Never null: a file that cannot be read gives an empty MemFile.
void* mem_file_open(const char* path);
void mem_file_close(void* file);
int32_t mem_file_read(void* buffer, int32_t size, void* file);
void mem_file_seek(void* file, int32_t offset, int32_t mode);
int32_t mem_file_tell(void* file);

#endif
