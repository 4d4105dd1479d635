/*
 * Keeps one set of file callbacks for the whole program and passes each stream operation on to it.
 * A stream is a small heap object around the handle the open hook returned: stream_open creates it
 * and stream_close frees it, so the hooks must be set before the first open.
 */
#include "file_stream.h"

namespace yolka {
namespace {

FileCallbacks hooks{};

}  // namespace

bool file_hooks_installed() {
    // Testing one hook is enough, because module_set_file_callbacks stores either all five or
    // none.
    return hooks.open != nullptr;
}

FileStream* stream_open(const char* path) {
    if (!file_hooks_installed()) return nullptr;  // never call a missing hook
    auto* stream = new FileStream{};
    stream->handle = hooks.open(path);
    // A failed open frees the wrapper here, so the caller gets null and has nothing to close.
    if (stream->handle == nullptr) {
        delete stream;
        return nullptr;
    }
    return stream;
}

void stream_close(FileStream* stream) {
    if (stream == nullptr) return;
    if (file_hooks_installed()) hooks.close(stream->handle);
    delete stream;
}

int32_t stream_read(void* buffer, int32_t size, FileStream* stream) {
    if (stream == nullptr) return 0;
    return hooks.read(buffer, size, stream->handle);
}

void stream_seek(FileStream* stream, int32_t position, int32_t mode) {
    if (stream == nullptr) return;
    hooks.seek(stream->handle, position, mode);
}

int32_t stream_tell(FileStream* stream) {
    if (stream == nullptr) return 0;
    return hooks.tell(stream->handle);
}

}  // namespace yolka

extern "C" void module_set_file_callbacks(FileOpenHook open, FileCloseHook close, FileReadHook read,
                                          FileSeekHook seek, FileTellHook tell) {
    // The set is complete or empty, never partial.
    if (open && close && read && seek && tell)
        yolka::hooks = FileCallbacks{open, close, read, seek, tell};
    else
        yolka::hooks = FileCallbacks{};
}
