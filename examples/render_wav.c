/* Renders an XM song to a 16-bit stereo WAV file through libyolka.
 *
 *   render_wav SONG.xm OUT.wav [RATE]
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <yolka/yolka.h>

/* Shifts write the lowest byte first on any machine, as WAV requires. */
static void put_u32(unsigned char* at, uint32_t v) {
    at[0] = (unsigned char)v;
    at[1] = (unsigned char)(v >> 8);
    at[2] = (unsigned char)(v >> 16);
    at[3] = (unsigned char)(v >> 24);
}

/* Fills all 44 bytes of h. The RIFF size leaves out its own first 8 bytes, hence 36 plus the data:
   1000 frames give 4036 there and 4000 in the data chunk. */
static void wav_header(unsigned char* h, uint32_t frames, uint32_t rate) {
    memcpy(h, "RIFF", 4);
    put_u32(h + 4, 36 + frames * 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    /* Two 16-bit fields go out in one call, the lower half first: bytes 1, 0, 2, 0. */
    put_u32(h + 20, 1 | (2u << 16)); /* PCM, two channels */
    put_u32(h + 24, rate);
    put_u32(h + 28, rate * 4);
    put_u32(h + 32, 4 | (16u << 16)); /* 4 bytes a frame, 16 bits */
    memcpy(h + 36, "data", 4);
    put_u32(h + 40, frames * 4);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s SONG.xm OUT.wav [RATE]\n", argv[0]);
        return 2;
    }
    yolka_options options = {argc > 3 ? atoi(argv[3]) : 0, 0};
    yolka_status status;
    yolka_player* player = yolka_load_file(argv[1], &options, &status);
    if (player == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], yolka_load_error());
        return 1;
    }
    yolka_song_info info;
    yolka_get_song_info(player, &info);
    printf("\"%s\": %d channels, %lld ms at %d Hz\n", info.title, info.channels,
           (long long)info.duration_ms, info.sample_rate);

    FILE* out = fopen(argv[2], "wb");
    if (out == NULL) {
        perror(argv[2]);
        yolka_free(player);
        return 1;
    }
    unsigned char header[44];
    /* Holds the place of the header with a length of 0, since the frame count is known only after
       rendering. The rate comes from the player, not from the argument. */
    wav_header(header, 0, (uint32_t)info.sample_rate);
    fwrite(header, 1, sizeof header, out);
    /* Little-endian machines only, to stay short: the samples go out as they are. */
    int16_t buffer[2 * 4096];
    uint32_t frames = 0;
    size_t got;
    /* got counts frames of two samples, so 4096 frames fill the buffer of 8192 values and each is
       written as 4 bytes. */
    while ((got = yolka_render_s16(player, buffer, 4096)) > 0) {
        fwrite(buffer, 4, got, out);
        frames += (uint32_t)got;
    }
    wav_header(header, frames, (uint32_t)info.sample_rate);
    /* Goes back over the first 44 bytes with the final length; the samples after them stay
       untouched. */
    fseek(out, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, out);
    yolka_free(player);
    return fclose(out) == 0 ? 0 : 1;
}
