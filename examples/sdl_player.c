/* Plays an XM song through SDL2's audio callback, which pulls the frames from libyolka.
 *
 *   sdl_player SONG.xm [SECONDS]
 *
 * The player is touched only by the callback while the device runs; the main thread waits.
 */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <yolka/yolka.h>

static SDL_atomic_t finished;

static void SDLCALL pull(void* userdata, Uint8* stream, int bytes) {
    yolka_player* player = userdata;
    const size_t frames = (size_t)bytes / 4;
    const size_t got = yolka_render_s16(player, (int16_t*)stream, frames);
    if (got < frames) {
        SDL_memset(stream + got * 4, 0, (frames - got) * 4); /* silence after the end */
        SDL_AtomicSet(&finished, 1);
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s SONG.xm [SECONDS]\n", argv[0]);
        return 2;
    }
    yolka_status status;
    yolka_player* player = yolka_load_file(argv[1], NULL, &status);
    if (player == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], yolka_load_error());
        return 1;
    }
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        yolka_free(player);
        return 1;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = YOLKA_DEFAULT_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = pull;
    want.userdata = player;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, NULL, 0);
    if (device == 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        SDL_Quit();
        yolka_free(player);
        return 1;
    }
    const Uint32 limit_ms = argc > 2 ? (Uint32)(atof(argv[2]) * 1000) : 0xFFFFFFFFu;
    const Uint32 start = SDL_GetTicks();
    SDL_PauseAudioDevice(device, 0);
    while (!SDL_AtomicGet(&finished) && SDL_GetTicks() - start < limit_ms) SDL_Delay(10);
    SDL_CloseAudioDevice(device); /* no callback runs after this */
    SDL_Quit();
    yolka_free(player);
    return 0;
}
