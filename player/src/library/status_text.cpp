/*
 * Turns the version macros and status codes into static strings that callers never free; a status
 * outside the listed ones still gets a text, not null.
 */
#include "yolka/yolka.h"

#define YOLKA_TEXT(number) #number
// The extra macro level expands each argument before # quotes it: with a major of 1, YOLKA_TEXT
// alone would yield the macro's name, not "1".
#define YOLKA_VERSION_TEXT(major, minor, patch) \
    YOLKA_TEXT(major) "." YOLKA_TEXT(minor) "." YOLKA_TEXT(patch)

extern "C" const char* yolka_version(void) {
    return YOLKA_VERSION_TEXT(YOLKA_VERSION_MAJOR, YOLKA_VERSION_MINOR, YOLKA_VERSION_PATCH);
}

extern "C" const char* yolka_status_text(yolka_status status) {
    switch (status) {
        case YOLKA_OK:
            return "success";
        case YOLKA_ERROR_OPEN:
            return "cannot open the file";
        case YOLKA_ERROR_READ:
            return "cannot read the file";
        case YOLKA_ERROR_FORMAT:
            return "not an XM, MOD, S3M or IT song";
        case YOLKA_ERROR_MEMORY:
            return "out of memory";
        case YOLKA_ERROR_ARGUMENT:
            return "invalid argument";
        case YOLKA_ERROR_UNREADABLE:
            return "an XM, MOD, S3M or IT song the player cannot read";
    }
    return "unknown status";
}
