/* Compiled as C: the public header must be valid C with the same record layout as in C++. */
#include <stddef.h>

#include "player/player.h"

size_t c_sizeof_module(void) {
    return sizeof(Module);
}
size_t c_offsetof_sample_loader(void) {
    return offsetof(Module, sample_loader);
}
size_t c_sizeof_instrument(void) {
    return sizeof(Instrument);
}
size_t c_sizeof_sample(void) {
    return sizeof(Sample);
}
size_t c_sizeof_note_cell(void) {
    return sizeof(NoteCell);
}
