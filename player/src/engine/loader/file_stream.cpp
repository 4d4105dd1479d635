/*
 * Forwards each read, seek and tell to the stream's hooks with its handle; a null stream reads 0
 * bytes, reports position 0 and ignores seeks.
 */
#include "file_stream.h"

namespace yolka {

int32_t stream_read(void* buffer, int32_t size, FileStream* stream) {
    if (stream == nullptr) return 0;
    return stream->hooks->read(buffer, size, stream->handle);
}

void stream_seek(FileStream* stream, int32_t position, int32_t mode) {
    if (stream == nullptr) return;
    stream->hooks->seek(stream->handle, position, mode);
}

int32_t stream_tell(FileStream* stream) {
    if (stream == nullptr) return 0;
    return stream->hooks->tell(stream->handle);
}

}  // namespace yolka
