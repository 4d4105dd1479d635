/* Allegro 4.4 in WebAssembly: a Unix without assembly, drawing with the portable C renderers. */
#define ALLEGRO_UNIX
#define ALLEGRO_NO_ASM
#define ALLEGRO_USE_C
