// The greeting's data as start-up takes it: the datafile's objects, checked in start-up's order,
// the tinted glyph sheets, the marquee's texts and the lines of ReadMe.txt.
#ifndef YOLKA_VIEWER_GREETING_DATA_H
#define YOLKA_VIEWER_GREETING_DATA_H

#include <allegro.h>

#include <string>

#include "frame.h"

namespace yolka {

// The datafile object at index when it exists and is of the given kind, else null. Safe for a
// datafile that holds fewer objects than index + 1.
void* datafile_object(const DATAFILE* datafile, int index, int type);

// What start-up loads, kept for release at shutdown.
struct GreetingData {
    DATAFILE* datafile = nullptr;
};

// Loads "demo2.dat" and "ReadMe.txt" from folder (empty: the current directory) into greeting,
// after the colour depth and conversion are set. Null when all is there, else the message for
// the first thing missing, in start-up's order of checks; what was loaded until then stays in
// data for release_greeting_data.
const char* load_greeting_data(const std::string& folder, Greeting& greeting, GreetingData& data);

// Releases the tinted sheets and the datafile.
void release_greeting_data(Greeting& greeting, GreetingData& data);

}  // namespace yolka

#endif
