// The player's composed texts come out as snprintf would make them, cut to their array alike.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

#include "short_text.h"

namespace {

// snprintf into the case's array; through vsnprintf, as the cases that cut on purpose would
// otherwise be refused by the compiler's truncation warning.
void printf_into(char (&out)[21], const char* format, ...) {
    // The parameter is a reference to an array, so its sizeof is 21 and not that of a pointer: at
    // most 20 characters and the closing zero are written.
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
}

// Both functions must describe the same text. The array's size is part of their type, so neither
// can be handed a buffer of another length.
struct TextCase {
    const char* name;
    std::function<void(char (&)[21])> compose;
    std::function<void(char (&)[21])> printf_way;
};

TEST(ShortText, MatchesSnprintf) {
    const TextCase cases[] = {
        {"lower hex version",
         [](char(&o)[21]) {
             // The arguments after the value are the base and the fewest digits, padded with
             // zeros: 0x0e gives "0e". The whole text is exactly 20 characters, the most that
             // fits.
             yolka::ShortText(o)
                 .text("Impulse Tracker ")
                 .number(2, 16)
                 .text(".")
                 .number(0x0e, 16, 2);
         },
         [](char(&o)[21]) { printf_into(o, "Impulse Tracker %x.%02x", 2, 0x0e); }},
        {"upper hex version",
         [](char(&o)[21]) {
             yolka::ShortText(o)
                 .text("OpenMPT ")
                 .number(0xA, 16, 1, true)
                 .text(".")
                 .number(0xbc, 16, 2, true);
         },
         [](char(&o)[21]) { printf_into(o, "OpenMPT %X.%02X", 0xA, 0xbc); }},
        {"decimal numbers",
         [](char(&o)[21]) {
             yolka::ShortText(o).number(0).text(" of ").number(-37).text("/").number(1234567);
         },
         [](char(&o)[21]) { printf_into(o, "%d of %d/%d", 0, -37, 1234567); }},
        {"cut inside a word",
         [](char(&o)[21]) {
             // The first text is already cut, to "Impulse Tracker of m", and the second must then
             // add nothing.
             yolka::ShortText(o).text("Impulse Tracker of many words").text(" more");
         },
         [](char(&o)[21]) { printf_into(o, "%s more", "Impulse Tracker of many words"); }},
        {"cut inside a number",
         [](char(&o)[21]) { yolka::ShortText(o).text("Imago Orpheus 1.").number(0x12345, 16, 8); },
         [](char(&o)[21]) { printf_into(o, "Imago Orpheus 1.%08x", 0x12345); }},
        {"nothing", [](char(&o)[21]) { yolka::ShortText(o).text(""); },
         [](char(&o)[21]) { printf_into(o, "%s", ""); }},
    };
    for (const TextCase& c : cases) {
        char ours[21];
        char theirs[21];
        // Filled with a visible character, so a missing closing zero shows as a difference, above
        // all in the case that appends nothing.
        std::memset(ours, 'x', sizeof ours);
        c.compose(ours);
        c.printf_way(theirs);
        // Compares up to the closing zero; what lies behind it in either array does not matter.
        EXPECT_STREQ(ours, theirs) << c.name;
    }
}

}  // namespace
