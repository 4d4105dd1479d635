/*
 * Keeps one process-wide set of file hooks and opens and closes streams through it. Each stream
 * points at that shared set rather than holding a copy, so installing other hooks also changes
 * what an open stream uses.
 */
#include "file_stream.h"

namespace yolka {
namespace {

FileCallbacks hooks{};

}  // namespace

bool file_hooks_installed() {
    // One pointer answers for all five, because the setter below stores a full set or an empty
    // one.
    return hooks.open != nullptr;
}

FileStream* stream_open(const char* path) {
    if (!file_hooks_installed()) return nullptr;  // never call a missing hook
    auto* stream = new FileStream{&hooks, nullptr};
    stream->handle = hooks.open(path);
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

}  // namespace yolka

extern "C" void module_set_file_callbacks(FileOpenHook open, FileCloseHook close, FileReadHook read,
                                          FileSeekHook seek, FileTellHook tell) {
    // The set is complete or empty, never partial.
    if (open && close && read && seek && tell)
        yolka::hooks = FileCallbacks{open, close, read, seek, tell};
    else
        yolka::hooks = FileCallbacks{};
}
