// The player's view of one open file, read through the caller's hooks.
#ifndef YOLKA_PLAYER_FILE_STREAM_H
#define YOLKA_PLAYER_FILE_STREAM_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

struct FileStream {
    void* handle;
};

// True when all five hooks are installed.
bool file_hooks_installed();

FileStream* stream_open(const char* path);
void stream_close(FileStream* stream);
int32_t stream_read(void* buffer, int32_t size, FileStream* stream);
void stream_seek(FileStream* stream, int32_t position, int32_t mode);
int32_t stream_tell(FileStream* stream);

}  // namespace yolka

#endif
