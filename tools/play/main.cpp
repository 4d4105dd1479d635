// yolka-play: plays XM songs through the sound device, with a screen on a terminal.
#include <alsa/asoundlib.h>
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_output.h"
#include "options.h"
#include "screen.h"
#include "song_view.h"
#include "terminal_guard.h"
#include "text.h"
#include "yolka/yolka.h"

namespace {

using namespace play;
using Clock = std::chrono::steady_clock;

constexpr auto frame_time = std::chrono::milliseconds(40);  // 25 screens a second
// The help text promises 5 seconds for Left and Right, so the two change together.
constexpr int seek_step_ms = 5000;
constexpr int volume_step = 10;

// SDL reaches ALSA, which prints its own complaints about missing cards; the message SDL gives
// says the same in one line.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// How play() tells run() where to go next: previous moves the list index by -1, next by +1, and
// quit leaves the loop. A song that reaches its end by itself also gives next.
enum class Step { next, previous, quit };

// Walks the song list and drives one song at a time. run() loads a song and gathers its facts;
// play() hands it to the audio output and loops over keys and frames until the song ends or a key
// ends it; run() then takes it back and frees it. While the output holds the song, calls into it
// go through audio_.locked(), because the sound side uses the same object. The volume and the kept
// messages outlast a song; mutes and the cursor do not.
class Player {
  public:
    // The player keeps references, so options and audio must outlive it; main declares both before
    // it.
    Player(const Options& options, AudioOutput& audio, Screen* screen)
        : options_(options), audio_(audio), screen_(screen), volume_(options.volume_percent) {}

    // Plays the list; the exit status.
    int run();

  private:
    // Returns with the song still in the output; run() has to swap it out before freeing it.
    Step play(yolka_player* song, SongFacts& facts);
    // True when the key ends this song, with the reason in step; otherwise step is left untouched.
    bool handle_key(int key, yolka_player* song, const SongFacts& facts, Step& step);
    void toggle_mute(yolka_player* song, const SongFacts& facts, int channel);
    void seek_by(yolka_player* song, int64_t delta_ms);
    void seek_order(yolka_player* song, const SongFacts& facts, int direction);
    void report(const std::string& message);

    const Options& options_;
    AudioOutput& audio_;
    Screen* screen_;  // null without a screen
    int volume_;
    uint64_t muted_ = 0;                 // bit per channel of the song playing
    int cursor_ = 0;                     // the channel m mutes or unmutes
    std::vector<std::string> messages_;  // shown again once the screen is gone
};

// While curses owns the terminal, a line on stderr would spoil the picture, so messages go to the
// screen and are kept for run() to print after it stops. Without an active screen they are printed
// at once and not kept, so none comes out twice.
void Player::report(const std::string& message) {
    if (screen_ != nullptr && screen_->active()) {
        screen_->set_message(message);
        // Going round a list again repeats its reports; keep each once.
        if (std::find(messages_.begin(), messages_.end(), message) == messages_.end()) {
            messages_.push_back(message);
        }
    } else {
        std::fprintf(stderr, "yolka-play: %s\n", message.c_str());
    }
}

// index moves by direction, which remembers how the user last moved: after p, a file that does not
// load is skipped backwards too. With loop and 3 songs, index 3 wraps to 0 and -1 wraps to 2.
int Player::run() {
    const int count = static_cast<int>(options_.songs.size());
    int index = 0;
    int direction = 1;
    bool played_any = false;
    int failures_in_a_row = 0;
    while (!stop_requested()) {
        if (index >= count || index < 0) {
            if (!options_.loop) break;
            index = index < 0 ? count - 1 : 0;
        }
        // Every file failed, one after another: nothing will play.
        if (failures_in_a_row >= count) break;
        const std::string& path = options_.songs[static_cast<size_t>(index)];
        yolka_options load{options_.rate, options_.repeat};
        yolka_status status = YOLKA_OK;
        yolka_player* song = yolka_load_file(path.c_str(), &load, &status);
        if (song == nullptr) {
            report("skipped " + file_text(path) + ": " + yolka_load_error());
            ++failures_in_a_row;
            index += direction;
            if (index < 0 && !options_.loop) index = 0, direction = 1;
            continue;
        }
        failures_in_a_row = 0;
        played_any = true;
        yolka_song_info info{};
        yolka_get_song_info(song, &info);
        SongFacts facts;
        facts.file = file_text(path);
        // The engine's text pointers may be null, and a std::string must not be built from null;
        // missing text becomes empty.
        facts.title = song_text(info.title != nullptr ? info.title : "");
        facts.tracker = song_text(info.tracker != nullptr ? info.tracker : "");
        const char* format = yolka_song_format(song);
        facts.format = format != nullptr ? format : "";
        facts.index = index;
        facts.count = count;
        // Channel arrays such as the one in Screen::draw_channel_meters hold max_channels entries,
        // so the count is capped here.
        facts.channels = std::min(info.channels, max_channels);
        facts.orders = info.orders;
        facts.patterns = info.patterns;
        facts.instruments = info.instruments;
        for (int i = 0; i < info.instruments; ++i) {
            const char* name = yolka_instrument_name(song, i);
            facts.instrument_names.push_back(song_text(name != nullptr ? name : ""));
        }
        facts.duration_ms = info.duration_ms;
        if (options_.seconds > 0) {
            // This limit is for display; play() works out its own in frames. With -t 2.5 it is
            // 2500 ms here and, at 44100 Hz, frame 110250 there.
            facts.end_ms = static_cast<int64_t>(std::floor(options_.seconds * 1000));
            // A negative duration is no length at all and must not win the minimum.
            if (facts.duration_ms >= 0) facts.end_ms = std::min(facts.end_ms, facts.duration_ms);
        }
        if (screen_ == nullptr && !options_.quiet) {
            const std::string title =
                facts.title.empty() ? std::string("untitled") : "\"" + facts.title + "\"";
            std::fprintf(stderr, "Playing %s: %s, %s, %d channels, %s\n", facts.file.c_str(),
                         title.c_str(), facts.tracker.c_str(), facts.channels,
                         clock_text(facts.duration_ms).c_str());
        }
        const Step step = play(song, facts);
        // swap_song gives back the song it held. Putting null in its place first means the output
        // has let go of the pointer before the song is freed.
        yolka_free(audio_.swap_song(nullptr, -1));
        if (step == Step::quit) break;
        direction = step == Step::previous ? -1 : 1;
        index += direction;
        // Going back from the first song without loop plays it again: 0 - 1 = -1 is put back to 0.
        // Left at -1, the check at the top of the loop would end the run.
        if (index < 0 && !options_.loop) index = 0, direction = 1;
    }
    // The terminal has to be restored before the kept messages are printed, or they would land on
    // the curses screen.
    if (screen_ != nullptr) screen_->stop();
    forget_terminal();
    for (const std::string& message : messages_) {
        std::fprintf(stderr, "yolka-play: %s\n", message.c_str());
    }
    return played_any || stop_requested() ? 0 : 1;
}

Step Player::play(yolka_player* song, SongFacts& facts) {
    // The volume carries over from song to song; mutes belong to one song's channels.
    muted_ = 0;
    cursor_ = 0;
    // These setters need no lock, as the output does not get the song until swap_song below.
    yolka_set_gain(song, static_cast<float>(volume_) / 100.0f);
    yolka_set_stereo_separation(song, options_.separation);
    if (options_.greeting) yolka_set_replay_rules(song, YOLKA_RULES_GREETING);
    const int64_t end_frame =
        options_.seconds > 0 ? static_cast<int64_t>(std::floor(options_.seconds * options_.rate))
                             : -1;
    // run() swaps in null after each song, so the output is empty here and the returned pointer
    // can be dropped.
    audio_.swap_song(song, end_frame);
    PatternCells pattern;
    Moment moment;
    auto next_frame = Clock::now();
    auto next_line = Clock::now() + std::chrono::seconds(1);
    Step step = Step::next;
    while (!stop_requested()) {
        if (screen_ != nullptr) {
            // Waiting for a key doubles as the wait for the next frame. An overdue frame gives a
            // negative wait, which is raised to 0 so that the keyboard is polled once without
            // blocking.
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next_frame - Clock::now());
            const int key = screen_->read_key(static_cast<int>(std::max<int64_t>(wait.count(), 0)));
            if (key != ERR) {
                if (handle_key(key, song, facts, step)) return step;
                continue;  // several keys may wait; take them all before drawing
            }
        } else {
            std::this_thread::sleep_until(next_frame);
        }
        next_frame += frame_time;
        // After a stall, start again from now instead of drawing the missed frames in a burst.
        if (next_frame < Clock::now()) next_frame = Clock::now() + frame_time;
        if (audio_.finished()) return Step::next;

        // Copy what the frame needs and release the lock before drawing, so that a slow terminal
        // does not hold it.
        audio_.locked([&] {
            yolka_get_position(song, &moment.position);
            if (screen_ != nullptr) {
                read_levels(song, facts.channels, moment);
                // Moving to another row needs just the position; the cells are read again when the
                // pattern number changes.
                if (moment.position.pattern != pattern.pattern) {
                    read_pattern(song, moment.position.pattern, facts.channels, pattern);
                }
            }
        });
        moment.volume_percent = volume_;
        moment.muted = muted_;
        moment.cursor = cursor_;
        moment.paused = audio_.paused();
        audio_.take_peaks(moment.peak_left, moment.peak_right);
        if (screen_ != nullptr) {
            screen_->show(facts, moment, pattern);
        } else if (!options_.quiet && Clock::now() >= next_line) {
            std::fprintf(stderr, "%s\n", progress_line(facts, moment).c_str());
            // Counting from the old deadline, not from now, keeps the lateness of one line from
            // adding to the next.
            next_line += std::chrono::seconds(1);
        }
    }
    return Step::quit;
}

bool Player::handle_key(int key, yolka_player* song, const SongFacts& facts, Step& step) {
    switch (key) {
        case 'q':
        case 'Q':
        case 27:  // Escape
            step = Step::quit;
            return true;
        case 'n':
        case 'N':
            step = Step::next;
            return true;
        case 'p':
        case 'P':
            step = Step::previous;
            return true;
        case ' ':
            audio_.set_paused(!audio_.paused());
            break;
        case KEY_RIGHT:
            seek_by(song, seek_step_ms);
            break;
        case KEY_LEFT:
            seek_by(song, -seek_step_ms);
            break;
        case KEY_DOWN:
            seek_order(song, facts, 1);
            break;
        case KEY_UP:
            seek_order(song, facts, -1);
            break;
        case '<':
        case ',':
        case '>':
        case '.':
            // The digits reach the first ten channels; the cursor, every one.
            cursor_ = std::clamp(cursor_ + (key == '<' || key == ',' ? -1 : 1), 0,
                                 std::max(std::min(facts.channels, 64) - 1, 0));
            // The channel may be out of view; the screen scrolls to it at the next draw.
            if (screen_ != nullptr) screen_->show_channel(cursor_);
            break;
        case 'm':
        case 'M':
            toggle_mute(song, facts, cursor_);
            break;
        case '[':
        case ']':
            if (screen_ != nullptr) screen_->scroll_channels(key == ']' ? 1 : -1);
            break;
        case '+':
        case '=':
        case '-':
        case '_': {
            const bool up = key == '+' || key == '=';
            volume_ = std::clamp(volume_ + (up ? volume_step : -volume_step), 0, 400);
            audio_.locked([&] { yolka_set_gain(song, static_cast<float>(volume_) / 100.0f); });
            break;
        }
        // A window resize also arrives here as a key and needs no action: show() compares the
        // sizes itself.
        default:
            // '1' is channel 0 and '9' is channel 8, so '0' serves as the tenth, channel 9.
            if (key >= '0' && key <= '9') toggle_mute(song, facts, key == '0' ? 9 : key - '1');
            break;
    }
    return false;
}

void Player::toggle_mute(yolka_player* song, const SongFacts& facts, int channel) {
    // A digit may name a channel the song lacks. Shifting a 64-bit value by 64 or more is
    // undefined, hence the second bound.
    if (channel < 0 || channel >= facts.channels || channel >= 64) return;
    // With channel 0 muted, toggling channel 2 turns binary 001 into 101; the new bit is then
    // passed on as the mute flag.
    muted_ ^= uint64_t{1} << channel;
    audio_.locked([&] { yolka_set_channel_mute(song, channel, (muted_ >> channel) & 1); });
}

void Player::seek_by(yolka_player* song, int64_t delta_ms) {
    yolka_status status = YOLKA_OK;
    // Reading, seeking and moved_to share one lock, so the position cannot move between them. It
    // is read again after the seek because the output needs the frame actually reached.
    audio_.locked([&] {
        yolka_position position{};
        yolka_get_position(song, &position);
        // Five seconds back from 3000 ms gives -2000, which becomes 0, the start.
        status = yolka_seek_ms(song, std::max<int64_t>(position.time_ms + delta_ms, 0));
        yolka_get_position(song, &position);
        audio_.moved_to(position.frame);
    });
    if (status != YOLKA_OK) report(std::string("seek failed: ") + yolka_status_text(status));
}

// From order 5 going back, orders 4 to 0 are tried in turn, then -1, which stands for row 0 of
// order 5 itself. Going forward, nothing changes when no later order can be sought to.
void Player::seek_order(yolka_player* song, const SongFacts& facts, int direction) {
    audio_.locked([&] {
        yolka_position position{};
        yolka_get_position(song, &position);
        // Orders the song skips cannot be sought to: go on to the next one it plays. Back from
        // the first order played, go to its start.
        for (int order = position.order + direction; order >= -1 && order < facts.orders;
             order += direction) {
            const int target = order < 0 ? position.order : order;
            if (yolka_seek_order_row(song, target, 0) == YOLKA_OK) {
                yolka_get_position(song, &position);
                audio_.moved_to(position.frame);
                return;
            }
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Curses relies on the locale to write text beyond ASCII, so it is set before the screen
    // starts.
    std::setlocale(LC_ALL, "");
    Options options;
    std::string message;
    switch (parse_options(argc, argv, options, message)) {
        case Parsed::help:
            std::fputs(help_text, stdout);
            return 0;
        case Parsed::version:
            std::printf("yolka-play %s\n", yolka_version());
            return 0;
        case Parsed::error:
            std::fprintf(stderr, "yolka-play: %s\nTry 'yolka-play --help' for more information.\n",
                         message.c_str());
            return 2;
        case Parsed::run:
            break;
    }
    install_signal_handlers();
    // Set before the device is opened, since opening is when a missing card shows up.
    snd_lib_error_set_handler(quiet_alsa);

    AudioOutput audio;
    if (!audio.open(options.rate, message)) {
        std::fprintf(stderr, "yolka-play: cannot open the sound device: %s\n", message.c_str());
        return 1;
    }
    Screen screen;
    // Keys come from standard input and the picture goes to standard output, so both must be
    // terminals.
    const bool want_screen =
        !options.quiet && !options.no_screen && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    Screen* shown = nullptr;
    // If curses cannot start, shown stays null and the player falls back to progress lines.
    if (want_screen && screen.start()) {
        remember_terminal();
        shown = &screen;
    }
    Player player(options, audio, shown);
    const int status = player.run();
    audio.close();
    return status;
}
