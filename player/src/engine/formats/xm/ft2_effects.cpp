// The effects FastTracker 2 plays otherwise than the greeting's rules; every other effect is the
// greeting's (effects.cpp).
#include "ft2_effects.h"

#include <algorithm>

#include "channels.h"

namespace yolka {

namespace {

constexpr uint8_t extended = 14;
constexpr uint8_t fine_volume_down = 0xB;

// EBx fine volume slide down, with a memory of its own: EAx keeps its own too.
void fine_volume_slide_down(EffectContext& e) {
    MusicChannel& ch = e.channel;
    const uint8_t y = e.cell.param & 0x0F;
    if (y != 0) ch.fine_volume_down = y;
    ch.volume = std::max(ch.volume - ch.fine_volume_down, 0);
    ch.update_flags |= UPDATE_VOLUME;
}

}  // namespace

void ft2_effect_first_tick(EffectContext& e) {
    if (e.cell.effect == extended && (e.cell.param >> 4) == fine_volume_down) {
        fine_volume_slide_down(e);
        return;
    }
    effect_first_tick(e);
}

void ft2_effect_later_tick(EffectContext& e) {
    effect_later_tick(e);
}

}  // namespace yolka
