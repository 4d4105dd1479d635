/* The drivers Allegro finds in WebAssembly: the system driver that draws into memory bitmaps
 * only, and no timer, keyboard or mouse. The page brings its own clock and input. */
#include "allegro.h"
#include "allegro/internal/aintern.h"

_DRIVER_INFO _system_driver_list[] = {
    {SYSTEM_NONE, &system_none, TRUE},
    {0, NULL, 0},
};

_DRIVER_INFO _timer_driver_list[] = {
    {0, NULL, 0},
};

_DRIVER_INFO _keyboard_driver_list[] = {
    {0, NULL, 0},
};

_DRIVER_INFO _mouse_driver_list[] = {
    {0, NULL, 0},
};
