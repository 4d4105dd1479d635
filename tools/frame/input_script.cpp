/*
 * Turns a text script into a list of input events, line by line. Each line loses its comment, is
 * split into at most four words and is checked for a frame count, then for a kind with the right
 * number of words. The first line that breaks a rule ends the reading with a message, and the
 * events of earlier lines stay in the list.
 */
#include "input_script.h"

#include <allegro.h>

#include <sstream>
#include <utility>

namespace yolka {

namespace {

constexpr std::pair<const char*, int> key_names[] = {
    {"ESC", KEY_ESC},   {"PGUP", KEY_PGUP}, {"PGDN", KEY_PGDN}, {"UP", KEY_UP},
    {"DOWN", KEY_DOWN}, {"HOME", KEY_HOME}, {"END", KEY_END},
};

// The whole text must be one number within the range: 12x leaves an x to peek at and is refused,
// and a number too large for long long fails the extraction.
bool parse_int(const std::string& text, long long low, long long high, long long& value) {
    std::istringstream in(text);
    in >> value;
    return in && in.peek() == EOF && value >= low && value <= high;
}

// Names are matched in exact case before a number is tried, so esc is refused.
bool parse_key(const std::string& text, int& scancode) {
    for (const auto& [name, code] : key_names) {
        if (text == name) {
            scancode = code;
            return true;
        }
    }
    long long number = 0;
    if (!parse_int(text, 0, 255, number)) return false;
    scancode = static_cast<int>(number);
    return true;
}

}  // namespace

bool read_input_script(std::istream& in, std::vector<InputEvent>& events, std::string& error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frames, kind, value, extra;
        // Lines that are blank or hold only a comment are passed over but still counted, so a
        // message names the line an editor shows.
        if (!(words >> frames)) continue;
        // extra is there to catch a word too many: 12 key UP DOWN leaves DOWN in it and is
        // refused.
        words >> kind >> value >> extra;
        const std::string where = "line " + std::to_string(number) + ": ";

        InputEvent event;
        long long count = 0;
        // The upper bound lets the cast to uint32_t below keep the value.
        if (!parse_int(frames, 0, UINT32_MAX, count)) {
            error = where + "a frame count comes first";
            return false;
        }
        event.after_frames = static_cast<uint32_t>(count);
        // Equal counts are allowed, so several events can share a frame.
        if (!events.empty() && event.after_frames < events.back().after_frames) {
            error = where + "events go forward in frames";
            return false;
        }
        // An unknown kind counts as taking a value here and is refused by the last branch below.
        const bool takes_value = kind != "release";
        long long number_value = 0;
        bool valid = extra.empty() && (takes_value ? !value.empty() : value.empty());
        if (valid && kind == "key") {
            event.kind = InputEvent::Kind::key;
            valid = parse_key(value, event.value);
        } else if (valid && kind == "wheel") {
            event.kind = InputEvent::Kind::wheel;
            valid = parse_int(value, -1000, 1000, number_value);
            event.value = static_cast<int>(number_value);
        } else if (valid && (kind == "press" || kind == "move")) {
            event.kind = kind == "press" ? InputEvent::Kind::press : InputEvent::Kind::move;
            valid = parse_int(value, -1000, 1000, number_value);
            event.value = static_cast<int>(number_value);
        } else if (valid && kind == "release") {
            event.kind = InputEvent::Kind::release;
        } else {
            valid = false;
        }
        if (!valid) {
            error = where + "expected key NAME, wheel NOTCHES, press ROW, move ROW or release";
            return false;
        }
        events.push_back(event);
    }
    return true;
}

}  // namespace yolka
