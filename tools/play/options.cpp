/*
 * Turns the command line into an Options value, or into a message that says what is wrong with it.
 * parse_options lets getopt_long split the words, and short and long forms meet in one switch
 * because the table gives both the same letter. Numbers go through to_int and to_seconds, which
 * check the whole word and the range before they store anything. The first bad option ends the
 * parse; what is left after the options is the song list, which must not be empty.
 */
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "yolka/yolka.h"

namespace play {

// The defaults, ranges and keys here are written out by hand; they repeat the Options
// initialisers, the checks in parse_options and Player::handle_key, so a change there needs one
// here.
const char* const help_text =
    "Usage: yolka-play [OPTION]... FILE...\n"
    "Plays XM, MOD, S3M and IT modules through the sound device, one after another.\n"
    "\n"
    "  -l, --loop            start the list again after its last song\n"
    "  -r, --repeat N        play each song N more times after the first pass\n"
    "                        (-1: forever; default 0)\n"
    "  -t, --seconds N       play only the first N seconds of each song\n"
    "  -f, --rate HZ         device sample rate, 8000 to 192000 (default 44100)\n"
    "  -v, --volume PERCENT  starting volume, 0 to 400 (default 100)\n"
    "  -s, --separation PERCENT\n"
    "                        stereo separation, 0 (mono) to 200 (default 100: the song's\n"
    "                        own panning, hard left and right for MOD)\n"
    "  -g, --rules RULES     tracker (default: XM by FastTracker 2's rules) or greeting\n"
    "                        (XM by the greeting's rules)\n"
    "  -n, --no-screen       one progress line per second on standard error, even on a\n"
    "                        terminal\n"
    "  -q, --quiet           no screen and no progress output\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Keys while playing:\n"
    "  space        pause or resume          Left/Right   back/forward 5 seconds\n"
    "  Up/Down      previous/next order      p/n          previous/next song\n"
    "  +/-          volume up/down           1-9, 0       mute or unmute channel 1-10\n"
    "  </>          channel cursor           m            mute or unmute at the cursor\n"
    "  [/]          channels shown: page     q, Escape    quit\n"
    "\n"
    "Exit status: 0 when done or stopped, 1 when no sound device could be opened or no file\n"
    "played, 2 for a wrong command line.\n";

namespace {

// Accepts a word only if strtol used all of it: "44k" stops at the k and fails, and an empty word
// leaves end at text. errno is cleared first because strtol sets it on overflow but does not reset
// it on success. On failure out keeps its value.
bool to_int(const char* text, long low, long high, int& out) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
    // The cast loses nothing as long as callers pass bounds that fit an int.
    out = static_cast<int>(value);
    return true;
}

// Works like to_int for a fraction. strtod also reads "nan" and "inf"; NaN would pass both range
// comparisons, so isfinite has to turn it away. At the limit, 86400 seconds at 192000 Hz make
// 16588800000 frames, too many for 32 bits.
bool to_seconds(const char* text, double& out) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // A day is far beyond any song; it keeps frame counts well inside 64 bits at any rate.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 ||
        value > 86400) {
        return false;
    }
    out = value;
    return true;
}

// The last field is the short letter, so -r and --repeat reach the same case. A new option needs
// its letter in the getopt_long string as well, and the zero entry must stay last, since it ends
// both getopt's search and the loop in option_word.
const option long_options[] = {
    {"loop", no_argument, nullptr, 'l'},
    {"repeat", required_argument, nullptr, 'r'},
    {"seconds", required_argument, nullptr, 't'},
    {"rate", required_argument, nullptr, 'f'},
    {"volume", required_argument, nullptr, 'v'},
    {"no-screen", no_argument, nullptr, 'n'},
    {"separation", required_argument, nullptr, 's'},
    {"rules", required_argument, nullptr, 'g'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option getopt stopped at, as the user wrote it: "--name" or "-x".
std::string option_word(char** argv) {
    // getopt has already moved past a long option when it reports it, so the word is one before
    // optind.
    const std::string word = optind > 0 ? argv[optind - 1] : "";
    // Drops a value joined by an equals sign: "--speed=3" is reported as "--speed".
    const std::string name = word.substr(0, word.find('='));
    if (optopt == 0) return name;  // an unknown long option
    for (const option* o = long_options; o->name != nullptr; ++o) {
        // The letter alone cannot tell -r from --repeat, as they share it; the word itself
        // decides.
        if (o->val == optopt && name == std::string("--") + o->name) return name;
    }
    return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

Parsed parse_options(int argc, char** argv, Options& options, std::string& message) {
    // Starting from the defaults keeps a second parse free of the first one's songs and settings.
    options = Options{};
    // getopt prints nothing itself; the caller prints message.
    opterr = 0;
    optind = 0;  // resets getopt, so that the parser can run more than once
    int c;
    // The leading colon makes getopt return ':' for a missing value, so that it can be told apart
    // from an unknown option.
    while ((c = getopt_long(argc, argv, ":lr:t:f:v:s:g:nqhV", long_options, nullptr)) != -1) {
        const char* arg = optarg;
        switch (c) {
            case 'l':
                options.loop = true;
                break;
            case 'r':
                if (!to_int(arg, -1, 1000000, options.repeat)) {
                    message =
                        std::string("--repeat wants a whole number from -1 up, not '") + arg + "'";
                    return Parsed::error;
                }
                break;
            case 't':
                if (!to_seconds(arg, options.seconds)) {
                    message = std::string("--seconds wants a number of seconds above 0, not '") +
                              arg + "'";
                    return Parsed::error;
                }
                break;
            case 'f':
                // The message spells out the range, so it has to follow these two constants.
                if (!to_int(arg, YOLKA_MIN_RATE, YOLKA_MAX_RATE, options.rate)) {
                    message = std::string("--rate wants a rate from 8000 to 192000 Hz, not '") +
                              arg + "'";
                    return Parsed::error;
                }
                break;
            case 'v':
                if (!to_int(arg, 0, 400, options.volume_percent)) {
                    message =
                        std::string("--volume wants a percentage from 0 to 400, not '") + arg + "'";
                    return Parsed::error;
                }
                break;
            case 's':
                if (!to_int(arg, 0, 200, options.separation)) {
                    message = std::string("--separation wants a percentage from 0 to 200, not '") +
                              arg + "'";
                    return Parsed::error;
                }
                break;
            case 'g':
                if (std::string(arg) != "tracker" && std::string(arg) != "greeting") {
                    message = std::string("--rules wants tracker or greeting, not '") + arg + "'";
                    return Parsed::error;
                }
                options.greeting = std::string(arg) == "greeting";
                break;
            case 'n':
                options.no_screen = true;
                break;
            case 'q':
                options.quiet = true;
                break;
            case 'h':
                // Returns at once: words after -h are not checked, while a bad value before it is
                // still an error.
                return Parsed::help;
            case 'V':
                return Parsed::version;
            case ':':
                message = "option '" + option_word(argv) + "' needs a value";
                return Parsed::error;
            default:
                message = "unknown option '" + option_word(argv) + "'";
                return Parsed::error;
        }
    }
    // getopt_long normally moves file names behind the options, so songs may stand between options
    // and keep their order.
    for (int i = optind; i < argc; ++i) options.songs.emplace_back(argv[i]);
    if (options.songs.empty()) {
        message = "no file to play";
        return Parsed::error;
    }
    return Parsed::run;
}

}  // namespace play
