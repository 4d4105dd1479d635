/* What emscripten's C library and a browser give Allegro: every colour depth, little endian,
 * the usual POSIX headers; no threads, no X, no sound or input devices, no loadable modules. */
#define ALLEGRO_COLOR8
#define ALLEGRO_COLOR16
#define ALLEGRO_COLOR24
#define ALLEGRO_COLOR32

#define ALLEGRO_HAVE_DIRENT_H
#define ALLEGRO_HAVE_INTTYPES_H
#define ALLEGRO_HAVE_STDINT_H
#define ALLEGRO_HAVE_SYS_STAT_H
#define ALLEGRO_HAVE_SYS_TIME_H

#define ALLEGRO_HAVE_MEMCMP
#define ALLEGRO_HAVE_MKSTEMP

#define ALLEGRO_LITTLE_ENDIAN
#define ALLEGRO_NO_ASM

#define RETSIGTYPE void
