// Load and duration, as a playlist or a file browser does it for every song it lists: load the
// song from memory, read its duration, free it. Times yolka, libxmp and libopenmpt on the same
// songs, the three back to back for each song in every round (so they share the machine's
// state), and prints each one's best time per song, their totals and yolka's ratio to the faster
// peer. The peers are used only through their public interfaces.
//
//   load_compare [--rounds N] SONG.xm ...
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "yolka/yolka.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of the first pass as the player reports it; -1 when it failed to load.
double yolka_duration(const std::vector<char>& bytes) {
    yolka_player* player = yolka_load_memory(bytes.data(), bytes.size(), nullptr, nullptr);
    if (player == nullptr) return -1;
    yolka_song_info info;
    yolka_get_song_info(player, &info);
    yolka_free(player);
    return static_cast<double>(info.pass_ms);
}

double xmp_duration(const std::vector<char>& bytes) {
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, bytes.data(), static_cast<long>(bytes.size())) != 0) {
        xmp_free_context(context);
        return -1;
    }
    xmp_module_info info;
    xmp_get_module_info(context, &info);
    const double ms = info.seq_data[0].duration;
    xmp_release_module(context);
    xmp_free_context(context);
    return ms;
}

double openmpt_duration(const std::vector<char>& bytes) {
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr) return -1;
    const double ms = openmpt_module_get_duration_seconds(module) * 1000.0;
    openmpt_module_destroy(module);
    return ms;
}

struct Player {
    const char* name;
    double (*load)(const std::vector<char>&);
};
constexpr Player players[] = {
    {"yolka", yolka_duration}, {"libxmp", xmp_duration}, {"libopenmpt", openmpt_duration}};
constexpr size_t player_count = std::size(players);

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(std::atoi(argv[++i]), 1);
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: %s [--rounds N] SONG.xm ...\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<char>> songs;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        songs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
    }

    // best[s][p]: the shortest time of player p on song s, in seconds; duration[s][p] in ms.
    std::vector<std::vector<double>> best(songs.size(), std::vector<double>(player_count, 1e9));
    std::vector<std::vector<double>> duration(songs.size(), std::vector<double>(player_count));
    for (int r = 0; r < rounds; ++r) {
        for (size_t s = 0; s < songs.size(); ++s) {
            for (size_t p = 0; p < player_count; ++p) {
                const auto start = Clock::now();
                duration[s][p] = players[p].load(songs[s]);
                const std::chrono::duration<double> took = Clock::now() - start;
                best[s][p] = std::min(best[s][p], took.count());
            }
        }
    }

    std::printf("%-16s %10s %10s %10s   %s\n", "song", "yolka ms", "libxmp ms", "openmpt ms",
                "first pass (s): yolka / libxmp / libopenmpt");
    double total[player_count] = {};
    for (size_t s = 0; s < songs.size(); ++s) {
        const std::string name = paths[s].substr(paths[s].find_last_of('/') + 1);
        std::printf("%-16s", name.c_str());
        for (size_t p = 0; p < player_count; ++p) {
            std::printf(" %10.3f", best[s][p] * 1000.0);
            total[p] += best[s][p];
        }
        std::printf("   %.1f / %.1f / %.1f\n", duration[s][0] / 1000.0, duration[s][1] / 1000.0,
                    duration[s][2] / 1000.0);
    }
    std::printf("%-16s %10.3f %10.3f %10.3f\n", "all", total[0] * 1000.0, total[1] * 1000.0,
                total[2] * 1000.0);
    const double faster = std::min(total[1], total[2]);
    const double ratio = total[0] / faster;
    std::printf("yolka / faster peer (%s): %.3f (target: at most 0.5) %s\n",
                total[1] <= total[2] ? "libxmp" : "libopenmpt", ratio,
                ratio <= 0.5 ? "target met" : "target missed");
    return 0;
}
