// yolka-render: renders XM, MOD, S3M and IT songs to audio files (WAV, FLAC, Ogg Vorbis, Opus,
// MP3) through the player library, one song or a collection on every core, or describes them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_file.h"
#include "song_json.h"
#include "song_list.h"
#include "song_tags.h"
#include "yolka/yolka.h"

namespace fs = std::filesystem;

using render::Song;

namespace {

// Written by hand, not built from options(): a changed option, range or default has to be changed
// here too.
constexpr const char* usage_text =
    "usage: yolka-render SONG OUT [OPTION...]\n"
    "       yolka-render SONG|FOLDER... -o DIR [OPTION...]\n"
    "       yolka-render SONG|FOLDER... --info [--rate HZ]\n"
    "       yolka-render --help | --version\n"
    "Renders XM, MOD, S3M and IT songs (known by their content) once through (at most 20\n"
    "minutes a pass), or exactly N seconds, to WAV, FLAC, Ogg Vorbis, Opus or MP3: the format\n"
    "from OUT's extension (.wav .flac .ogg .opus .mp3) or --format. OUT \"-\": WAV on standard\n"
    "output. With -o, every SONG and the songs in every FOLDER go into DIR as NAME.EXT, on\n"
    "all cores; files already there are kept. --info prints what each song is, as JSON (one\n"
    "object a line for several songs).\n"
    "  --seconds N         render exactly N seconds, playing on through the song's loops\n"
    "  --rate HZ           8000..192000 frames a second (default 44100; Opus: 48000)\n"
    "  --separation PCT    stereo separation 0 (mono) .. 200 (default 100: the song's own)\n"
    "  --repeat N          play the song N more times after the first pass (default 0)\n"
    "  --format FORMAT     wav, flac, ogg, opus or mp3 (with -o: default wav)\n"
    "  --float             WAV as 32-bit float (default 16-bit)\n"
    "  --quality Q         Ogg Vorbis quality 0..10 (default 6, about 190 kbit/s)\n"
    "  --bitrate KBPS      Opus 12..512 (default 128, variable); MP3 one of LAME's 32..320\n"
    "                      (default 192, constant)\n"
    "  --tag KEY=VALUE     set a tag (title artist album date genre tracknumber comment\n"
    "                      encoder copyright license); an empty VALUE leaves it out\n"
    "  -o, --output DIR    write the songs into DIR (made when missing)\n"
    "  --recursive         walk FOLDERs' subfolders too (their layout is kept in DIR)\n"
    "  --overwrite         replace files already in DIR\n"
    "  --jobs N            songs rendered at once (default: the number of cores)\n"
    "  --rules RULES       the rules XM plays by: tracker (FastTracker 2's, the default) or\n"
    "                      greeting (the compact rules the greeting plays its song by)\n";

constexpr int64_t longest_pass_seconds = 20 * 60;
// The WAV size fields are 32 bits wide.
constexpr uint64_t largest_wav_frames = (0xFFFFFFFFull - 36) / 4;
// Also how often a render looks at stop_signal: 4096 frames at 44100 Hz are about 93 ms of audio.
constexpr size_t chunk_frames = 4096;

// 0, or the signal that asked the run to stop; read by every worker.
std::atomic<int> stop_signal{0};
// An atomic that used a lock inside could deadlock when the signal interrupts the thread holding
// that lock.
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
// Only stores the number. The workers look at it between chunks and between songs, clean up on
// their own threads, and main() turns it into the exit code.
extern "C" void on_stop_signal(int number) {
    stop_signal = number;
}

// Returns the exit code 2, so that a caller can write `return usage();`.
int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

// The whole text has to be a number: "1.5" passes, "1.5s" and "" do not. strtod also reads "inf"
// and "nan", which isfinite refuses. errno is cleared first because strtod sets it on overflow but
// leaves an old value standing on success.
bool parse_seconds(const char* text, double& seconds) {
    errno = 0;
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(seconds) && seconds >= 0;
}

// Both bounds are allowed values. The range is checked while the value is still a long, so the
// cast to int cannot lose anything, and `out` is left alone on failure.
bool parse_int(const char* text, long low, long high, int& out) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// What applies to every song of a run.
struct Settings {
    // An empty optional means the option was not given. That lets set_once() refuse a second one,
    // and lets main() choose defaults that depend on the format, such as 48000 Hz for Opus.
    std::optional<double> seconds;
    std::optional<int> rate;
    std::optional<int> separation;
    std::optional<int> repeat;
    std::optional<int> quality;
    std::optional<int> kbps;
    // Null until --format is read; main() then falls back to OUT's extension or to WAV.
    const render::Format* format = nullptr;
    bool float_samples = false;
    // In command line order; a key given twice is in here twice.
    render::Tags tags;
    // Having a value is what makes a run write into a folder instead of to one named file.
    std::optional<std::string> output_dir;
    bool recursive = false;
    bool overwrite = false;
    bool info = false;
    std::optional<int> jobs;
    std::optional<yolka_rules> rules;
};

// One option: its name, whether it takes a value, and what it does with it (false: a wrong
// command line). Each may be given once.
struct Option {
    // --tag is the exception to giving an option once: each use appends to Settings::tags.
    const char* name;
    const char* alias;
    bool takes_value;
    // The value is null for an option that takes none.
    std::function<bool(Settings&, const char*)> apply;
};

// A second value is refused, not overwritten: "--rate 44100 --rate 48000" ends in the usage text.
template <typename T>
bool set_once(std::optional<T>& field, T value) {
    if (field.has_value()) return false;
    field = value;
    return true;
}

// Built at the first call and kept for the whole run, so the references and iterators main() takes
// from it stay valid.
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"--seconds", nullptr, true,
         [](Settings& s, const char* v) {
             double seconds = 0;
             return parse_seconds(v, seconds) && set_once(s.seconds, seconds);
         }},
        {"--rate", nullptr, true,
         [](Settings& s, const char* v) {
             int rate = 0;
             return parse_int(v, YOLKA_MIN_RATE, YOLKA_MAX_RATE, rate) && set_once(s.rate, rate);
         }},
        {"--separation", nullptr, true,
         [](Settings& s, const char* v) {
             int percent = 0;
             return parse_int(v, 0, 200, percent) && set_once(s.separation, percent);
         }},
        {"--repeat", nullptr, true,
         [](Settings& s, const char* v) {
             int count = 0;
             return parse_int(v, 0, 1000, count) && set_once(s.repeat, count);
         }},
        {"--quality", nullptr, true,
         [](Settings& s, const char* v) {
             int quality = 0;
             return parse_int(v, 0, 10, quality) && set_once(s.quality, quality);
         }},
        {"--bitrate", nullptr, true,
         [](Settings& s, const char* v) {
             int kbps = 0;
             // The range is wide enough for Opus. MP3's own list is checked in main(), since
             // --format may come after --bitrate and the format is not known yet.
             return parse_int(v, 12, 512, kbps) && set_once(s.kbps, kbps);
         }},
        {"--format", nullptr, true,
         [](Settings& s, const char* v) {
             // The pointer itself tells whether a format was given, so set_once() is not needed;
             // an unknown name leaves it null and fails.
             if (s.format != nullptr) return false;
             s.format = render::format_named(v);
             return s.format != nullptr;
         }},
        {"--float", nullptr, false,
         [](Settings& s, const char*) {
             if (s.float_samples) return false;
             s.float_samples = true;
             return true;
         }},
        {"--tag", nullptr, true,
         [](Settings& s, const char* v) {
             // Splits at the first '=', so "comment=a=b" gives the key "comment" and the value
             // "a=b".
             const char* equals = std::strchr(v, '=');
             if (equals == nullptr) return false;
             std::string key(v, equals);
             std::transform(key.begin(), key.end(), key.begin(),
                            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
             // "software" is taken as another name for "encoder"; it has to be replaced before the
             // key is looked up, as tag_keys() does not list it.
             if (key == "software") key = "encoder";
             const auto& keys = render::tag_keys();
             if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
             s.tags.emplace_back(key, equals + 1);
             return true;
         }},
        {"--output", "-o", true,
         [](Settings& s, const char* v) {
             return *v != '\0' && set_once(s.output_dir, std::string(v));
         }},
        {"--recursive", nullptr, false,
         [](Settings& s, const char*) { return !std::exchange(s.recursive, true); }},
        {"--overwrite", nullptr, false,
         [](Settings& s, const char*) { return !std::exchange(s.overwrite, true); }},
        {"--info", nullptr, false,
         [](Settings& s, const char*) { return !std::exchange(s.info, true); }},
        {"--rules", nullptr, true,
         [](Settings& s, const char* v) {
             const std::string name = v;
             if (name != "tracker" && name != "greeting") return false;
             return set_once(s.rules,
                             name == "greeting" ? YOLKA_RULES_GREETING : YOLKA_RULES_TRACKER);
         }},
        {"--jobs", "-j", true,
         [](Settings& s, const char* v) {
             int jobs = 0;
             return parse_int(v, 1, 1024, jobs) && set_once(s.jobs, jobs);
         }},
    };
    return table;
}

// The attribute lets the compiler check the arguments against the format string.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_text(const char* format, ...) {
    // vsnprintf cuts longer text at 1023 characters. Callers here pass numbers and short times,
    // never paths.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Counts the progress line shows, shared by the workers.
struct Progress {
    std::atomic<uint64_t> frames{0};    // audio rendered, at the run's rate
    std::atomic<uint64_t> expected{0};  // audio of the songs loaded so far
    // Songs whose length is already in `expected`; the time left is scaled up from these.
    std::atomic<int> loaded{0};
    // Counts kept and failed songs too, so it reaches the total when a run is not stopped.
    std::atomic<int> done{0};
};

// Lines about each song, printed in the songs' order whatever order they finish in, so that
// a run says the same on any number of jobs.
class Reporter {
  public:
    explicit Reporter(bool terminal) : terminal_(terminal) {}
    // Holds a song's lines until all songs before it are printed. If song 2 ends first it waits;
    // song 0 is printed at once; when song 1 comes, 1 and 2 go out together. A song with nothing
    // to say has to be reported as well, or next_ would stay on it and hold back the later ones.
    void finished(size_t index, std::string out, std::string err) {
        std::lock_guard lock(mutex_);
        pending_[index] = {std::move(out), std::move(err)};
        while (!pending_.empty() && pending_.begin()->first == next_) {
            // These are references into the map's entry, so the erase has to come after both texts
            // are written.
            const auto& [text, errors] = pending_.begin()->second;
            if (!errors.empty()) {
                clear_line();
                std::fputs(errors.c_str(), stderr);
            }
            if (!text.empty()) std::fputs(text.c_str(), stdout);
            pending_.erase(pending_.begin());
            ++next_;
        }
    }
    // The terminal's progress line, replaced in place.
    void show(const std::string& line) {
        // The same lock as in finished(), so a progress line never lands in the middle of a song's
        // message. The escape after the text erases what a longer earlier line left behind.
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    void end_line() {
        std::lock_guard lock(mutex_);
        if (shown_) std::fputc('\n', stderr);
        shown_ = false;
    }

  private:
    // Call with mutex_ held. It wipes the progress line so that a message starts on an empty one;
    // the next show() draws it again.
    void clear_line() {
        if (terminal_ && shown_) std::fputs("\r\033[K", stderr);
    }
    bool terminal_;
    bool shown_ = false;
    std::mutex mutex_;
    // Index of the song whose lines are printed next.
    size_t next_ = 0;
    // Finished songs waiting for an earlier one, as output and error text by index.
    std::map<size_t, std::pair<std::string, std::string>> pending_;
};

// Fractions are dropped: 3725.9 seconds give "1:02:05", and 59 give "0:59".
std::string clock_text(double seconds) {
    const auto total = static_cast<long long>(seconds);
    if (total >= 3600) {
        return format_text("%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    }
    return format_text("%lld:%02lld", total / 60, total % 60);
}

// A temporary file beside `final`, created for writing; -1 with errno on failure.
int create_temporary(const fs::path& final, fs::path& temporary) {
    // Shared by all workers, so two jobs writing the same file name still get different
    // temporaries; the process id keeps separate runs apart.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For out/song.ogg in process 4711 the first name is out/.song.ogg.part-4711-0. It lies in
        // the target's own folder so that the final rename stays on one file system.
        std::string name = ".";
        name += final.filename().string();
        name += ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        temporary = final.parent_path() / name;
#ifdef _WIN32
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
#else
        // O_EXCL makes open() fail on a name that exists instead of writing into that file.
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
#endif
        const int fd = open(temporary.string().c_str(), flags, 0666);
        // Only a name already in use is worth another try. Any other error, such as a missing
        // folder, goes back at once with errno still set for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// `why` is filled for failed songs only. `frames` stays 0 except for rendered audio; a song
// described with --info also counts as written.
struct Outcome {
    enum Kind { written, kept, failed, stopped } kind;
    std::string why;
    uint64_t frames = 0;  // written
};

class Renderer {
  public:
    // Keeps references, so the settings, encoding and progress must outlive the renderer.
    Renderer(const Settings& settings, const render::Encoding& encoding, Progress& progress)
        : settings_(settings), encoding_(encoding), progress_(progress) {}

    // Single-song runs show the time, order and row on a terminal.
    bool show_position = false;

    // Takes one song from load to finished file. All workers call it on the same Renderer, so it
    // is const and a song's state lives in locals; only the atomic counters in progress_ are
    // shared. With `json` set it fills in the description and opens no output. Otherwise it pulls
    // chunks from the player into an AudioFile, and a regular file gets its real name only once it
    // is complete.
    Outcome render(const Song& song, std::string* json) const {
        if (!song.failure.empty()) return {Outcome::failed, song.failure};
        const bool to_stdout = song.output == "-";
        const std::string target =
            to_stdout ? "to standard output" : song.output.string();  // for messages
        // This form of status() does not throw on a target that cannot be looked at. The empty
        // status used for standard output counts as not existing.
        std::error_code unknown;
        const fs::file_status there =
            to_stdout ? fs::file_status{} : fs::status(song.output, unknown);
        // --info writes no file, so what lies at the output path does not matter to it.
        if (json == nullptr && fs::exists(there)) {
            if (fs::is_directory(there)) {
                return {Outcome::failed, "cannot write " + target + ": Is a directory"};
            }
            // Decided before the song is loaded, so running again over a mostly finished
            // collection costs little. Only -o keeps files: a single OUT named on the command line
            // is replaced.
            if (!settings_.overwrite && settings_.output_dir) return {Outcome::kept, ""};
        }
        // A device or a pipe is written as it is, never replaced by a file.
        const bool stream = to_stdout || (fs::exists(there) && !fs::is_regular_file(there));
        const bool fixed = settings_.seconds.has_value();
        const int repeat = settings_.repeat.value_or(0);
        // With --seconds the song must not end by itself: it gets -1 in place of a repeat count,
        // and the frame count below ends the render. --repeat then has no effect.
        const yolka_options options{encoding_.rate, fixed ? -1 : repeat};
        yolka_status status = YOLKA_OK;
        yolka_player* player = yolka_load_file(song.path.string().c_str(), &options, &status);
        if (player == nullptr) return {Outcome::failed, render::load_failure(song.path, status)};
        // Frees the player on every return below; it is a plain C handle.
        struct Free {
            yolka_player* player;
            ~Free() { yolka_free(player); }
        } owner{player};
        if (settings_.separation) yolka_set_stereo_separation(player, *settings_.separation);
        // Set before the song's info, the length measurement and the rendering, so that all of
        // them work with the same rules.
        if (settings_.rules && yolka_set_replay_rules(player, *settings_.rules) != YOLKA_OK) {
            return {Outcome::failed, "cannot load " + song.path.string() + ": " +
                                         yolka_status_text(YOLKA_ERROR_MEMORY)};
        }
        if (json != nullptr) {
            // With several songs each description carries its path, so that a reader can tell the
            // lines apart.
            const std::string path = song.path.string();
            *json = render::info_json(
                player, settings_.output_dir || song.found || lines_ ? &path : nullptr);
            return {Outcome::written, ""};
        }

        // 64 bits are needed: 1200 seconds at 192000 Hz with --repeat 1000 make 230,630,400,000
        // frames.
        const uint64_t rate = static_cast<uint64_t>(encoding_.rate);
        // Exact with --seconds: 1.5 at 44100 Hz gives 66150 frames. Otherwise it is only a
        // ceiling, 52,920,000 frames for one pass at that rate, and the loop below ends earlier
        // when the song does.
        uint64_t frames = fixed ? static_cast<uint64_t>(std::floor(*settings_.seconds * rate))
                                : static_cast<uint64_t>(longest_pass_seconds) * rate *
                                      static_cast<uint64_t>(repeat + 1);
        yolka_song_info info;
        yolka_get_song_info(player, &info);
        if (stream && !fixed) {
            // The length goes in the header first, so that the file can be a pipe.
            yolka_position end;
            // Seeking as far as possible lands at the song's end, where the position's frame is
            // the length.
            yolka_seek_ms(player, INT64_MAX);
            yolka_get_position(player, &end);
            frames = std::min<uint64_t>(frames, static_cast<uint64_t>(end.frame));
            // Without going back, rendering would begin at the end of the song.
            yolka_seek_ms(player, 0);
        }
        // Only feeds the progress estimate. A song of 125000 ms at 44100 Hz counts as 5,512,500
        // frames; a negative duration has no end to count to, so the ceiling is used.
        const uint64_t expected =
            fixed || info.duration_ms < 0
                ? frames
                : std::min<uint64_t>(frames, static_cast<uint64_t>(info.duration_ms) * rate / 1000);
        // The length is added before the song is counted. The progress thread reads the two in the
        // opposite order, so a song it counts always has its length included.
        progress_.expected += expected;
        ++progress_.loaded;

        std::string why;
        std::unique_ptr<render::AudioFile> file;
        fs::path temporary;
        // Closes a named device or pipe. It stays null for standard output, which must not be
        // closed here.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> device(nullptr, std::fclose);
        if (stream) {
            if (!to_stdout) device.reset(std::fopen(target.c_str(), "wb"));
            if (!to_stdout && device == nullptr) {
                return {Outcome::failed, "cannot write " + target + ": " + std::strerror(errno)};
            }
            file = render::open_audio_stream(to_stdout ? stdout : device.get(), encoding_, frames,
                                             why);
            if (file == nullptr) return {Outcome::failed, "cannot write " + target + ": " + why};
        } else {
            std::error_code error;
            // Made for each song, because --recursive keeps the subfolders' layout. Two workers
            // may make the same folder at once: one that already exists is no error.
            if (settings_.output_dir && !song.output.parent_path().empty()) {
                fs::create_directories(song.output.parent_path(), error);
            }
            const int fd = error ? -1 : create_temporary(song.output, temporary);
            if (fd < 0) {
                // Either the folder or the file failed, and each leaves its reason in a different
                // place.
                const std::string reason = error ? error.message() : std::strerror(errno);
                return {Outcome::failed, "cannot write " + song.output.string() + ": " + reason};
            }
            const std::string stem = render::song_stem(song.path);
            // The descriptor now belongs to the audio file, so it is not closed here; on failure
            // only the temporary's name is left to remove.
            file = render::open_audio_file(fd, encoding_,
                                           render::song_tags(player, stem, settings_.tags), why);
            if (file == nullptr) {
                fs::remove(temporary, error);
                return {Outcome::failed, "cannot write " + song.output.string() + ": " + why};
            }
        }

        // The lossy encoders take the mix before it is rounded to 16 bits.
        const bool floats = encoding_.float_samples || encoding_.format->lossy;
        // Only the buffer in use gets memory: 4096 stereo frames are 8192 samples.
        std::vector<int16_t> shorts(floats ? 0 : chunk_frames * 2);
        std::vector<float> reals(floats ? chunk_frames * 2 : 0);
        bool ok = true;
        uint64_t written = 0;
        uint64_t shown_second = 0;
        // Ends on a failed write, at the wanted length, on a stop signal, or, by the break below,
        // at the song's end.
        while (ok && written < frames && stop_signal == 0) {
            // The last chunk takes only what is left: 66150 frames are 16 chunks of 4096 and one
            // of 614.
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(frames - written, chunk_frames));
            const size_t got = floats ? yolka_render_f32(player, reals.data(), want)
                                      : yolka_render_s16(player, shorts.data(), want);
            if (got > 0)
                ok = floats ? file->write(reals.data(), got) : file->write(shorts.data(), got);
            written += got;
            progress_.frames += got;
            // The player gives fewer frames than asked only when the song is over.
            if (got < want) break;
            // Once for each second of audio, not for each chunk.
            if (show_position && written / rate != shown_second) {
                shown_second = written / rate;
                yolka_position at;
                yolka_get_position(player, &at);
                std::fprintf(stderr, "\r%7.1f s  order %3d  row %3d",
                             static_cast<double>(written) / rate, at.order, at.row);
            }
        }
        // Less than a second of audio never showed a position, so there is no line to end.
        if (show_position && written >= rate) std::fputc('\n', stderr);
        // Looked at before finish(), so a stopped song leaves no file that seems complete, even
        // when the signal came during its last chunk.
        if (stop_signal != 0) {
            // Closes the file before its name is removed; Windows does not delete a file that is
            // open this way.
            file.reset();
            std::error_code error;
            if (!temporary.empty()) fs::remove(temporary, error);
            return {Outcome::stopped, ""};
        }
        // finish() stands on the left so that it runs even after a failed write: it closes the
        // file and fills in the reason.
        ok = file->finish(why) && ok;
        if (ok && !stream) {
            std::error_code error;
            // Until here an older file at the target is untouched; the rename puts the complete
            // new one in its place.
            fs::rename(temporary, song.output, error);
            if (error) why = error.message();
            ok = !error;
        }
        if (!ok) {
            std::error_code error;
            // Empty for a stream, so a device or pipe is never deleted.
            if (!temporary.empty()) fs::remove(temporary, error);
            return {Outcome::failed, "cannot write " + target + ": " + why};
        }
        return {Outcome::written, "", written};
    }

    bool lines_ = false;  // --info as JSON lines

  private:
    const Settings& settings_;
    const render::Encoding& encoding_;
    Progress& progress_;
};

}  // namespace

// Reads the command line into Settings, settles the format, checks the whole encoding before any
// song is loaded, then lets the workers render from one shared list. Exit codes: 0 when all went
// well, 1 when a song or the output failed, 2 for a wrong command line, and 128 plus the signal's
// number when stopped.
int main(int argc, char** argv) {
    Settings settings;
    std::vector<std::string> names;
    // A pass of its own, so --help and --version win wherever they stand, even behind a wrong
    // option.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage_text, stdout);
            // Flushing here shows whether the text could really be written, to a full disk for
            // example.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--version") {
            std::printf("yolka-render %s\n", yolka_version());
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is a name, standard output, and not an option.
        if (arg == "-" || arg.empty() || arg[0] != '-') {
            names.push_back(arg);
            continue;
        }
        const auto& table = options();
        const auto option = std::find_if(table.begin(), table.end(), [&](const Option& o) {
            return arg == o.name || (o.alias != nullptr && arg == o.alias);
        });
        if (option == table.end()) return usage();
        const char* value = nullptr;
        if (option->takes_value) {
            if (i + 1 >= argc) return usage();
            // The next argument is the value whatever it looks like: "--seconds -5" reaches
            // parse_seconds(), which refuses it.
            value = argv[++i];
        }
        if (!option->apply(settings, value)) return usage();
    }

    // One song to one file (or standard output), or songs into a folder, or their descriptions.
    const bool single = !settings.info && !settings.output_dir;
    // A single run needs exactly two names, SONG and OUT; the other modes take one or more songs
    // or folders.
    if (names.empty() || (single && names.size() != 2)) return usage();
    if (settings.info && (settings.output_dir || settings.seconds)) return usage();
    const render::Format* format = settings.format;
    if (single && format == nullptr) {
        // No extension (standard output, /dev/null, a pipe): WAV, as ever.
        const std::string extension = fs::path(names[1]).extension().string();
        // An explicit --format has already won by now. "out.xyz" finds nothing and is refused,
        // since guessing WAV would write a file whose name is wrong.
        format = names[1] == "-" || extension.empty() ? render::format_named("wav")
                                                      : render::format_of_extension(extension);
        if (format == nullptr) {
            std::fprintf(stderr,
                         "yolka-render: %s: the extension names no format we write (.wav .flac "
                         ".ogg .opus .mp3); give --format\n",
                         names[1].c_str());
            return 2;
        }
    }
    // Reached without a format by -o and --info.
    if (format == nullptr) format = render::format_named("wav");

    render::Encoding encoding;
    encoding.format = format;
    encoding.rate = settings.rate.value_or(
        format->container == render::Container::opus ? 48000 : YOLKA_DEFAULT_RATE);
    encoding.float_samples = settings.float_samples;
    encoding.quality = settings.quality.value_or(render::default_vorbis_quality);
    encoding.kbps = settings.kbps.value_or(0);
    if (!settings.info) {
        // An option the chosen format cannot use is refused, so that nobody takes it to have had
        // an effect. The first misfit found is the one reported.
        const char* misfit = nullptr;
        if (settings.float_samples && format->container != render::Container::wav) {
            misfit = "--float is for WAV";
        } else if (settings.quality && format->container != render::Container::vorbis) {
            misfit = "--quality is for Ogg Vorbis";
        } else if (settings.kbps && format->container != render::Container::opus &&
                   format->container != render::Container::mp3) {
            misfit = "--bitrate is for Opus and MP3";
        } else if (settings.kbps && format->container == render::Container::mp3) {
            // parse_int() let 12..512 through, so a rate such as 100 is caught here.
            const int rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
            if (std::find(std::begin(rates), std::end(rates), *settings.kbps) == std::end(rates)) {
                misfit = "MP3's bit rates: 32 40 48 56 64 80 96 112 128 160 192 224 256 320";
            }
        }
        if (misfit != nullptr) {
            std::fprintf(stderr, "yolka-render: %s\n", misfit);
            return 2;
        }
        // Asked once before the songs are collected, so an impossible rate gives one message and
        // not one for each song.
        const std::string cannot = render::check_encoding(encoding);
        if (!cannot.empty()) {
            std::fprintf(stderr, "yolka-render: %s\n", cannot.c_str());
            return 2;
        }
        if (settings.seconds) {
            // Compared as a double, before render() converts the length to an integer, where a
            // huge value would not fit. The limit is 1,073,741,814 frames, about 24347 seconds at
            // 44100 Hz, and holds for every format.
            const double exact = std::floor(*settings.seconds * encoding.rate);
            if (exact > static_cast<double>(largest_wav_frames)) return usage();
        }
    }
    if (settings.output_dir) {
        std::error_code error;
        // A missing folder is fine: render() makes it when the first song is written.
        if (fs::exists(*settings.output_dir, error) && !fs::is_directory(*settings.output_dir)) {
            std::fprintf(stderr, "yolka-render: %s is not a folder\n",
                         settings.output_dir->c_str());
            return 2;
        }
    }

    std::vector<Song> songs;
    if (single) {
        songs.push_back({names[0], names[1], false, {}});
    } else {
        songs = render::collect(names, settings.recursive, settings.output_dir, *format);
    }

    // Set before any thread starts, so that an interrupted render can still remove its temporary
    // file.
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    // Progress goes to standard error, as standard output may carry audio or JSON.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    Progress progress;
    Renderer renderer(settings, encoding, progress);
    renderer.show_position = single && terminal;
    renderer.lines_ = songs.size() > 1;
    Reporter reporter(terminal);
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};

    auto work = [&] {
        // next++ hands each index to one thread only. The counter runs past the end when the songs
        // are used up, once for each worker, which does no harm.
        for (size_t i = next++; i < songs.size() && stop_signal == 0; i = next++) {
            const Song& song = songs[i];
            std::string json;
            const Outcome outcome = renderer.render(song, settings.info ? &json : nullptr);
            std::string err;
            if (outcome.kind == Outcome::failed) {
                ++failures;
                err = "yolka-render: " + outcome.why + "\n";
            } else if (outcome.kind == Outcome::kept && !single) {
                err =
                    "kept " + song.output.string() + " (already there; --overwrite replaces it)\n";
            } else if (outcome.kind == Outcome::written && !single && !settings.info && !terminal) {
                // Only for logs and pipes: on a terminal the progress line takes the place of one
                // line per song.
                err = song.path.string() + " -> " + song.output.string() + " (" +
                      clock_text(static_cast<double>(outcome.frames) / encoding.rate) + ")\n";
            }
            ++progress.done;
            reporter.finished(i, std::move(json), std::move(err));
        }
    };
    // Never more jobs than songs: 3 songs on 8 cores get 3. hardware_concurrency() may return 0
    // when it cannot tell, hence the minimum of 1.
    const int jobs =
        single ? 1
               : std::min<int>(
                     static_cast<int>(songs.size()),
                     settings.jobs.value_or(std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    // Starts at 1 because the main thread works too: 4 jobs are 3 threads and this one.
    for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
    std::thread shower;
    std::atomic<bool> finished{false};
    if (terminal && !single && !settings.info) {
        shower = std::thread([&] {
            const auto start = std::chrono::steady_clock::now();
            for (bool last = false; !last;) {
                // Read at the top of the round, so that after the work ends one more line is drawn
                // with the final counts and no time left.
                last = finished;
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const double audio = static_cast<double>(progress.frames) / encoding.rate;
                // If 2 of 10 songs are loaded and make 360 seconds, the whole run is taken as 360
                // * 10 / 2 = 1800 seconds.
                const int loaded = progress.loaded;
                // Songs not loaded yet are taken to be as long as the ones that were.
                const double expected =
                    loaded == 0 ? 0
                                : static_cast<double>(progress.expected) / encoding.rate *
                                      static_cast<double>(songs.size()) / loaded;
                std::string line = format_text("%d/%llu songs  %s of audio", progress.done.load(),
                                               static_cast<unsigned long long>(songs.size()),
                                               clock_text(audio).c_str());
                // Waits for some audio and time to have passed: the speed would jump about at
                // first, and the time left is divided by it.
                if (elapsed > 0.2 && audio > 0) {
                    const double speed = audio / elapsed;
                    line += format_text("  %.0f\u00d7 real time", speed);
                    if (!last) {
                        // With 600 of 1800 seconds done in 5, the speed is 120 and 1200 / 120
                        // leaves "0:10". The estimate can fall below what is already rendered, so
                        // it is held at 0.
                        line += "  about " + clock_text(std::max(0.0, expected - audio) / speed) +
                                " left";
                    }
                }
                reporter.show(line);
                // Five naps of 40 ms redraw the line about five times a second, yet the end of the
                // work is noticed within one nap.
                for (int k = 0; k < 5 && !finished && !last; ++k) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(40));
                }
            }
        });
    }
    work();
    for (std::thread& worker : workers) worker.join();
    // Set only after the workers are joined, so the last line shows their final counts.
    finished = true;
    if (shower.joinable()) {
        // Joined before the line is ended, or another draw could follow the newline.
        shower.join();
        reporter.end_line();
    }
    // With --info the text on standard output is the result, so failing to write it fails the run.
    if (std::fflush(stdout) != 0 && settings.info) return 1;
    if (stop_signal != 0) {
        std::fprintf(stderr, "yolka-render: stopped\n");
        // The shell's convention: SIGINT, number 2, gives 130.
        return 128 + stop_signal.load();
    }
    // One failed song is enough for 1, though the others were still rendered; kept files are no
    // failure.
    return failures > 0 ? 1 : 0;
}
