// The song as the composer builds it: the XM writer's own description.
#ifndef YOLKA_ASSETS_SUMMER_SONG_H
#define YOLKA_ASSETS_SUMMER_SONG_H

#include "songwriter/xm.h"

namespace summer {

using xmwriter::Envelope;
using xmwriter::Loop;
using SongInstrument = xmwriter::Instrument;
using SongPattern = xmwriter::Pattern;
using SongSample = xmwriter::Sample;
using xmwriter::Song;

// Builds the whole song: instruments first, then the arrangement that plays them.
Song compose_song();

}  // namespace summer

#endif
