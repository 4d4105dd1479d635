// The input a run of the greeting gets, as text: one event a line, each after a number of
// frames composed.
//
//   # comment
//   12 key PGDN      a key: ESC PGUP PGDN UP DOWN HOME END, or a scancode
//   30 wheel 2       wheel notches, positive toward the user (down the text)
//   40 press 240     the left button pressed with the pointer on a window row
//   41 move 300      the pointer moved to a row, the buttons as they are
//   60 release       the buttons let go
#ifndef YOLKA_TOOLS_FRAME_INPUT_SCRIPT_H
#define YOLKA_TOOLS_FRAME_INPUT_SCRIPT_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace yolka {

struct InputEvent {
    enum class Kind { key, wheel, press, move, release };
    uint32_t after_frames = 0;
    Kind kind = Kind::key;
    int value = 0;  // scancode, notches or row
};

// The events in the order given, which must not go back in frames; false with a message that
// names the line when a line is not an event.
bool read_input_script(std::istream& in, std::vector<InputEvent>& events, std::string& error);

}  // namespace yolka

#endif
