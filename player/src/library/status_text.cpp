#include "yolka/yolka.h"

extern "C" const char* yolka_version(void) {
    return "1.0.0";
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
            return "not an XM file";
        case YOLKA_ERROR_MEMORY:
            return "out of memory";
        case YOLKA_ERROR_ARGUMENT:
            return "invalid argument";
    }
    return "unknown status";
}
