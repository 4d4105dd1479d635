// The command line of yolka-play.
#ifndef YOLKA_PLAY_OPTIONS_H
#define YOLKA_PLAY_OPTIONS_H

#include <string>
#include <vector>

namespace play {

struct Options {
    std::vector<std::string> songs;
    bool loop = false;         // start the list again after its last song
    int repeat = 0;            // passes after the first, per song; -1 forever
    double seconds = 0;        // play only this much of each song; 0: the whole song
    int rate = 44100;          // device and render rate
    int volume_percent = 100;  // starting volume
    int separation = 100;      // stereo separation, percent
    bool greeting = false;     // XM by the greeting's rules, not FastTracker 2's
    bool quiet = false;        // no progress output at all
    bool no_screen = false;    // the progress line even on a terminal
};

enum class Parsed { run, help, version, error };

// Reads argv into `options`. On error, `message` says what was wrong.
Parsed parse_options(int argc, char** argv, Options& options, std::string& message);

extern const char* const help_text;

}  // namespace play

#endif
