/* The colour depths the page's drawing code links: the greeting draws at 16 bits, its datafile's
 * pictures come in at 24 and its fonts at 8. Allegro would link all five depths' drawing
 * functions otherwise, 33 KB more of code to read before the first frame. */
#include <allegro.h>

BEGIN_COLOR_DEPTH_LIST
COLOR_DEPTH_8
COLOR_DEPTH_16
COLOR_DEPTH_24
END_COLOR_DEPTH_LIST
