// Reads ProTracker MOD files (4-channel tags, the 15-sample Soundtracker form and the
// multi-channel tags) into a zeroed Module, hardened against damaged and hostile files.
#ifndef YOLKA_PLAYER_MOD_LOADER_H
#define YOLKA_PLAYER_MOD_LOADER_H

#include <cstddef>
#include <cstdint>

#include "song_records.h"

namespace yolka {

// What the file's tag (or the lack of one) says.
struct ModForm {
    int channels = 0;   // 0: not a MOD
    int samples = 31;   // 31, or 15 for the Soundtracker form
    bool flt8 = false;  // StarTrekker's 8 channels stored as pairs of 4-channel patterns
    const char* tracker = "";
};

inline constexpr size_t mod_header_bytes = 1084;

// The form a file of `file_size` bytes starting with `head` (mod_header_bytes of it, zero past
// the end) has by its tag at 1080.
ModForm mod_tagged_form(const uint8_t* head);
// The 15-sample form, only when every field of the header is plausible: tried last.
ModForm mod_soundtracker_form(const uint8_t* head, int64_t file_size);

// Loads a song of the given form. Anything but ok leaves a partly filled Module, which the caller
// releases with song_release.
LoadOutcome mod_load(Module& module, FileStream* stream, const ModForm& form,
                     SongText* text = nullptr);

// The 4-channel forms play by ProTracker's rules (VBlank timing for the 15-sample form), the
// multi-channel forms by FastTracker 2's.
extern const ModuleFormat mod_protracker_format;
extern const ModuleFormat mod_soundtracker_format;
extern const ModuleFormat mod_fasttracker_format;
// What the library plays the multi-channel forms by: FastTracker 2's own rules (formats/xm's
// ft2 table) on the PAL clock.
extern const ModuleFormat mod_ft2_format;

}  // namespace yolka

#endif
