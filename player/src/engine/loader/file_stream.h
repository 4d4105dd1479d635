// The player's view of one open file, read through a set of file hooks.
#ifndef YOLKA_PLAYER_FILE_STREAM_H
#define YOLKA_PLAYER_FILE_STREAM_H

#include <cstdint>

#include "player/player.h"

namespace yolka {

struct FileStream {
    const FileCallbacks* hooks;  // whose read, seek and tell the loader calls
    void* handle;
};

int32_t stream_read(void* buffer, int32_t size, FileStream* stream);
void stream_seek(FileStream* stream, int32_t position, int32_t mode);
int32_t stream_tell(FileStream* stream);

// The module layer's streams, through the hooks installed with module_set_file_callbacks.
// True when all five hooks are installed.
bool file_hooks_installed();
FileStream* stream_open(const char* path);
void stream_close(FileStream* stream);

}  // namespace yolka

#endif
