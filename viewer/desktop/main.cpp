// Yolka: a New Year greeting with music.
#include <allegro.h>

#include "startup.h"

int main() {
    return yolka::run_greeting();
}
END_OF_MAIN()
