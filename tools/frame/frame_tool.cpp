// yolka-frame: frame N of the greeting, drawn headless with the greeting's own code from the data
// files of a folder, after an optional script of input; written as a binary PPM picture of the
// window's 640 x 570 pixels. Prints the frame count, the panel's scroll position and whether
// Escape ended the run, as one line of JSON.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driven_loop.h"
#include "frame.h"
#include "frame_pixels.h"
#include "greeting_data.h"
#include "input_script.h"

namespace {

constexpr const char* usage =
    "usage: yolka-frame [--data DIR] [--input SCRIPT] FRAME OUT.ppm\n"
    "Draws frame FRAME (1 is the first) of the greeting from DIR's demo2.dat and ReadMe.txt\n"
    "(default: the current directory), after the input SCRIPT gives, each line an event after\n"
    "a number of frames: 'N key NAME|SCANCODE', 'N wheel NOTCHES' (positive: toward the\n"
    "user), 'N press ROW', 'N move ROW', 'N release'. Writes the window's pixels as a binary\n"
    "PPM and prints {\"frames\":..,\"scroll\":..,\"ended\":..}.\n";

// Hands back the code it is given, so that main can report and leave in one statement: 2 for a
// wrong command line or script line, 1 for a file or a start-up step that failed.
int fail(const std::string& message, int code) {
    std::fprintf(stderr, "yolka-frame: %s\n", message.c_str());
    return code;
}

// What the run loads, released however it ends.
struct LoadedGreeting {
    yolka::Greeting greeting;
    yolka::GreetingData data;
    // The bitmaps are tested because a run can end before they are made. main's locals are
    // destroyed before the atexit handlers run, so Allegro is still up at this point.
    ~LoadedGreeting() {
        if (greeting.back_buffer) destroy_bitmap(greeting.back_buffer);
        if (greeting.backdrop) destroy_bitmap(greeting.backdrop);
        yolka::release_greeting_data(greeting, data);
    }
};

// Converts the window to four bytes a pixel in memory and writes the first three of each, since
// PPM has no alpha. For 640 x 570 pixels that is 1459200 bytes held and 1094400 written after the
// header.
bool write_ppm(const char* path, BITMAP* back_buffer) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(yolka::window_width) * yolka::window_height *
                              4);
    yolka::window_rgba(back_buffer, rgba.data());
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", yolka::window_width, yolka::window_height);
    bool written = true;
    for (std::size_t i = 0; i < rgba.size() && written; i += 4) {
        written = std::fwrite(&rgba[i], 1, 3, out) == 3;
    }
    // fclose stands first so that the file is closed even after a failed write; its result also
    // tells of buffered bytes that could not be written out.
    return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data_folder, script_path;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that comes last has no value, so it fails this test and ends in the usage
        // message below. When an option is repeated, the later value wins.
        if ((arg == "--data" || arg == "--input") && i + 1 < argc) {
            (arg == "--data" ? data_folder : script_path) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fputs(usage, stderr);
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long wanted = std::strtoul(positional[0].c_str(), &end, 10);
    // strtoul accepts a leading minus and wraps the number round, hence the separate test of the
    // first character. An empty text gives 0 and fails the lower bound, and 12x stops at the x and
    // fails the end test.
    if (errno != 0 || *end != '\0' || wanted < 1 || wanted > 10'000'000 ||
        positional[0][0] == '-') {
        return fail("FRAME is a whole number from 1 to 10000000", 2);
    }

    std::vector<yolka::InputEvent> events;
    if (!script_path.empty()) {
        std::ifstream script(script_path);
        if (!script) return fail("cannot read " + script_path, 1);
        std::string error;
        if (!yolka::read_input_script(script, events, error)) {
            return fail(script_path + ": " + error, 2);
        }
    }

    // SYSTEM_NONE gives Allegro's memory bitmaps without a display or input devices.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return fail("Allegro did not start", 1);
    // The desktop greeting's first choice of depth.
    set_color_depth(16);
    // Bitmaps that Allegro loads from here on are converted to the depth set above, and KEEP_TRANS
    // keeps pixels of the mask colour transparent.
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    LoadedGreeting loaded;
    yolka::Greeting& greeting = loaded.greeting;
    if (const char* missing = yolka::load_greeting_data(data_folder, greeting, loaded.data)) {
        return fail(missing, 1);
    }
    greeting.back_buffer = create_bitmap(yolka::window_width, yolka::back_buffer_height);
    if (yolka::backdrop_fits(greeting.art)) {
        greeting.backdrop = create_bitmap(yolka::window_width, yolka::back_buffer_height);
    }
    if (!greeting.back_buffer) return fail("Cannot create backbuffer", 1);

    // As a page drives it: events between the clock's steps, once their frame is reached.
    yolka::DrivenLoop loop(greeting);
    int pointer_y = 0, buttons = 0;
    std::size_t next = 0;
    // Each turn gives out the events that are due, then steps the clock once. The frame and end
    // tests are repeated inside so that nothing more is drawn if an event itself reaches the
    // wanted frame or ends the run. An event after 12 frames comes before the tick that follows
    // frame 12; when FRAME is 12 the loop has already ended and the event is not given.
    while (loop.frames() < wanted && !loop.ended()) {
        while (next < events.size() && events[next].after_frames <= loop.frames() &&
               loop.frames() < wanted && !loop.ended()) {
            const yolka::InputEvent& event = events[next++];
            switch (event.kind) {
                case yolka::InputEvent::Kind::key:
                    loop.key(event.value);
                    break;
                case yolka::InputEvent::Kind::wheel:
                    loop.wheel(event.value);
                    break;
                case yolka::InputEvent::Kind::press:
                case yolka::InputEvent::Kind::move:
                case yolka::InputEvent::Kind::release:
                    // loop.pointer takes the whole pointer state, so row and buttons are kept
                    // between events: a move repeats the last buttons and a release the last row.
                    // Scripts give rows only, so the column is fixed at 320, half the window's
                    // width.
                    if (event.kind == yolka::InputEvent::Kind::press) buttons = 1;
                    if (event.kind == yolka::InputEvent::Kind::release) buttons = 0;
                    if (event.kind != yolka::InputEvent::Kind::release) pointer_y = event.value;
                    loop.pointer(320, pointer_y, buttons);
                    break;
            }
        }
        if (loop.frames() < wanted && !loop.ended()) loop.tick();
    }

    if (!write_ppm(positional[1].c_str(), greeting.back_buffer)) {
        return fail("cannot write " + positional[1], 1);
    }
    // Seventeen significant digits let a double be read back unchanged. The frame count can be
    // below FRAME when the run ended early, and the picture then shows the back buffer as it was
    // left.
    std::printf("{\"frames\":%u,\"scroll\":%.17g,\"ended\":%s}\n", loop.frames(),
                greeting.panel.scroll_position, loop.ended() ? "true" : "false");
    return 0;
}
